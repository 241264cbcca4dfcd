#pragma once

#include <QString>
#include <QStringList>
#include <QVariantMap>

// Runs the curl tool for a settings dictionary ("URL", "DataReturned", "User", "Password",
// "User-Agent", "Cookie", "Referer", "ShouldFollow", "FormData", "POST", "HeaderLines") and
// returns what it printed. A password travels only through an option file given with -K that
// curl reads from a pipe; it never stands on a disk, a command line, a log or console line.
class CURLMan
{
public:
    // curl's standard output and error as text, the body decoded as a page is; null without
    // "URL", when the credentials cannot be written safely, or when the transfer failed.
    // `httpStatus`, when given, becomes the status of the last response (0 for none).
    static QString doCURL(const QVariantMap& settings, int* httpStatus = nullptr);
    // The version number such as "7.88.1", or null.
    static QString getCurlVersion();

    // The argument list of one run. With credentials, configPath names the option file
    // (its text comes from credentialsConfigText) and "-K" and the path follow "-s".
    static QStringList argumentsForSettings(const QVariantMap& settings, const QString& configPath);
    // The option-file text for the user entry; null when either part holds CR or LF,
    // which the file cannot carry.
    static QString credentialsConfigText(const QString& user, const QString& password);

    static QString curlPath();
};
