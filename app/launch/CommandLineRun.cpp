/*
 * Turns the command line into an action and, for a run, processes a document and gives the exit
 * status. execute drives it: parse the arguments, take the document, refuse it if its connections
 * loop, run the boxes, then save the changed watch records. A document can be read ahead with
 * readAndKeepDocument; its outcome waits in a single slot until a run takes it or it is forgotten.
 * Messages go through the printer that the caller passes in.
 */
#include "app/launch/CommandLineRun.h"

#include "document/BoxGraphRun.h"
#include "document/DocumentFile.h"
#include "document/WatchRecordSaver.h"
#include "engine/BoxTypeKeys.h"
#include "toolkit/foundation/CocoaFormat.h"
#include "toolkit/foundation/Console.h"
#include "toolkit/foundation/RegularFile.h"
#include "toolkit/foundation/StringTable.h"

#include <QFile>

namespace {
const QString kHelpKey = QStringLiteral("Quillmere-CommandLine-Help");

// The whole outcome of one readDocument call, a failure included, so that it can be handed out
// later without opening the file again.
struct KeptDocument
{
    QString path;
    // Null when the read failed; `error` then says why.
    std::optional<BoxList> boxes;
    QString error;
    qsizetype bytes = 0;
    QByteArray data;
    // Lines the read sent to the console, held back until the outcome is taken.
    QStringList consoleLines;
};

// One slot for the whole process, so keeping a second document replaces the first.
std::optional<KeptDocument>& keptDocument()
{
    static std::optional<KeptDocument> kept;
    return kept;
}

// The kept outcome for `path` (its console lines written now, as if it were read here), or
// the document read anew.
std::optional<BoxList> takeDocument(const QString& path, QString* error, qsizetype* bytes,
                                    QByteArray* data)
{
    std::optional<KeptDocument>& kept = keptDocument();
    // Paths are compared as text: a document kept as "a.quill" does not match "./a.quill" and is
    // read anew.
    if (!kept || kept->path != path) {
        CommandLineRun::forgetKeptDocument();
        return CommandLineRun::readDocument(path, error, bytes, data);
    }
    // Moved out and the slot emptied, so an outcome serves one taker and a second request for the
    // same path reads the file again.
    KeptDocument taken = std::move(*kept);
    kept.reset();
    for (const QString& line : taken.consoleLines)
        Console::logRaw(line);
    *error = taken.error;
    *bytes = taken.bytes;
    *data = std::move(taken.data);
    // A member of a local object is not moved implicitly on return; without the explicit move the
    // list would be copied.
    return std::move(taken.boxes);
}

} // namespace

// The reference points into the slot, so it holds until the document is taken, forgotten or
// replaced by the next one kept.
const std::optional<BoxList>& CommandLineRun::readAndKeepDocument(const QString& path)
{
    KeptDocument kept;
    kept.path = path;
    // Console lines are diverted into the kept outcome; takeDocument writes them out if the
    // document is used.
    const Console::Sink previous =
        Console::setSink([&kept](const QString& line) { kept.consoleLines << line; });
    kept.boxes = readDocument(path, &kept.error, &kept.bytes, &kept.data);
    // The capturing sink refers to the local `kept`, so the previous one must be back before that
    // object is moved from and goes out of scope.
    Console::setSink(previous);
    keptDocument() = std::move(kept);
    return keptDocument()->boxes;
}

void CommandLineRun::forgetKeptDocument()
{
    keptDocument().reset();
}

// Argument 0 is the program, so the sizes tested here are one more than the number of words typed.
// The order of the tests matters: a leading "--search" beats help, and help beats a run.
CommandLineRun::Request CommandLineRun::parse(const QStringList& arguments)
{
    Request request;
    if (arguments.size() <= 1)
        return request;
    // Recognised in first place alone, and complete with exactly a term and a path. value() gives
    // an empty string for a missing one, so a short line is refused without reading past the end.
    if (arguments.at(1) == QLatin1String("--search")) {
        request.action = arguments.size() == 4 ? Action::Search : Action::IncorrectArguments;
        request.term = arguments.value(2);
        request.path = arguments.value(3);
        return request;
    }
    request.debug = arguments.contains(QStringLiteral("-d"));
    // Found at any position, so a help request wins even over an otherwise complete run line.
    if (arguments.contains(QStringLiteral("-h")) || arguments.contains(QStringLiteral("--help"))) {
        request.action = Action::Help;
        return request;
    }
    const qsizetype f = arguments.indexOf(QStringLiteral("-f"));
    // The exact size rules out stray words: program, "-f", path and "-r" make 4, and "-d" makes 5.
    // The options may stand in any order, as long as the path follows "-f".
    if (f >= 0 && arguments.contains(QStringLiteral("-r"))
        && arguments.size() == (request.debug ? 5 : 4)) {
        // "-f" as the last argument names no file: that is a malformed command line.
        if (f + 1 < arguments.size()) {
            request.action = Action::Run;
            request.path = arguments.at(f + 1);
            return request;
        }
        request.action = Action::IncorrectArguments;
        return request;
    }
    // One unrecognised argument, such as a lone document path, is left to the ordinary launch; two
    // or more that fit no form above are refused.
    request.action = arguments.size() == 2 ? Action::OrdinaryLaunch : Action::IncorrectArguments;
    return request;
}

