/*
 * Looks up the database plug-in through the application controller at each run, calls it with the
 * box's settings and adds its answer to the box. A plug-in that cannot be found and an invalid
 * answer both set the error flag and add nothing.
 */
#include "engine/sources/workers/PostgresSourceWorker.h"

#include "engine/BoxTypeKeys.h"
#include "engine/sources/BoxSourceObject.h"
#include "toolkit/logging/LogMessageSender.h"
#include "toolkit/plugins/AppControllerServices.h"
#include "toolkit/plugins/QUILPluginProtocol.h"

void PostgresSourceWorker::start(BoxSourceObject& box) const
{
    LogMessageSender* sender = LogMessageSender::sharedLogMessageSender();
    sender->sendDocUpdateNote();
    AppControllerServices* controller = sender->appController();
    QObject* instance =
        controller ? controller->pluginWithName(QUILPostgresPluginClassName) : nullptr;
    // One null test covers three cases: no controller, no plug-in of that name, and an object that
    // does not adopt the interface.
    QUILPlugin_Protocol* plugin = qobject_cast<QUILPlugin_Protocol*>(instance);
    if (!plugin) {
        console("doSubprocessPostgresSource", Console::Error,
                QStringLiteral("QUILExportObjTypeKeyPostgres:NO PLUGIN"));
        box.setHasError(true);
        return;
    }
    const QVariant answer = plugin->doPlugin(box.sourcePostgresSettings());
    // A valid but empty answer passes this test and is added as data.
    if (!answer.isValid()) {
        console("doSubprocessPostgresSource", Console::Debug,
                QStringLiteral("QUILExportObjTypeKeyPostgres:result was nil"));
        box.setHasError(true);
        return;
    }
    addData(box, answer, QUILSourceObjTypeKeyPostgres);
}
