#pragma once

#include <QString>

// Box type keys and the hidden source subtype. The strings are stored in documents and
// settings dictionaries; compare them by value.
inline const QString WCKObjTypeKeyBaseObj = QStringLiteral("BaseObject");
inline const QString WCKObjTypeKeySource = QStringLiteral("Source");
inline const QString WCKObjTypeKeyProcessor = QStringLiteral("Processor");
inline const QString WCKObjTypeKeyResults = QStringLiteral("Results");
inline const QString WCKObjTypeKeyExport = QStringLiteral("Export");
inline const QString WCKObjTypeKeyReport = QStringLiteral("Report");
// Chosen by titling a source box EASTER_EGG_STRING; never offered in the subtype menu.
inline const QString WCKObjTypeKeyASCIIArt = QStringLiteral("ASCII Art Image Filter");
inline const QString EASTER_EGG_STRING = QStringLiteral("ascii");

// The database plug-in that serves Postgres sources and exports, found by class name.
inline const QString QUILPostgresPluginClassName = QStringLiteral("QUILPostgresPlugin");
