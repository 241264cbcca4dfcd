#include "app/desktop/AppController.h"
#include "app/desktop/DisplayPlatform.h"
#include "app/desktop/dbus/ApplicationDBusService.h"
#include "app/launch/DesktopModule.h"
#include "document/EndOfRunSound.h"
#include "document/dialogs/FileChooser.h"
#include "document/resultwindows/ResultWindowOpening.h"
#include "toolkit/gui/InstallDesktopHooks.h"
#include "toolkit/plugins/PluginFileChooser.h"

#include <QApplication>

#include <type_traits>

// The window launch, and a command-line run whose document needs the desktop's application
// object: the desktop module's one entry, called by the program's main.
extern "C" __attribute__((visibility("default"))) int quillmere_desktop_main(int argc, char** argv)
{
    static_assert(std::is_same_v<decltype(&quillmere_desktop_main), DesktopModule::Entry>);
    DisplayPlatform platform(argc, argv);
    if (const std::optional<int> refused = platform.refusal())
        return *refused;
    QApplication app(platform.argc(), platform.argv());
    if (const std::optional<int> failed = platform.checkOpened())
        return *failed;
    EndOfRunSound::shared().setBeepFallback([] { QApplication::beep(); });
    // Plug-ins ask for files through the windows' own chooser.
    PluginFileChooser::setOpenFileName(
        [](QWidget* window, const QString& caption, const QString& filter) {
            return FileChooser::shared().openFileName(window, caption, filter);
        });
    AppController::initialize();
    // HTML rendering and image drawing, which the engine reaches through hooks.
    installDesktopHooks();
    // Results boxes open their windows (a search that found a term in kept results) here.
    ResultWindowOpening::installShared();
    const QStringList arguments = app.arguments();
    // A second launch while the program runs: its document opens in the running instance.
    if (const std::optional<int> handed = ApplicationDBusService::handLaunchToRunningInstance(
            QDBusConnection::sessionBus(), arguments))
        return *handed;
    AppController controller;
    if (const std::optional<int> status = controller.examineCommandLine(arguments)) {
        controller.applicationShouldTerminate();
        controller.applicationWillTerminate();
        return *status;
    }
    controller.registerDBusService();
    controller.startLaunch(arguments);
    return app.exec();
}
