/*
 * Runs a loaded plug-in synchronously and adds its answer to the box as one data object. The box's
 * subtype picks the settings entry handed over, and the box's title stands as the source URL of
 * the result.
 */
#include "engine/sources/workers/PluginSourceWorker.h"

#include "engine/sources/BoxSourceObject.h"
#include "toolkit/data/BoxDataObj.h"
#include "toolkit/foundation/CocoaFormat.h"
#include "toolkit/logging/LogMessageSender.h"
#include "toolkit/plugins/QUILPluginProtocol.h"

void PluginSourceWorker::start(BoxSourceObject& box) const
{
    // The cast gives null both for a null object and for one that does not adopt the interface;
    // either way the answer stays invalid and takes the error path below.
    QUILPlugin_Protocol* plugin = qobject_cast<QUILPlugin_Protocol*>(m_plugin);
    // Without an entry of its own the plug-in is called with no settings.
    const QVariant answer =
        plugin ? plugin->doPlugin(box.baseSettingsDict().value(box.subtype()).toMap()) : QVariant();
    // Only an invalid variant counts as failure: an empty string or list is still an answer.
    if (!answer.isValid()) {
        LogMessageSender::sendLogMessageWithPriority(
            cocoaFormat(QStringLiteral("Source Object (%@):Plugin:ERROR:Plugin %@ result was nil."),
                        {box.title(), box.subtype()}),
            LogPriority::Error);
        box.setHasError(true);
        return;
    }
    const auto object = addData(box, answer, box.title());
    LogMessageSender::sendLogMessageWithPriority(
        cocoaFormat(QStringLiteral("Source Object (%@):Plugin %@ returned %d bytes of data."),
                    {box.title(), box.subtype(), object->boxDataSize()}),
        LogPriority::Verbose);
}
