#pragma once

#include <QString>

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

// The database plug-in that serves Postgres exports, found by class name.
inline const QString QUILPostgresPluginClassName = QStringLiteral("QUILPostgresPlugin");
