/*
 * Feeds lines to a LogWindowController through the shared sender, by direct calls and through its
 * level pop-up, then compares the buffer, the text view, the console output, the log file and the
 * stored level. A line meets the level filter first, then gains its level word and lands in the
 * buffer, and after that it may go to the file. Each test has a PrivateDefaults in place before it
 * builds the controller, so the preferences read come from that store. Captures of the console
 * start late in a test, so that they hold just the lines of the step being checked.
 */
#include "app/desktop/windows/LogWindowController.h"

#include "toolkit/foundation/PreferenceKeys.h"
#include "toolkit/foundation/StringEncodings.h"
#include "toolkit/foundation/StringTable.h"
#include "toolkit/logging/LogMessageSender.h"

#include "tests/support/ConsoleCapture.h"
#include "tests/support/PrivateDefaults.h"
#include "tests/support/TempDir.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QPlainTextEdit>

#include <gtest/gtest.h>

namespace {

// The buffer ends its lines with a carriage return, whereas the log file and the text view give a
// newline. Expected values for theLog() are therefore built with this constant.
const QChar CR(13);

// Selects the pop-up item by title as the user would, or leaves the window unloaded.
void chooseLevel(LogWindowController& log, const char* title)
{
    // Returning before window() is called matters: asking for the window would load it, and with
    // it the level pop-up that the unloaded cases must do without.
    if (!title)
        return;
    QComboBox* popUp = log.window()->findChild<QComboBox*>(QStringLiteral("logLevelPopUpButton"));
    const int index = popUp->findText(QString::fromLatin1(title));
    // An unknown title gives -1, which would clear the selection. The assertion leaves this
    // helper, not the test that called it.
    ASSERT_GE(index, 0) << title;
    popUp->setCurrentIndex(index);
    // Qt sends activated for a choice made by the user, not for setCurrentIndex, so the signal is
    // sent by hand.
    Q_EMIT popUp->activated(index);
}

TEST(LogWindowController, FiltersByTheChosenLevelAndPrefixesTheLevelWord)
{
    struct Case
    {
        const char* level; // nullptr: the window never loaded
        int priority;
        const char* shown; // nullptr: dropped
    };
    // A level lets through its own priority and higher ones: Quiet shows 4 and drops 3. The word
    // in front comes from the line's priority and not from the chosen level, so 3 under Verbose
    // reads MIN. Priorities 0 and -3 are dropped, 0 even while no window is loaded, and 9 is shown
    // as DEFAULT.
    const Case cases[] = {
        {nullptr, 1, "VERBOSE: line"}, {nullptr, 0, nullptr}, {"Info", 1, nullptr},
        {"Info", 2, "INFO: line"},     {"Info", 0, nullptr},  {"Verbose", 3, "MIN: line"},
        {"Quiet", 4, "QUIET: line"},   {"Quiet", 3, nullptr}, {"Error", 5, "ERROR: line"},
        {"Error", 9, "DEFAULT: line"}, {"Error", 4, nullptr}, {"Info", -3, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.level ? c.level : "unloaded") << " " << c.priority);
        PrivateDefaults store;
        LogWindowController log;
        chooseLevel(log, c.level);
        // Taken after the level is chosen, so text already in the buffer is cut off below and the
        // comparison covers just what the send added.
        const QString before = log.theLog();
        LogMessageSender::sendLogMessageWithPriority(QStringLiteral("line"),
                                                     logPriorityFromNumber(c.priority));
        EXPECT_EQ(log.theLog().mid(before.size()),
                  c.shown ? QString::fromLatin1(c.shown) + CR : QString());
    }
}

TEST(LogWindowController, TakesOnlyPrioritisedLinesFromTheNotification)
{
    PrivateDefaults store;
    LogWindowController log;
    ConsoleCapture console;
    LogMessageSender::sharedLogMessageSender()->sendLogMessage(QStringLiteral("bare line"));
    EXPECT_TRUE(log.theLog().isEmpty());
    // A line without a priority is passed over in silence, unlike the payload of an unexpected
    // type below, which is reported.
    EXPECT_TRUE(console.lines().isEmpty());
    // An integer is not a payload the handler knows. It must warn on the console and leave the
    // buffer as it was.
    NotificationCenter::defaultCenter().post(LogWindowMessage, QVariant(42));
    EXPECT_TRUE(log.theLog().isEmpty());
    EXPECT_EQ(console.lines(),
              QStringList{"LogWinController:handleMessage:WARNING:UNKNOWN NOTE TYPE!!!"});
}

