#pragma once

#include <QByteArray>
#include <QString>

// How a report reads its header, footer and template when the text names one: a text is a
// URL only when it carries a scheme ("http://...", "file:...") or names an existing file;
// anything else is the text itself, however much it looks like an address.
class ReportURLLoader
{
public:
    static bool namesURL(const QString& text);
    // The bytes behind the URL (web loads use the URL load time-out); empty on failure.
    // `charset`, when given, becomes the one a web answer names (empty for a file).
    static QByteArray load(const QString& text, QString* charset = nullptr);
    // The loaded bytes as text, decoded as a page load decodes its body (the answer's
    // charset unless the page declares its own); a null text when nothing loaded.
    static QString loadText(const QString& text);
    // The encodings the bytes decode in, for diagnostics: "(1, 4)".
    static QString encodingsText(const QByteArray& bytes);
};