QString CommandLineRun::helpText()
{
    const QString text = StringTable::localizedString(kHelpKey);
    // Getting the key itself back means that the table has no help text, and the built-in one is
    // used.
    if (text != kHelpKey)
        return text;
    return QStringLiteral("Usage: Quillmere [-f document.quill -r [-d]] [--search term "
                          "document.quill] [-h | --help]\n"
                          "  -f path  the document to run\n"
                          "  -r       run it without a window and quit\n"
                          "  -d       print debug lines while running\n"
                          "  --search term document.quill\n"
                          "           open the document and show where the term is\n"
                          "  -h       print this help and quit\n"
                          "Exit status: 0 completed, 1 errors during processing, 2 missing file or "
                          "incorrect arguments.");
}

// Tells a file that cannot be opened from one whose content is no document. `error` is written
// without a test and must not be null; `bytes` and `contents` may be null and are filled on
// success alone.
std::optional<BoxList> CommandLineRun::readDocument(const QString& path, QString* error,
                                                    qsizetype* bytes, QByteArray* contents)
{
    QFile file;
    QString why;
    if (!DocumentFile::openFile(file, path, &why)) {
        *error =
            cocoaFormat(QStringLiteral("Sorry, the file could not be read: %@ (%@)"), {path, why});
        return std::nullopt;
    }
    const std::optional<QByteArray> data = DocumentFile::readData(file, &why);
    // Parsing is skipped when the read failed, so `why` still holds the reader's reason for the
    // message below.
    std::optional<BoxList> boxes = data ? DocumentFile::boxesFromData(*data, &why) : std::nullopt;
    if (!boxes) {
        *error =
            cocoaFormat(QStringLiteral("Sorry, %@ is not a Quillmere document: %@"), {path, why});
        return std::nullopt;
    }
    if (bytes)
        *bytes = data->size();
    if (contents)
        *contents = *data;
    return boxes;
}

// Null means that the command line asks for no run here and the launch goes on; a number is the
// exit status. Each refusal returns before a box is run.
std::optional<int> CommandLineRun::execute(const QStringList& arguments, const Printer& print,
                                           const Preparation& prepare)
{
    const Request request = parse(arguments);
    switch (request.action) {
    case Action::OrdinaryLaunch:
    case Action::Search: return std::nullopt;
    case Action::Help:
        print(cocoaFormat(
            QStringLiteral("%@\n\n%@"),
            {StringTable::localizedString(QStringLiteral("QUILUserAgent")), helpText()}));
        return Completed;
    case Action::IncorrectArguments:
        print(cocoaFormat(
            QStringLiteral("Sorry, Incorrect Arguments (Please See Documentation):%@"),
            {QStringLiteral("(") + arguments.join(QStringLiteral(", ")) + QStringLiteral(")")}));
        return Refused;
    case Action::Run: break;
    }
    // Tested before the kept outcome is looked at, so a document read ahead is not run if its file
    // has gone since.
    if (!RegularFile::isRegularFile(request.path)) {
        print(cocoaFormat(QStringLiteral("Sorry, requested file not found: %@"), {request.path}));
        return Refused;
    }
    QString error;
    qsizetype bytes = 0;
    QByteArray data;
    const std::optional<BoxList> boxes = takeDocument(request.path, &error, &bytes, &data);
    if (!boxes) {
        print(error);
        return Refused;
    }
    // Checked before the boxes are prepared or told of a start, so a looping document leaves them
    // untouched.
    const QString onCycle = DocumentFile::boxOnCycle(*boxes);
    if (!onCycle.isNull()) {
        print(cocoaFormat(
            QStringLiteral("Sorry, the connections of %@ loop back to \"%@\"; nothing was run."),
            {request.path, onCycle}));
        return Refused;
    }
    // The caller's last chance to set up the boxes; whatever it changes is already in place when
    // the watch records are taken below.
    if (prepare)
        prepare(*boxes);
    if (request.debug)
        print(cocoaFormat(QStringLiteral("Command Line Mode:Debug:Got %d bytes of data from "
                                         "specified file, found %d objects."),
                          {int(bytes), int(boxes->size())}));
    // Taken before the run, which rewrites the records of the pages it finds changed.
    const WatchRecordSaver watchRecords(request.path, std::move(data), *boxes);
    const bool ok = doProcessSetOfBoxObjectsWithDebug(*boxes, request.debug, print);
    // A document that cannot keep what was learned (read-only, or saved by someone else
    // meanwhile) says so; the run's own outcome stands.
    QString refusal;
    if (watchRecords.saveChanges(*boxes, &refusal) == WatchRecordSaver::Outcome::Refused)
        print(refusal);
    print(cocoaFormat(ok ? QStringLiteral("Completed processing %@")
                         : QStringLiteral("There were errors during processing of %@"),
                      {request.path}));
    return ok ? Completed : Errors;
}

