#pragma once

#include <QByteArray>
#include <QString>

// What the body of a loaded page becomes: PDF, RTF and Word bodies through their readers,
// a very large body as lossy ASCII, anything else through the toolkit's charset decoding,
// or the raw bytes when no text can be made.
class PageBodyDecoder
{
public:
    struct Payload
    {
        enum class Form {
            Text,
            Latin1Text, // the bytes read one byte per character: kept in place of the text
            Bytes, // no text could be made: the raw body
        };
        Form form = Form::Text;
        QString text;
        QByteArray bytes;
    };

    // The bodies above this many bytes are read as lossy ASCII instead of their charset.
    static constexpr qsizetype LargeBodyLimit = 9999999;

    // `charset` is the one the response names, empty for a file; `urlText` names the page
    // for the log lines, and its extension picks the reader. Taken by value: a body with no
    // other owner becomes the payload without a copy.
    static Payload decode(QByteArray body, const QString& charset, const QString& urlText);

    // A page's text as every in-process page reader makes it: the charset the page declares
    // for itself, else the response's, else UTF-8 when it is valid, else the default
    // encoding. *latin1Reading, when asked for, tells that the text is the bytes read one
    // byte per character, which are then not made into a text.
    static QString text(const QByteArray& body, const QString& charset,
                        bool* latin1Reading = nullptr);

    // Text of a PDF, RTF or Word body; a null string when none can be made.
    static QString stringFromPDFData(const QByteArray& body);
    static QString stringFromDOCorRTFData(const QByteArray& body, const QString& extension,
                                          const QString& urlText);
};