TEST(LogWindowController, EmptiesTheBufferOnceItIsOverTheLimit)
{
    PrivateDefaults store;
    LogWindowController log;
    log.logMessage(QStringLiteral("first"));
    // With "first" and its carriage return already there, the buffer grows to 6 + 1048576 + 1 =
    // 1048583 characters, 7 over the limit.
    const QString big(LogWindowController::LOG_WINDOW_MAXIMUM_LENGTH, QLatin1Char('x'));
    ConsoleCapture console;
    // The line that crosses the limit is still kept whole.
    log.logMessage(big);
    EXPECT_EQ(log.theLog(), QStringLiteral("first") + CR + big + CR);
    EXPECT_TRUE(console.lines().isEmpty());

    // The size is tested before a line is added, so the call after the oversized one does the
    // clearing. The notice replaces the old text and ends in its own newline, with no carriage
    // return after it.
    log.logMessage(QStringLiteral("next"));
    const QString notice = StringTable::localizedString(
        QStringLiteral("Cleared log window contents in excess of 1MB, log file untouched.\n"));
    EXPECT_EQ(log.theLog(), notice + QStringLiteral("next") + CR);
    EXPECT_EQ(
        console.lines(),
        QStringList{
            "LogWindowController:logMessage:DEBUG:LOG_WINDOW_MAXIMUM_LENGTH exceeded (1048576)"});
}

// Gives each test its own store and temporary folder, with file logging switched on and pointed
// into that folder before the test body builds a controller.
class LogFile : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A folder that does not exist yet: the first line makes it.
        m_store.defaults().setObjectForKey(m_dir.filePath(QStringLiteral("state/Quillmere/")),
                                           QUILPrefKeyLogFilePath);
        m_store.defaults().setBoolForKey(true, QUILPrefKeyShouldLogToFile);
    }
    // The preference names a folder only; the controller adds the file name itself.
    QString path() const { return m_dir.filePath(QStringLiteral("state/Quillmere/Quillmere.log")); }
    // A file that is missing or cannot be opened reads as empty, so the comparison in the test
    // fails instead of the helper.
    QByteArray contents() const
    {
        QFile file(path());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    PrivateDefaults m_store;
    TempDir m_dir;
};

