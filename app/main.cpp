#include "app/AppController.h"

#include <QApplication>

#include <cstdlib>

int main(int argc, char** argv)
{
    // Without a display (a shell, a test, a server) the offscreen platform serves.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM") && !qEnvironmentVariableIsSet("DISPLAY")
        && !qEnvironmentVariableIsSet("WAYLAND_DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    AppController::initialize();
    AppController controller;
    const std::optional<int> status = controller.examineCommandLine(app.arguments());
    controller.applicationShouldTerminate();
    return status.value_or(0);
}
