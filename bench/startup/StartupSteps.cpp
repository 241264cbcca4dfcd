// One headless start-up of a command-line run, step by step as the program makes it, each
// step timed once (start-up is a cold path: the first time is the one that counts). Prints
// "step<TAB>microseconds" lines; run-headless-steps.sh takes the medians over many runs.
// Usage: quill_startup_steps DOCUMENT
#include "app/launch/CommandLineRun.h"
#include "app/launch/HeadlessLaunch.h"
#include "app/launch/LaunchServices.h"
#include "app/launch/LogRecorder.h"
#include "toolkit/foundation/UserDefaults.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTextStream>

#include <cstdio>

int main(int argc, char** argv)
{
    QTextStream out(stdout);
    QElapsedTimer clock;
    auto step = [&](const char* name, auto&& work) {
        clock.start();
        work();
        out << name << '\t' << clock.nsecsElapsed() / 1000 << '\n';
    };
    if (argc != 2) {
        std::fputs("usage: quill_startup_steps DOCUMENT\n", stderr);
        return 2;
    }
    const QString path = QString::fromLocal8Bit(argv[1]);
    std::optional<QCoreApplication> app;
    step("application object", [&] { app.emplace(argc, argv); });
    step("defaults store opened",
         [] { UserDefaults::standardUserDefaults().objectForKey(QStringLiteral("x")); });
    step("headless or desktop (document read once)", [&] {
        HeadlessLaunch::answers(
            {QStringLiteral("Quillmere"), QStringLiteral("-f"), path, QStringLiteral("-r")});
        // The steps below read the document themselves.
        CommandLineRun::forgetKeptDocument();
    });
    step("class initialisation (launch count, defaults, support folder)",
         [] { LaunchServices::initialize(); });
    LogRecorder log;
    LaunchServices services;
    step("operating system, greeting, reachability", [&] { services.greetAndTestReachability(); });
    std::optional<BoxList> boxes;
    step("reading the document", [&] {
        QString error;
        boxes = CommandLineRun::readDocument(path, &error);
    });
    if (!boxes)
        return 1;
    step("run services (probe, lists, plug-ins when asked)",
         [&] { services.loadRunServicesFor(*boxes); });
    step("the run", [&] {
        CommandLineRun::doProcessSetOfBoxObjectsWithDebug(*boxes, false, [](const QString&) {});
    });
    step("farewell", [] { LaunchServices::applicationShouldTerminate(); });
    return 0;
}
