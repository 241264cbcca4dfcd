#pragma once

#include <QString>
#include <QtGlobal>

#include "engine/BoxTypeKeys.h"

// Subtypes of an export box; the strings are stored in documents and settings.
inline const QString WCKExportObjTypeKeyFile = QStringLiteral("Files Export");
inline const QString WCKExportObjTypeKeyMySQL = QStringLiteral("MySQL Export");
inline const QString QUILExportObjTypeKeyPostgres = QStringLiteral("Postgres Export");
inline const QString QUILExportObjTypeKeyAppleScript = QStringLiteral("AppleScript Export");
inline const QString QUILExportObjTypeKeyStdOut = QStringLiteral("Standard Out");

// Keys of the export option dictionary; both hold "YES" or "NO".
inline const QString QUILExportObjSettingsKeyMySQLQuoteValues =
    QStringLiteral("QUIL Export Object MySQL Quote Values Setting");
inline const QString QUILExportObjSettingsKeyStdOutBuffer =
    QStringLiteral("QUIL Export Object StdOut Buffer Setting");

// Stored method codes of the export's fields. The integers are archived and travel in
// settings dictionaries: never renumber them.
enum ExportNameMethod : qint32 {
    ExportNameFromProcPath = 0,
    ExportNameFromTitle = 1,
    ExportNameFromText = 2,
    ExportNameFromURLLastComponent = 3, // the source URL's last path component
    ExportNameFromURLPath = 4, // the source URL's path below the folder
};
enum ExportModMethod : qint32 { ExportModPrefix = 0, ExportModSuffix = 1 };
enum ExportReturnMethod : qint32 {
    ExportReturnCR = 0,
    ExportReturnLF = 1,
    ExportReturnCRLF = 2,
    ExportReturnBR = 3,
};
enum ExportFileOutputMethod : qint32 { ExportFilePerPass = 0, ExportFileCombined = 1 };
enum ExportMySQLEntryMethod : qint32 { ExportMySQLSingleEntry = 0, ExportMySQLMultipleEntries = 1 };
enum ExportMySQLSingleDelimMethod : qint32 {
    ExportMySQLDelimComma = 0,
    ExportMySQLDelimTab = 1,
    ExportMySQLDelimLineEnd = 2,
    ExportMySQLDelimXMLData = 3,
};
