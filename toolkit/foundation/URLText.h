#pragma once

#include "core/CoreExport.h"

#include <QString>

// URL strings as the system writes them into what leaves it (feeds, reports, file names,
// database rows, log lines): a password in the user part never goes with them.
class QUILL_CORE_EXPORT URLText
{
public:
    // The URL with ":password" of "scheme://user:password@host..." removed; anything else,
    // the user name included, exactly as it stands.
    static QString stringWithoutPassword(const QString& url);
    // A text that may show URLs anywhere (a log line): each one loses its password the same
    // way. A URL ends at white space.
    static QString textWithoutPasswords(const QString& text);

    struct UserInformation
    {
        QString url; // without the user part and its "@"
        bool present = false; // the URL had a user part
        QString user;
        QString password; // empty when the user part has none
    };
    // The user part of "scheme://user:password@host...", its escapes decoded, taken out.
    static UserInformation takeUserInformation(const QString& url);
};
