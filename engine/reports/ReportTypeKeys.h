#pragma once

#include <QString>
#include <QtGlobal>

// Report subtypes; the strings are stored in documents and settings dictionaries.
inline const QString WCKReportObjTypeKeyBasic = QStringLiteral("Basic Report");
inline const QString WCKReportObjTypeKeyTemplate = QStringLiteral("Template Report");
inline const QString QUILReportObjTypeKeyConditional = QStringLiteral("Conditional Data");

// The report box's class name, as its archives and its console lines give it.
inline const QString ReportClassName = QStringLiteral("BoxReportObject");

// Where a template report's template comes from (boxReportTemplateType). The integers are
// archived and travel in settings dictionaries: never renumber them.
enum ReportTemplateType : qint32 { ReportTemplateFromURL = 0, ReportTemplateCustom = 1 };
