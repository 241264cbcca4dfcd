#include "engine/processors/workers/XPathWorker.h"

#include <functional>

#include <QStringView>

#include "engine/processors/BoxProcessorObject.h"
#include "engine/processors/ProcessorWorkerSupport.h"
#include "toolkit/text/PageText.h"
#include "toolkit/xml/XMLMan.h"
#include "toolkit/foundation/CocoaFormat.h"
#include "toolkit/logging/LogMessageSender.h"

namespace {

// The result over an input of `characters` characters, whose node strings valuesOf finds.
QVariant xpathResult(const BoxProcessorObject& box, qsizetype characters,
                     const std::function<std::optional<TextTable>()>& valuesOf)
{
    if (characters == 0 || box.xpathCommandString().isEmpty()) {
        LogMessageSender::sendLogMessageWithPriority(
            cocoaFormat(
                QStringLiteral("Processor Object (%@):String to process or XPath command was "
                               "empty. (%d / %d)"),
                {box.title(), int(characters), int(box.xpathCommandString().size())}),
            LogPriority::Error);
        return {};
    }
    const auto values = valuesOf();
    if (!values) {
        LogMessageSender::sendLogMessageWithPriority(
            cocoaFormat(QStringLiteral("Processor Object (%@):Nil result for XPath command \"%@\" "
                                       "on %d characters of input data."),
                        {box.title(), box.xpathCommandString(), int(characters)}),
            LogPriority::Error);
        return {};
    }
    // No node at all is handed on as an empty list, not as nothing.
    if (values->isEmpty())
        return QVariantList();
    return ProcessorWorkerSupport::matchesResult(*values);
}

} // namespace

QVariant XPathWorker::transform(BoxProcessorObject& box, const QString& text) const
{
    return xpathResult(box, text.size(), [&] {
        return XMLMan::tableFromUtf8UsingXpathStringMethodTidyXMLTidyHTML(
            text.toUtf8(), box.xpathCommandString(), box.xpathCommandStringMethod(),
            box.xpathTidyXML(), box.xpathTidyHTML());
    });
}

std::optional<QVariant> XPathWorker::transformBytes(BoxProcessorObject& box,
                                                    const QByteArray& bytes) const
{
    // The parser reads UTF-8: valid UTF-8 bytes are what encoding the decoded text gives.
    const PageText page(bytes, PageText::Reading::Utf8OrLatin1);
    if (!page.isUtf8())
        return std::nullopt;
    countCall();
    return xpathResult(box, page.textLength(), [&] {
        return XMLMan::tableFromUtf8UsingXpathStringMethodTidyXMLTidyHTML(
            page.textBytes(), box.xpathCommandString(), box.xpathCommandStringMethod(),
            box.xpathTidyXML(), box.xpathTidyHTML());
    });
}

TextStepResult XPathWorker::transformLatin1(BoxProcessorObject& box, QByteArray& text) const
{
    // ASCII bytes are their own UTF-8: the parser reads them as they are, so a large page
    // (held as ASCII) is never widened to UTF-16 nor copied. The check reads whole words at a
    // time: a byte-by-byte scan of every page cost more than the rest of the box's own work.
    if (!QtPrivate::isAscii(QLatin1StringView(text)))
        return TextWorker::transformLatin1(box, text);
    return {xpathResult(box, text.size(),
                        [&] {
                            return XMLMan::tableFromUtf8UsingXpathStringMethodTidyXMLTidyHTML(
                                text, box.xpathCommandString(), box.xpathCommandStringMethod(),
                                box.xpathTidyXML(), box.xpathTidyHTML());
                        }),
            std::nullopt};
}
