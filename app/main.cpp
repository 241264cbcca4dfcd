#include "app/AppController.h"

#include <QCoreApplication>
#include <QTextStream>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.contains(QStringLiteral("-h")) || args.contains(QStringLiteral("--help"))) {
        QTextStream(stdout) << "Usage: Quillmere [-f document.quill -r] [-d] [-h|--help]\n";
        return 0;
    }
    AppController::handleSetupApplicationDefaults();
    AppController controller;
    return 0;
}
