#include "engine/sources/PageBodyDecoder.h"

#include <QStandardPaths>
#include <QStringList>
#include <QTemporaryFile>

#include <algorithm>
#include <utility>

#include "engine/sources/RtfReader.h"
#include "toolkit/foundation/CocoaFormat.h"
#include "toolkit/foundation/Console.h"
#include "toolkit/foundation/UserDefaults.h"
#include "toolkit/logging/LogMessageSender.h"
#include "toolkit/modules/ModuleLoader.h"
#include "toolkit/modules/PdfTextService.h"
#include "toolkit/tasks/FilterRun.h"
#include "toolkit/text/TextProcessor.h"

namespace {

// The text after the last dot of the last path component of the URL text, query included.
QString extensionOfPageURL(const QString& urlText)
{
    const QString last = urlText.section(QLatin1Char('/'), -1);
    const qsizetype dot = last.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? QString() : last.mid(dot + 1);
}

// The body with every byte above 0x7f made a '?': the bytes of its lossy ASCII text. Made in
// place when the body has no other owner, so a large page is never held twice.
QByteArray lossyAsciiBytes(QByteArray body)
{
    const auto high = [](char byte) { return static_cast<unsigned char>(byte) > 0x7f; };
    if (std::none_of(body.cbegin(), body.cend(), high))
        return body;
    std::replace_if(body.begin(), body.end(), high, '?');
    return body;
}

} // namespace

PageBodyDecoder::Payload PageBodyDecoder::decode(QByteArray body, const QString& charset,
                                                 const QString& urlText)
{
    const qsizetype bodySize = body.size();
    const QString extension = extensionOfPageURL(urlText);
    QString text;
    // When the text is the body read one byte per character, the text is not made: the body
    // is held in its place, half the memory, and a reader is given the text made afresh.
    bool latin1Reading = false;
    if (extension == QLatin1String("PDF") || extension == QLatin1String("pdf")) {
        text = stringFromPDFData(body);
    } else if (QStringList{QStringLiteral("doc"), QStringLiteral("DOC"), QStringLiteral("rtf"),
                           QStringLiteral("RTF"), QStringLiteral("rtfd"), QStringLiteral("RTFD")}
                   .contains(extension)) {
        text = stringFromDOCorRTFData(body, extension, urlText);
    } else if (body.size() > LargeBodyLimit) {
        LogMessageSender::sendLogMessageWithPriority(
            cocoaFormat(
                QStringLiteral("Warning: Data from Source URL %@ is larger than 10MB, resulting "
                               "string will be lossy ASCII instead of %@ as reported by server."),
                {urlText, charset}),
            LogPriority::Quiet);
        latin1Reading = true;
    } else {
        text = PageBodyDecoder::text(body, charset, &latin1Reading);
        if (!charset.isEmpty() && (latin1Reading || !text.isNull()))
            LogMessageSender::sendLogMessageWithPriority(
                cocoaFormat(
                    QStringLiteral("Converted incoming data from Source URL %@ from %@ text "
                                   "encoding to Unicode."),
                    {urlText, charset}),
                LogPriority::Verbose);
    }
    Payload payload;
    if (latin1Reading) {
        payload.form = Payload::Form::Latin1Text;
        payload.bytes =
            bodySize > LargeBodyLimit ? lossyAsciiBytes(std::move(body)) : std::move(body);
    } else if (text.isNull()) {
        LogMessageSender::sendLogMessageWithPriority(
            cocoaFormat(
                QStringLiteral("Failed to convert incoming data to a Unicode (or ASCII) string, "
                               "using the raw data returned from the server instead."),
                {}),
            LogPriority::Quiet);
        payload.form = Payload::Form::Bytes;
        payload.bytes = std::move(body);
    } else {
        payload.text = std::move(text);
    }
    return payload;
}

QString PageBodyDecoder::text(const QByteArray& body, const QString& charset, bool* latin1Reading)
{
    return TextProcessor::unicodeFromDataWithEncodingHint(body, charset, latin1Reading);
}

QString PageBodyDecoder::stringFromPDFData(const QByteArray& body)
{
    // Poppler is loaded only by runs that meet a PDF.
    const PdfTextService* pdf = ModuleLoader::table<PdfTextService>(QStringLiteral("pdf"));
    QString text;
    if (!pdf || !pdf->textOfDocument(body, &text)) {
        Console::log(QStringLiteral("BoxSourceDataObject"), QStringLiteral("stringFromPDFURL"),
                     Console::Error, QStringLiteral("pdfDoc:NIL!!!"));
        return QStringLiteral("");
    }
    return text;
}

QString PageBodyDecoder::stringFromDOCorRTFData(const QByteArray& body, const QString& extension,
                                                const QString& urlText)
{
    QString text;
    // Many files named .doc are RTF inside; the content decides.
    if (body.startsWith("{\\rtf")) {
        const int encoding = int(UserDefaults::standardUserDefaults().integerForKey(
            QStringLiteral("WKL Pref Key Default String Encoding")));
        text = RtfReader::plainTextFromRtf(body, encoding);
    } else if (extension.compare(QLatin1String("doc"), Qt::CaseInsensitive) == 0) {
        const QString antiword = QStandardPaths::findExecutable(QStringLiteral("antiword"));
        if (antiword.isEmpty()) {
            LogMessageSender::sendLogMessageWithPriority(
                QStringLiteral("Word documents are read with the antiword tool, which is not "
                               "installed."),
                LogPriority::Error);
        } else {
            QTemporaryFile file;
            if (file.open() && file.write(body) == body.size() && file.flush()) {
                // The file name is an argument of its own; no shell sees it.
                const FilterRun run = FilterRun::run(
                    antiword, {QStringLiteral("-m"), QStringLiteral("UTF-8.txt"), file.fileName()},
                    QByteArray(), 30000);
                if (run.exitedZero)
                    text = QString::fromUtf8(run.output);
            }
        }
    }
    if (text.isNull())
        LogMessageSender::sendLogMessageWithPriority(
            cocoaFormat(QStringLiteral("A source failed to read text from a Doc or RTF URL:%@"),
                        {urlText}),
            LogPriority::Error);
    return text;
}
