#include "app/AppController.h"
#include "document/EndOfRunSound.h"
#include "toolkit/foundation/ProcessMemory.h"

#include <QApplication>

int main(int argc, char** argv)
{
    ProcessMemory::reuseFreedMemory();
    AppController::useOffscreenPlatformWithoutDisplay();
    QApplication app(argc, argv);
    EndOfRunSound::shared().setBeepFallback([] { QApplication::beep(); });
    AppController::initialize();
    AppController controller;
    const std::optional<int> status = controller.examineCommandLine(app.arguments());
    controller.applicationShouldTerminate();
    return status.value_or(0);
}