// Works in three stages: announce the start, run the graph, collect the errors. Failure is read
// from the boxes' own state, so an empty list counts as a success.
bool CommandLineRun::doProcessSetOfBoxObjectsWithDebug(const BoxList& boxes, bool debug,
                                                       const Printer& print)
{
    auto trace = [&](const QString& format, const QVariantList& args) {
        if (debug)
            print(cocoaFormat(format, args));
    };
    trace(QStringLiteral("Command Line Mode:Debug:Processing %d objects"), {int(boxes.size())});
    // A separate loop, so every box has heard of the start before the first one does any work.
    for (const BoxPtr& box : boxes)
        box->handleDocumentDidStartProcessing();

    BoxGraphRun::Rules rules;
    rules.resultsHearTheSourceTitle = true;
    rules.reportsHearTheEnd = true;
    rules.releaseHandedValues = true;
    rules.workAheadOnArrivals = true;
    // The callback is set for debugging alone. It holds references to locals of this method, which
    // is enough because `rules` does not outlive them.
    if (debug)
        rules.note = [&](BoxGraphRun::Step step, const BoxPtr& box, const BoxPtr& target) {
            using Step = BoxGraphRun::Step;
            if (step == Step::Source) {
                trace(QStringLiteral("Command Line Mode:Debug:Processing Source:%@"),
                      {box->title()});
            } else if (step == Step::SourceProcessed) {
                // The count is taken at the moment the step is reported, so it tells what this
                // source still had outstanding then.
                const int pending = box->pendingLoadCount();
                if (pending > 0)
                    trace(QStringLiteral("Command Line Mode:Debug:Pending Loads:%d"), {pending});
                else
                    trace(QStringLiteral("Command Line Mode:Debug:NO Pending Loads"), {});
            } else if (step == Step::HandOff) {
                const QString type = target->type();
                if (type == WCKObjTypeKeyProcessor)
                    trace(QStringLiteral("Command Line Mode:Debug:Calling Processor:%@"),
                          {box->title()});
                else if (type == WCKObjTypeKeyReport)
                    trace(QStringLiteral("Command Line Mode:Debug:Calling Report:%@"),
                          {box->title()});
                else
                    trace(QStringLiteral("Command Line Mode:Debug:Calling %@:%@"),
                          {box->type(), box->title()});
            } else if (step == Step::PassFinished) {
                trace(QStringLiteral("Command Line Mode:Debug:Telling Results Pass Finished:%@"),
                      {box->title()});
            }
        };
    BoxGraphRun::run(boxes, rules);

    bool success = true;
    // The loop goes on after the first error, so a debug run names each failing box and not just
    // one.
    for (const BoxPtr& box : boxes) {
        if (box->hasError()) {
            success = false;
            trace(QStringLiteral("Command Line Mode:Debug:Error in Object:%@"), {box->title()});
        }
    }
    trace(QStringLiteral("Command Line Mode:Debug:Document Done:Success:%@"),
          {success ? QStringLiteral("YES - Done.") : QStringLiteral("NO - Look for errors!")});
    return success;
}
