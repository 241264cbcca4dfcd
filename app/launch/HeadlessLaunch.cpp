#include "app/launch/HeadlessLaunch.h"

#include "app/launch/CommandLineRun.h"
#include "app/launch/LaunchServices.h"
#include "app/launch/LogRecorder.h"
#include "app/launch/RunNeeds.h"
#include "document/DocumentFile.h"
#include "toolkit/foundation/Console.h"
#include "toolkit/foundation/FileName.h"
#include "toolkit/foundation/NotificationCenter.h"
#include "toolkit/foundation/PreferenceKeys.h"
#include "toolkit/foundation/RegularFile.h"
#include "toolkit/foundation/UserDefaults.h"
#include "toolkit/logging/LogMessageSender.h"

#include <QCoreApplication>

namespace HeadlessLaunch {

bool answers(const QStringList& arguments)
{
    const CommandLineRun::Request request = CommandLineRun::parse(arguments);
    if (request.action == CommandLineRun::Action::Help)
        return true;
    if (request.action != CommandLineRun::Action::Run)
        return false;
    // A document that cannot be read is refused here, with the same words as ever.
    if (!RegularFile::isRegularFile(request.path))
        return true;
    DocumentFile::registerBoxClasses();
    // Boxes read their registered defaults as they are made; the registration that writes
    // the store comes with the class initialisation.
    UserDefaults::standardUserDefaults().registerDefaults(
        applicationDefaults(LaunchServices::getAppSupportPath()));
    // Read once: the run, in this half or the desktop's, takes what was read here.
    const std::optional<BoxList>& boxes = CommandLineRun::readAndKeepDocument(request.path);
    return !boxes || !RunNeeds::of(*boxes).desktop;
}

std::optional<int> run(int& argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // Qt's own list would replace the bytes of a document name that are not UTF-8; the
    // application object has taken its own options out of argv by now.
    return answer(FileName::arguments(argc, argv));
}

std::optional<int> answer(const QStringList& arguments)
{
    if (!answers(arguments))
        return std::nullopt;
    // The run's counters and dates reach the store once, when it ends.
    UserDefaults::standardUserDefaults().holdSaves();
    LaunchServices::initialize();
    LogRecorder log;
    LaunchServices services;
    NotificationCenter& center = NotificationCenter::defaultCenter();
    const ObserverHandle relay(
        center, center.addObserver(WCKDocUpdateNoteSent, [&services](const Notification&) {
            NotificationCenter::defaultCenter().post(WCKDocUpdateNoteReceived,
                                                     QVariant::fromValue<QObject*>(&services));
        }));
    services.greetAndTestReachability();
    const CommandLineRun::Request request = CommandLineRun::parse(arguments);
    if (request.action == CommandLineRun::Action::Run)
        log.setConsoleEcho(request.debug ? LogRecorder::ConsoleEcho::Everything
                                         : LogRecorder::ConsoleEcho::Errors);
    const std::optional<int> status = CommandLineRun::execute(
        arguments, [](const QString& line) { Console::logRaw(line); },
        [&services](const BoxList& boxes) { services.loadRunServicesFor(boxes); });
    LaunchServices::applicationShouldTerminate();
    services.handleUnloadPlugins();
    UserDefaults::standardUserDefaults().releaseSaves();
    return status;
}

} // namespace HeadlessLaunch
