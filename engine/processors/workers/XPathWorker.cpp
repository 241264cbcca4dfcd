#include "engine/processors/workers/XPathWorker.h"

#include "engine/processors/BoxProcessorObject.h"
#include "toolkit/xml/XMLMan.h"
#include "toolkit/foundation/CocoaFormat.h"
#include "toolkit/logging/LogMessageSender.h"

QVariant XPathWorker::transform(BoxProcessorObject& box, const QString& text) const
{
    if (text.isEmpty() || box.xpathCommandString().isEmpty()) {
        LogMessageSender::sendLogMessageWithPriority(
            cocoaFormat(
                QStringLiteral("Processor Object (%@):String to process or XPath command was "
                               "empty. (%d / %d)"),
                {box.title(), int(text.size()), int(box.xpathCommandString().size())}),
            5);
        return {};
    }
    const auto values = XMLMan::arrayFromStringUsingXpathStringMethodTidyXMLTidyHTML(
        text, box.xpathCommandString(), box.xpathCommandStringMethod(), box.xpathTidyXML(),
        box.xpathTidyHTML());
    if (!values) {
        LogMessageSender::sendLogMessageWithPriority(
            cocoaFormat(
                QStringLiteral("Processor Object (%@):Nil result for XPath command \"%@\" on %d "
                               "characters of input data."),
                {box.title(), box.xpathCommandString(), int(text.size())}),
            5);
        return {};
    }
    if (values->size() == 1)
        return values->first();
    return *values;
}
