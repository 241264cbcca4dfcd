/*
 * Turns log notifications into prefixed lines and passes them to the console, the in-memory log
 * with its optional view, and the log file. A message goes from handleMessage to
 * logMessageWithPriority, which echoes it and applies the level filter, then to logMessage, which
 * trims the log when it is too long and writes to both log and file. The file step can report back
 * into the log, so it takes care not to call itself without end. Preferences are read for each
 * line, so a change takes effect with the next one.
 */
#include "app/launch/LogRecorder.h"

#include "toolkit/foundation/CocoaFormat.h"
#include "toolkit/foundation/Console.h"
#include "toolkit/foundation/DirectionalText.h"
#include "toolkit/foundation/PathExpansion.h"
#include "toolkit/foundation/PreferenceKeys.h"
#include "toolkit/foundation/StringEncodings.h"
#include "toolkit/foundation/StringTable.h"
#include "toolkit/foundation/UserDefaults.h"
#include "toolkit/logging/LogMessageSender.h"

namespace {

// A converter that marks its byte order puts the mark in front of every conversion; in a file
// that grows line by line it belongs only at the start.
QByteArray withoutByteOrderMark(const QByteArray& bytes)
{
    // The four-byte marks must come before the two-byte ones: FF FE 00 00 also starts with FF FE,
    // and matching that first would leave two zero bytes in the file. The marks holding zero bytes
    // need their length given, since a plain string would end at the first zero.
    for (const QByteArray& mark :
         {QByteArray("\x00\x00\xFE\xFF", 4), QByteArray("\xFF\xFE\x00\x00", 4),
          QByteArray("\xEF\xBB\xBF"), QByteArray("\xFE\xFF"), QByteArray("\xFF\xFE")})
        if (bytes.startsWith(mark))
            return bytes.mid(mark.size());
    return bytes;
}

// Lines carry paths, pages and what servers and commands answered: a direction override would
// reverse the rest of its line, a CR or LF would start a line of its own that reads as the
// program's, an ESC would drive the terminal. Each shows as its escape. Line feeds around the
// whole text are the program's own spacing (the start-up hint's): they stay, outside the
// prefixed line, so every line that shows text still begins with its prefix.
QString shownLine(const QString& prefix, const QString& text)
{
    qsizetype first = 0;
    while (first < text.size() && text.at(first) == u'\n')
        ++first;
    // Stopping at first keeps the two counts from overlapping: a text of two line feeds gives
    // first 2 and end 2, so both feeds come out once, followed by the bare prefix.
    qsizetype end = text.size();
    while (end > first && text.at(end - 1) == u'\n')
        --end;
    return text.left(first) + prefix
        + DirectionalText::escapeControlsInLine(text.mid(first, end - first)) + text.mid(end);
}

} // namespace

const std::array<LogRecorder::Level, 6>& LogRecorder::levels()
{
    static constexpr std::array<Level, 6> table = {{
        {LogPriority::Debug, "DEBUG: ", "Debug"},
        {LogPriority::Verbose, "VERBOSE: ", "Verbose"},
        {LogPriority::Info, "INFO: ", "Info"},
        {LogPriority::Minimum, "MIN: ", "Minimum"},
        {LogPriority::Quiet, "QUIET: ", "Quiet"},
        {LogPriority::Error, "ERROR: ", "Error"},
    }};
    return table;
}

QString LogRecorder::prefixForPriority(LogPriority priority)
{
    for (const Level& level : levels())
        if (level.priority == priority)
            return QString::fromLatin1(level.prefix);
    return QStringLiteral("DEFAULT: ");
}

LogRecorder::LogRecorder()
{
    NotificationCenter& center = NotificationCenter::defaultCenter();
    // The callback captures this, so the registration is held in a member of the recorder.
    m_observer = ObserverHandle(
        center, center.addObserver(LogWindowMessage, [this](const Notification& note) {
            handleMessage(note);
        }));
}

void LogRecorder::handleMessage(const Notification& note)
{
    // A note carrying a plain string is ignored without a warning.
    if (note.object.typeId() == QMetaType::QString)
        return;
    if (note.object.typeId() == QMetaType::QVariantList) {
        const QVariantList line = note.object.toList();
        // The list holds the priority number and then the text. value() gives an empty variant
        // past the end, so a short list yields an empty text and not a crash.
        logMessageWithPriority(line.value(1).toString(),
                               logPriorityFromNumber(line.value(0).toInt()));
        return;
    }
    Console::log("LogWinController", "handleMessage", Console::Warning,
                 QStringLiteral("UNKNOWN NOTE TYPE!!!"));
}