TEST_F(LogFile, FirstLineCreatesTheFileThenEveryShownLineIsAppendedInTheChosenEncoding)
{
    struct Case
    {
        int encoding;
        QByteArray firstLine; // "ERROR: Café\n" as the encoding writes it
    };
    // The same é is two bytes in UTF-8, one byte in Latin-1 and a plain e in ASCII. The Unicode
    // row has no first line because either byte order is accepted and checked separately below.
    const Case cases[] = {
        {StringEncodings::ASCII, "ERROR: Cafe\n"},
        {StringEncodings::UTF8, "ERROR: Caf\xC3\xA9\n"},
        {StringEncodings::ISOLatin1, "ERROR: Caf\xE9\n"},
        {StringEncodings::Unicode, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.encoding);
        // Each encoding must start with the creation of the file. The folder stays, so it is made
        // in the first round and found in the later ones.
        QFile::remove(path());
        m_store.defaults().setIntegerForKey(c.encoding, WKLDefaultStringEncoding);
        LogWindowController log;
        ConsoleCapture console;
        log.logMessageWithPriority(QStringLiteral("Café"), LogPriority::Error);
        log.logMessageWithPriority(QStringLiteral("second"), LogPriority::Info);

        // The path keeps the folder's trailing slash; the file system reads "//" as "/".
        const QString created =
            m_dir.filePath(QStringLiteral("state/Quillmere/")) + QStringLiteral("/Quillmere.log");
        // The line that causes the file to be created is written first and the notice about the
        // new file follows it, so the notice stands between the two logged lines.
        const QString expected = QStringLiteral("ERROR: Café\nINFO: Log Controller:Append Log "
                                                "Message:Created new log file at path ")
            + created + QStringLiteral("\nINFO: second\n");
        const QByteArray bytes = contents();
        if (c.encoding == StringEncodings::Unicode) {
            // One byte-order mark at the start of the file, none before the later lines.
            ASSERT_TRUE(bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF"));
            // Both byte orders are counted over the whole file. A line appended with a mark of its
            // own would raise the sum to 2.
            EXPECT_EQ(bytes.count(QByteArray("\xFF\xFE")) + bytes.count(QByteArray("\xFE\xFF")), 1);
            EXPECT_EQ(StringEncodings::decode(bytes, StringEncodings::Unicode), expected);
        } else {
            EXPECT_TRUE(bytes.startsWith(c.firstLine)) << bytes.toStdString();
            // Decoding cannot bring back the accent that ASCII lost, so that case expects "Cafe".
            EXPECT_EQ(StringEncodings::decode(bytes, c.encoding),
                      c.encoding == StringEncodings::ASCII
                          ? QString(expected).replace(QStringLiteral("é"), QStringLiteral("e"))
                          : expected);
        }
        EXPECT_TRUE(console.lines().isEmpty()) << console.lines().join('\n').toStdString();
    }
}

TEST_F(LogFile, DroppedAndUnfiledLinesStayOutOfTheFile)
{
    LogWindowController log;
    chooseLevel(log, "Quiet");
    // Info is priority 2 and Quiet needs 4, so the line is dropped before it can reach the file.
    log.logMessageWithPriority(QStringLiteral("below the level"), LogPriority::Info);
    log.logMessageWithoutAppending(QStringLiteral("window only"));
    EXPECT_FALSE(QFile::exists(path()));
    // Even the folder is absent, since it is made when a line is first filed and not when the
    // controller is built.
    EXPECT_FALSE(QDir(m_dir.filePath(QStringLiteral("state"))).exists());

    ConsoleCapture console;
    // File logging is on here, but an empty message yields no bytes to write. That is reported and
    // no file is made.
    log.logMessage(QString());
    EXPECT_EQ(console.lines(),
              QStringList{"LogWindowController:handleAppendLogFileMessage:ERROR:couldn't make "
                          "outputData (or it was empty)"});
    // Switched off while the controller is alive, so the setting has to be read for each line. A
    // value kept from construction would let the next line create the file.
    m_store.defaults().setBoolForKey(false, QUILPrefKeyShouldLogToFile);
    log.logMessageWithPriority(QStringLiteral("not filed"), LogPriority::Error);
    EXPECT_FALSE(QFile::exists(path()));
    EXPECT_TRUE(log.theLog().endsWith(QStringLiteral("ERROR: not filed") + CR));
}

TEST_F(LogFile, AFolderThatCannotBeMadeIsReportedInTheWindowOnly)
{
    // A plain file stands where the parent folder would have to be, so making the folder fails
    // whatever rights the user running the test has.
    const QString blocker =
        m_dir.writeFile(QStringLiteral("blocker"), QByteArray("a file, not a folder"));
    m_store.defaults().setObjectForKey(blocker + QStringLiteral("/logs"), QUILPrefKeyLogFilePath);
    LogWindowController log;
    ConsoleCapture console;
    log.logMessageWithPriority(QStringLiteral("lost"), LogPriority::Error);
    const QString file = blocker + QStringLiteral("/logs/Quillmere.log");
    EXPECT_EQ(console.lines(),
              QStringList{"LogWindowController:handleAppendLogFileMessage:ERROR:Failed to create "
                          "log file at path: "
                          + file});
    // The failure notice goes to the window without a level word. Had it been sent on to the file
    // as well, it would have failed again and added a second console line.
    EXPECT_EQ(log.theLog(),
              QStringLiteral("ERROR: lost") + CR
                  + QStringLiteral(
                      "Log Controller:Append Log Message:ERROR:Failed to create log file at path ")
                  + file + CR);
    // The next line tries the file again.
    log.logMessageWithPriority(QStringLiteral("again"), LogPriority::Error);
    EXPECT_EQ(console.lines().size(), 2);
}

TEST(LogWindowController, LoadingTheWindowRestoresOrStoresTheLevel)
{
    struct Case
    {
        const char* stored; // nullptr: never stored
        const char* selected;
        const char* storedAfter;
    };
    // Loading writes a level when none is stored. A stored title is left alone, even one that
    // cannot be selected.
    const Case cases[] = {
        {nullptr, "Info", "Info"},
        {"Quiet", "Quiet", "Quiet"},
        // A title no item carries keeps the window's own first choice and stores nothing.
        {"Debug", "Info", "Debug"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored ? c.stored : "none");
        PrivateDefaults store;
        if (c.stored)
            store.defaults().setObjectForKey(QString::fromLatin1(c.stored),
                                             QUILPrefKeyDefaultLogLevel);
        LogWindowController log;
        QComboBox* popUp =
            log.window()->findChild<QComboBox*>(QStringLiteral("logLevelPopUpButton"));
        // Confirms that the third case really uses a title the pop-up lacks.
        EXPECT_EQ(popUp->findText(QStringLiteral("Debug")), -1);
        EXPECT_EQ(popUp->currentText(), QString::fromLatin1(c.selected));
        EXPECT_EQ(store.defaults().stringForKey(QUILPrefKeyDefaultLogLevel),
                  QString::fromLatin1(c.storedAfter));
        // Item data counts from 1 in list order, so moving or inserting an item changes the
        // numbers of those after it.
        for (int i = 0; i < popUp->count(); ++i)
            EXPECT_EQ(popUp->itemData(i).toInt(), i + 1) << popUp->itemText(i).toStdString();
    }
}

TEST(LogWindowController, TheWindowShowsTheBufferAndItsButtonsWork)
{
    PrivateDefaults store;
    LogWindowController log;
    // Logged before the window is loaded, when Verbose still passes; the view must pick up the
    // text already in the buffer.
    log.logMessageWithPriority(QStringLiteral("before the window"), LogPriority::Verbose);
    log.showWindow();
    QPlainTextEdit* view = log.window()->findChild<QPlainTextEdit*>(QStringLiteral("logTextView"));
    EXPECT_EQ(view->toPlainText(), QStringLiteral("VERBOSE: before the window\n"));
    log.logMessageWithPriority(QStringLiteral("after"), LogPriority::Info);
    EXPECT_EQ(view->toPlainText(), QStringLiteral("VERBOSE: before the window\nINFO: after\n"));

    chooseLevel(log, "Error");
    EXPECT_EQ(store.defaults().stringForKey(QUILPrefKeyDefaultLogLevel), QStringLiteral("Error"));

    log.doSelectAll();
    // Qt separates the lines of selectedText with a paragraph character instead of a newline.
    // Lengths still agree, so sizes are compared and not the strings.
    EXPECT_EQ(view->textCursor().selectedText().size(), view->toPlainText().size());
    QClipboard* clipboard = QApplication::clipboard();
    // The separate selection clipboard exists on some platforms only, such as X11; elsewhere this
    // step is skipped.
    if (clipboard->supportsSelection()) {
        log.doCopyLogWindowSelectionToFindPasteboard();
        EXPECT_EQ(clipboard->text(QClipboard::Selection), view->toPlainText());
    }

    log.doClearLogWindow();
    EXPECT_TRUE(view->toPlainText().isEmpty());
    EXPECT_TRUE(log.theLog().isEmpty());
    ConsoleCapture console;
    log.selectAll(QStringLiteral("menu"));
    EXPECT_EQ(console.lines(), QStringList{"LogWindowController:selectAll:menu"});
}

TEST(LogWindowController, ACommandLineRunEchoesItsLinesToStandardError)
{
    struct Case
    {
        LogWindowController::ConsoleEcho echo;
        QStringList echoed;
    };
    // The echo does not follow the window's filter: Everything prints the debug line that the
    // buffer drops, and the buffer ends up the same in all three modes.
    const Case cases[] = {
        {LogWindowController::ConsoleEcho::None, {}},
        {LogWindowController::ConsoleEcho::Errors, {"ERROR: failed"}},
        {LogWindowController::ConsoleEcho::Everything,
         {"DEBUG: trace", "INFO: step", "ERROR: failed"}},
    };
    for (const Case& c : cases) {
        PrivateDefaults store;
        LogWindowController log;
        log.setConsoleEcho(c.echo);
        ConsoleCapture console;
        LogMessageSender::sendLogMessageWithPriority(QStringLiteral("trace"), LogPriority::Debug);
        LogMessageSender::sendLogMessageWithPriority(QStringLiteral("step"), LogPriority::Info);
        LogMessageSender::sendLogMessageWithPriority(QStringLiteral("failed"), LogPriority::Error);
        EXPECT_EQ(console.lines(), c.echoed);
        EXPECT_EQ(log.theLog(),
                  QStringLiteral("INFO: step") + CR + QStringLiteral("ERROR: failed") + CR);
    }
}

} // namespace
