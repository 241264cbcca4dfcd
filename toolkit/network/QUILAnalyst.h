#pragma once

#include <QString>
#include <QVariantMap>

// Compares response headers field by field (the page-changed test) and takes URL strings
// apart into host, protocol, last component, extension and parent paths (the site mirror).
class QUILAnalyst
{
public:
    // "Last-Modified", "ETag" and "Content-Length" that differ, each with the value "NO".
    static QVariantMap compareHeaderWithHeader(const QString& header, const QString& other);
    // True when the field counts as unchanged.
    static bool compareHeaderFieldFromHeaderToHeader(const QString& field, const QString& header,
                                                     const QString& other);
    // Some of "host", "protocol", "lastPathComponent", "pathExtension", "url", "parentPath",
    // "relativeParentPath".
    static QVariantMap analyzeURL(const QString& url);

    // The platform's path operations on strings, which the URL analysis is defined by.
    static QStringList pathComponents(const QString& path);
    static QString lastPathComponent(const QString& path);
    static QString pathExtension(const QString& path);
    static QString stringByDeletingLastPathComponent(const QString& path);
};
