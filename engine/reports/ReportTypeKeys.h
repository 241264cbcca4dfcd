#pragma once

#include <QString>

// Report subtypes; the strings are stored in documents and settings dictionaries.
inline const QString WCKReportObjTypeKeyBasic = QStringLiteral("Basic Report");
inline const QString WCKReportObjTypeKeyTemplate = QStringLiteral("Template Report");
inline const QString QUILReportObjTypeKeyConditional = QStringLiteral("Conditional Data");
