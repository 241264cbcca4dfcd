// Standard output: each pass's result as it comes, or the whole run's at its end.
#include "engine/exports/workers/StdOutExportWorker.h"

#include <cerrno>
#include <csignal>
#include <unistd.h>

#include "engine/exports/BoxExportObject.h"
#include "engine/exports/ExportTypeKeys.h"
#include "toolkit/foundation/CocoaFormat.h"
#include "toolkit/foundation/Console.h"
#include "toolkit/foundation/StringEncodings.h"
#include "toolkit/logging/LogMessageSender.h"

namespace {
// Only the string YES counts. A missing key, a boolean true or a lower-case yes all read as no.
bool optionIsYes(const QVariantMap& options, const QString& key)
{
    const QVariant v = options.value(key);
    return v.typeId() == QMetaType::QString && v.toString() == QLatin1String("YES");
}

} // namespace

// Returns false only when the write itself fails; text that loses characters in the conversion is
// reported on the box but still written.
bool StdOutExportWorker::writeStdOutText(BoxExportObject& box, const QString& text)
{
    // A reader that went away must show as a failed write, not end the process.
    static const bool ignored = (std::signal(SIGPIPE, SIG_IGN), true);
    // The static's initialiser runs once, on the first write, and changes the signal's handling
    // for the whole process. A closed pipe then makes write() return -1, which the loop below
    // handles.
    Q_UNUSED(ignored);
    bool ascii = false;
    // The strict conversion comes first so that a loss can be noticed and reported; only if it
    // fails is the text encoded again with losses allowed.
    QByteArray bytes = StringEncodings::encode(text, StringEncodings::ASCII, false, &ascii);
    if (!ascii) {
        box.reportLossyConversion(StringEncodings::ASCII);
        bool ok = false;
        bytes = StringEncodings::encode(text, StringEncodings::ASCII, true, &ok);
    }
    // write() may take fewer bytes than offered: if 4 of 10 are taken, the next turn offers the 6
    // from offset 4. Empty text skips the loop and counts as written.
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n =
            ::write(STDOUT_FILENO, bytes.constData() + done, size_t(bytes.size() - done));
        // A signal interrupted the call before any byte was taken, so the same bytes are offered
        // again.
        if (n < 0 && errno == EINTR)
            continue;
        // Zero counts as a failure too, since done would not advance and the loop could go on
        // forever.
        if (n <= 0) {
            LogMessageSender::sendLogMessageWithPriority(
                cocoaFormat(QStringLiteral(
                                "Export Object (%@):ERROR:Standard output could not be written."),
                            {box.title()}),
                LogPriority::Error);
            box.setHasError(true);
            return false;
        }
        done += n;
    }
    return true;
}

// Writes only the last record in curResult, relying on being called on each pass for the earlier
// ones. Having nothing to write is logged for debugging and is not an error.
void StdOutExportWorker::handleStdOutExport(BoxExportObject& box)
{
    if (!box.curResult() || box.curResult()->dataArray().isEmpty()) {
        Console::log("BoxExportObject", "handleStdOutExport", Console::Debug,
                     QStringLiteral("No current result!"));
        return;
    }
    // value() yields a null pointer when the entry holds some other type, hence the null test that
    // follows.
    const WickleResultPtr latest = box.curResult()->dataArray().last().value<WickleResultPtr>();
    if (!latest || latest->dataArray().isEmpty()) {
        Console::log("BoxExportObject", "handleStdOutExport", Console::Debug,
                     QStringLiteral("No data in latest result."));
        return;
    }
    // The values go out one after another with no separator added here. The first failed write
    // ends the loop, as writeStdOutText has already logged it and flagged the box.
    for (const QVariant& object : latest->dataArray())
        if (!writeStdOutText(box, BoxExportObject::formatBDObj(object)))
            return;
}

// Walks every record of the run in order. Unlike in the per-pass version, an empty record is
// skipped, so that the later ones are still written.
void StdOutExportWorker::handleStdOutExportDeferred(BoxExportObject& box)
{
    if (!box.curResult() || box.curResult()->dataArray().isEmpty()) {
        Console::log("BoxExportObject", "handleStdOutExport", Console::Debug,
                     QStringLiteral("curResult 0 items"));
        return;
    }
    for (const QVariant& entry : box.curResult()->dataArray()) {
        const WickleResultPtr record = entry.value<WickleResultPtr>();
        if (!record || record->dataArray().isEmpty()) {
            Console::log("BoxExportObject", "handleStdOutExportDeferred", Console::Debug,
                         QStringLiteral("No data in latest result."));
            continue;
        }
        for (const QVariant& object : record->dataArray())
            if (!writeStdOutText(box, BoxExportObject::formatBDObj(object)))
                return;
    }
}

// The exact opposite of the test in atEnd, so for a given setting the results are written either
// per pass or at the end, not both.
bool StdOutExportWorker::writesOnPass(const BoxExportObject& box) const
{
    return !optionIsYes(box.QUILExportObjectSettings(), QUILExportObjSettingsKeyStdOutBuffer);
}

void StdOutExportWorker::pass(BoxExportObject& box) const
{
    if (writesOnPass(box))
        handleStdOutExport(box);
}

void StdOutExportWorker::atEnd(BoxExportObject& box) const
{
    if (optionIsYes(box.QUILExportObjectSettings(), QUILExportObjSettingsKeyStdOutBuffer))
        handleStdOutExportDeferred(box);
}
