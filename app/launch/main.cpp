#include "app/launch/CommandLineRun.h"
#include "app/launch/DesktopModule.h"
#include "app/launch/HeadlessLaunch.h"
#include "toolkit/foundation/FileName.h"
#include "toolkit/foundation/ProcessMemory.h"
#include "toolkit/network/Reachability.h"

#include <QCoreApplication>
#include <QStringList>

// The command-line half of the program: a run or the help is answered here without the
// window code; every other launch goes to the desktop module.
int main(int argc, char** argv)
{
    ProcessMemory::reuseFreedMemory();
    // A run of one document from the shell ends with its process: keeping every block in one
    // heap of 2 MiB pages saves most of its page faults (measured: a third to a half of a
    // run over many or large pages). A window session keeps the ordinary heap.
    const QStringList arguments = FileName::arguments(argc, argv);
    if (CommandLineRun::parse(arguments).action == CommandLineRun::Action::Run)
        ProcessMemory::keepTheHeapInHugePages();
    QCoreApplication::setApplicationVersion(QStringLiteral(QUILL_VERSION));
    // The start-up reachability test asks this host instead of the fixed one; tests name a
    // local one so no run of the program under test leaves the machine.
    if (const QString host = qEnvironmentVariable("QUILL_CONNECTIVITY_HOST"); !host.isEmpty())
        setConnectivityTestHost(host);
    if (const std::optional<int> status = HeadlessLaunch::run(argc, argv))
        return *status;
    const int status = DesktopModule::run(
        argc, argv, DesktopModule::pathBesideExecutable(DesktopModule::executablePath()));
    // A document read for a window half that could not be loaded goes before the statics do.
    CommandLineRun::forgetKeptDocument();
    return status;
}
