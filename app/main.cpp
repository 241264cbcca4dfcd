#include "app/AppController.h"
#include "document/EndOfRunSound.h"
#include "document/resultwindows/ResultWindowOpening.h"
#include "toolkit/gui/InstallDesktopHooks.h"
#include "toolkit/foundation/ProcessMemory.h"
#include "toolkit/network/Reachability.h"

#include <QApplication>

int main(int argc, char** argv)
{
    ProcessMemory::reuseFreedMemory();
    AppController::useOffscreenPlatformWithoutDisplay();
    QApplication app(argc, argv);
    QCoreApplication::setApplicationVersion(QStringLiteral(QUILL_VERSION));
    EndOfRunSound::shared().setBeepFallback([] { QApplication::beep(); });
    // The start-up reachability test asks this host instead of the fixed one; tests name a
    // local one so no run of the program under test leaves the machine.
    if (const QString host = qEnvironmentVariable("QUILL_CONNECTIVITY_HOST"); !host.isEmpty())
        setConnectivityTestHost(host);
    AppController::initialize();
    // HTML rendering and image drawing, which the engine reaches through hooks.
    installDesktopHooks();
    // Results boxes open their windows (a search that found a term in kept results) here.
    ResultWindowOpening::installShared();
    AppController controller;
    const QStringList arguments = app.arguments();
    if (const std::optional<int> status = controller.examineCommandLine(arguments)) {
        controller.applicationShouldTerminate();
        controller.applicationWillTerminate();
        return *status;
    }
    controller.registerDBusService();
    controller.startLaunch(arguments);
    return app.exec();
}