void LogRecorder::logMessageWithPriority(const QString& text, LogPriority priority)
{
    const QString line = shownLine(prefixForPriority(priority), text);
    // The echo comes before the level filter, so a run with debug on shows Debug lines on the
    // console although they never enter the log.
    echoToConsole(line, priority);
    // Without a view the threshold is 0. A line is kept when its priority number is at least the
    // threshold.
    const int lowest = m_view.lowestShownLevel ? m_view.lowestShownLevel() : 0;
    if (lowest > int(priority) || priority == LogPriority::Debug)
        return;
    logMessage(line);
}

void LogRecorder::echoToConsole(const QString& line, LogPriority priority) const
{
    if (m_consoleEcho == ConsoleEcho::Everything
        || (m_consoleEcho == ConsoleEcho::Errors && priority == LogPriority::Error))
        Console::logRaw(line);
}

void LogRecorder::logMessage(const QString& text)
{
    QString line = text;
    // The size is tested before the new line is added, so the log can pass the limit by one entry
    // before the next call clears it. The notice is put in front of the line and therefore reaches
    // the file as well.
    if (m_theLog.size() > MaximumLength) {
        Console::log("LogWindowController", "logMessage", Console::Debug,
                     cocoaFormat(QStringLiteral("LOG_WINDOW_MAXIMUM_LENGTH exceeded (%d)"),
                                 {int(MaximumLength)}));
        clear();
        line.prepend(StringTable::localizedString(
            QStringLiteral("Cleared log window contents in excess of 1MB, log file untouched.\n")));
    }
    logMessageWithoutAppending(line);
    handleAppendLogFileMessage(line);
}

void LogRecorder::logMessageWithoutAppending(const QString& text)
{
    // Entries in the memory log end with a carriage return, while the file's lines end with a line
    // feed.
    const QString added = text + QChar(13);
    m_theLog += added;
    if (m_view.appended)
        m_view.appended(added);
}

void LogRecorder::clear()
{
    m_theLog.clear();
    if (m_view.reset)
        m_view.reset();
}

QString LogRecorder::logFilePath()
{
    const QString folder =
        UserDefaults::standardUserDefaults().stringForKey(QUILPrefKeyLogFilePath);
    return expandTildeInPath(folder) + QStringLiteral("/") + QStringLiteral("Quillmere.log");
}

void LogRecorder::handleAppendLogFileMessage(const QString& text)
{
    UserDefaults& defaults = UserDefaults::standardUserDefaults();
    if (!defaults.boolForKey(QUILPrefKeyShouldLogToFile)) {
        // Releases the file when logging to it is switched off; switching it on again opens it
        // anew.
        m_logFile.close();
        return;
    }
    const QString path = logFilePath();
    const quint32 encoding = quint32(defaults.integerForKey(WKLDefaultStringEncoding));
    bool ok = false;
    const QByteArray bytes =
        StringEncodings::encode(text + QStringLiteral("\n"), encoding, true, &ok);
    // The added line feed takes at least one byte, so fewer than two means that the text was empty
    // or the encoding failed.
    if (bytes.size() < 2) {
        Console::log("LogWindowController", "handleAppendLogFileMessage", Console::Error,
                     QStringLiteral("couldn't make outputData (or it was empty)"));
        return;
    }
    // An existing file gets the line without its byte order mark, and a new one starts with the
    // mark if the encoding writes one.
    const LogFile::Outcome outcome = m_logFile.append(path, withoutByteOrderMark(bytes), bytes);
    if (outcome == LogFile::Outcome::Appended)
        return;
    if (outcome == LogFile::Outcome::Failed) {
        Console::log("LogWindowController", "handleAppendLogFileMessage", Console::Error,
                     cocoaFormat(QStringLiteral("Failed to create log file at path: %@"), {path}));
        // Goes to the memory log alone: logMessage would try the file again, fail again and never
        // come back.
        logMessageWithoutAppending(cocoaFormat(
            QStringLiteral(
                "Log Controller:Append Log Message:ERROR:Failed to create log file at path %@"),
            {path}));
        return;
    }
    // This one may take the full path, since the file is now open and the nested append returns
    // Appended, which ends the recursion after one level.
    logMessageWithPriority(
        cocoaFormat(
            QStringLiteral("Log Controller:Append Log Message:Created new log file at path %@"),
            {path}),
        LogPriority::Info);
}
