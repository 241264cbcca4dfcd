#pragma once

#include <QString>
#include <QtGlobal>

#include "engine/BoxTypeKeys.h"
#include "toolkit/foundation/PreferenceKeys.h"

// Source subtype keys. The strings are stored in documents, presets and settings
// dictionaries; compare them by value. A subtype that is none of these names a plug-in.
inline const QString WCKSourceObjTypeKeyURLList = QStringLiteral("URL List");
inline const QString WCKSourceObjTypeKeyURLListFile = QStringLiteral("URL List File");
inline const QString WCKSourceObjTypeKeyCURL = QStringLiteral("CURL");
inline const QString WCKSourceObjTypeKeyDirectory = QStringLiteral("Directory of Files");
inline const QString WCKSourceObjTypeKeyMySQL = QStringLiteral("MySQL Query");
inline const QString QUILSourceObjTypeKeyPostgres = QStringLiteral("Postgres Query");
inline const QString WCKSourceObjTypeKeyUNIXCommand = QStringLiteral("UNIX Command");
inline const QString WCKSourceObjTypeKeyURLGenerator = QStringLiteral("URL Generator");
inline const QString WCKSourceObjTypeKeyGoogleSearch = QStringLiteral("Google Search");
inline const QString WCKSourceObjTypeKeyLinksOnPage = QStringLiteral("Links on Page");
inline const QString QUILSourceObjTypeKeyStaticText = QStringLiteral("Static Text");
inline const QString QUILSourceObjTypeKeyAppleScript = QStringLiteral("AppleScript");
inline const QString QUILSourceObjTypeKeySOAP = QStringLiteral("SOAP");
inline const QString QUILSourceObjTypeKeyLoadIfChanged = QStringLiteral("Load If Changed");
inline const QString QUILSourceObjTypeKeyYubNub = QStringLiteral("YubNub");
// Never offered in the subtype menu; a box gets it only from a file or a dictionary.
inline const QString WCKSourceObjTypeKeyExpertURL = QStringLiteral("Expert URL");

// Entry of baseSettingsDict naming the user agent of URL loads.
inline const QString QUILSourceObjKeyURLListUserAgent = QStringLiteral("sourceURLListUserAgent");

// The user defaults that sources read are in toolkit/foundation/PreferenceKeys.h.

// Stored method codes of the source's fields. The integers are archived and travel in
// settings dictionaries: never renumber them.
enum UrlgenMethod : qint32 { UrlgenFromRange = 0, UrlgenFromFile = 1 };
enum DirlistFileTypesMethod : qint32 { DirlistAllFileTypes = 0, DirlistAllowedFileTypesOnly = 1 };
enum GoogleResultType : qint32 { GoogleResultURLs = 0, GoogleResultTexts = 1 };
enum SourceCURLWhichFormMethod : qint32 { SourceCURLFormGet = 0, SourceCURLFormPost = 1 };
