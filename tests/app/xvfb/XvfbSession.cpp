/*
 * Runs a private X server for one test session and drives the real program on it from outside,
 * through the command-line tools xdotool and import. The constructor starts the server and learns
 * its display number, which environment() hands to each tool and to the program. run() starts one
 * tool at a time and turns its failures into an empty string, so window queries built on it report
 * a failure as nothing found. The waits poll such queries until a condition holds or a deadline
 * passes. Defaults must be written into the program's home before launchProgram(), and
 * stopProgram() ends what was launched.
 */
#include "tests/app/xvfb/XvfbSession.h"

#include <QDeadlineTimer>
#include <QFileInfo>
#include <QHash>
#include <QThread>

#include "toolkit/foundation/PreferenceKeys.h"
#include "toolkit/foundation/UserDefaults.h"

XvfbSession::XvfbSession()
{
    // The server picks a display no one holds, lock files and abstract sockets alike, and
    // writes its number to our pipe once it accepts connections: nothing to race for. It keeps
    // its state between the tools' connections (no reset when the last client leaves).
    auto server = std::make_unique<QProcess>();
    // Only the error output is forwarded; standard output stays a pipe, because the display number
    // is read from it.
    server->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    server->start(QStringLiteral("Xvfb"),
                  {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                   QStringLiteral("0"), QStringLiteral("1280x1024x24"), QStringLiteral("-nolisten"),
                   QStringLiteral("tcp"), QStringLiteral("-noreset")});
    if (!server->waitForStarted(10000)) {
        m_error = QStringLiteral("Xvfb does not start: ") + server->errorString();
        return;
    }
    // One read may bring only part of the line, so the loop goes on until a newline has arrived,
    // the server has ended or 15 seconds have passed.
    QDeadlineTimer deadline(15000);
    while (!server->canReadLine() && server->state() == QProcess::Running && !deadline.hasExpired())
        server->waitForReadyRead(int(qMax<qint64>(1, deadline.remainingTime())));
    // A server that prints "99" and a newline gives display :99. After a time-out or an early exit
    // there is no number to parse, so those cases end in the error below too.
    bool isNumber = false;
    const int number = QString::fromLatin1(server->readLine()).trimmed().toInt(&isNumber);
    if (!isNumber || server->state() != QProcess::Running) {
        m_error = QStringLiteral("Xvfb names no display");
        server->kill();
        server->waitForFinished(5000);
        return;
    }
    m_display = QStringLiteral(":%1").arg(number);
    // The member is set only on success. After an early return it stays null, which isRunning()
    // and the destructor both test for.
    m_server = std::move(server);
}

bool XvfbSession::isRunning() const
{
    // The display is ours while our own server lives; a number alone proves nothing.
    return m_server && m_server->state() == QProcess::Running;
}

XvfbSession::~XvfbSession()
{
    if (m_server) {
        // A polite end comes first, so that the server can remove its lock file and socket; the
        // kill is for one that has not gone after 5 seconds.
        m_server->terminate();
        if (!m_server->waitForFinished(5000)) {
            m_server->kill();
            m_server->waitForFinished(5000);
        }
    }
}

QProcessEnvironment XvfbSession::environment(const QProcessEnvironment& base) const
{
    QProcessEnvironment env = base;
    env.insert(QStringLiteral("DISPLAY"), m_display);
    // With either of these inherited, a Qt program could choose another platform than X11 and
    // never appear on this display.
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    return env;
}

QProcessEnvironment XvfbSession::programEnvironment(const QString& home) const
{
    // Starts empty, so of the tester's own environment only the variables named in this loop can
    // reach the program.
    QProcessEnvironment env;
    for (const char* name : {"PATH", "LANG", "ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"})
        if (qEnvironmentVariableIsSet(name))
            env.insert(QString::fromLatin1(name), qEnvironmentVariable(name));
    // Home and the XDG folders all lie under the test's folder. The configuration folder has to
    // match the path writeDefaults() uses, or the program would not see those values.
    env.insert(QStringLiteral("HOME"), home);
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/.config"));
    env.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/.local/share"));
    env.insert(QStringLiteral("XDG_STATE_HOME"), home + QStringLiteral("/.local/state"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home);
    env.insert(QStringLiteral("QUILL_CONNECTIVITY_HOST"), QStringLiteral("127.0.0.1"));
    env.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0"));
    // No session bus unless the test gives one, so no bus is ever started on the display's
    // behalf and left running.
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"),
               QStringLiteral("unix:path=") + home + QStringLiteral("/no-bus"));
    return environment(env);
}

QString XvfbSession::run(const QString& program, const QStringList& arguments, int timeoutMs) const
{
    QProcess tool;
    tool.setProcessEnvironment(environment());
    tool.start(program, arguments);
    // Also false when the tool could not be started, so a missing tool gives an empty string as
    // well.
    if (!tool.waitForFinished(timeoutMs)) {
        tool.kill();
        tool.waitForFinished(2000);
        return QString();
    }
    // xdotool search exits with an error when no window matches, so here that is an ordinary
    // answer and not a fault.
    if (tool.exitStatus() != QProcess::NormalExit || tool.exitCode() != 0)
        return QString();
    return QString::fromLocal8Bit(tool.readAllStandardOutput());
}

QStringList XvfbSession::visibleWindows(const QString& titlePattern) const
{
    return run(QStringLiteral("xdotool"),
               {QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"),
                titlePattern})
        .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

QStringList XvfbSession::programWindows(const QProcess& program) const
{
    return run(QStringLiteral("xdotool"),
               {QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--pid"),
                QString::number(program.processId()), QStringLiteral("--name"),
                QStringLiteral(".*")})
        .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

QString XvfbSession::waitForNewWindow(const QProcess& program, const QStringList& before,
                                      int timeoutMs) const
{
    // Looks at least once, even with a time-out of 0. The list in `before` has to be taken before
    // the key or click that opens the window; with an empty list the first window found counts as
    // new.
    QDeadlineTimer deadline(timeoutMs);
    do {
        for (const QString& id : programWindows(program))
            if (!before.contains(id))
                return id;
        QThread::msleep(100);
    } while (!deadline.hasExpired());
    return QString();
}

QStringList XvfbSession::waitForWindows(const QString& titlePattern, int timeoutMs) const
{
    QDeadlineTimer deadline(timeoutMs);
    QStringList found;
    // Returns at the first search that finds something, so windows that appear later are not in
    // the list.
    while ((found = visibleWindows(titlePattern)).isEmpty() && !deadline.hasExpired())
        QThread::msleep(100);
    return found;
}

QImage XvfbSession::screenshot(const QString& windowId, const QString& file) const
{
    // The window id may also be "root", which takes the whole screen.
    run(QStringLiteral("import"), {QStringLiteral("-window"), windowId, file});
    return QImage(file).convertToFormat(QImage::Format_RGB32);
}

QImage XvfbSession::screenshotWhen(const QString& windowId, const QString& file,
                                   const std::function<bool(const QImage&)>& ready,
                                   int timeoutMs) const
{
    QDeadlineTimer deadline(timeoutMs);
    QImage shot = screenshot(windowId, file);
    // Each try overwrites the file, so the last shot is the one kept. After the time-out that shot
    // is returned even if it was not ready, and `ready` must cope with a null image.
    while (!ready(shot) && !deadline.hasExpired()) {
        QThread::msleep(200);
        shot = screenshot(windowId, file);
    }
    return shot;
}

bool XvfbSession::isPainted(const QImage& image)
{
    // Must come first: a null image has no pixel at 0, 0 to compare with.
    if (image.isNull())
        return false;
    const QRgb first = image.pixel(0, 0);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) != first)
                return true;
    return false;
}

QRect XvfbSession::geometry(const QString& windowId) const
{
    QHash<QString, int> values;
    const QString shell =
        run(QStringLiteral("xdotool"),
            {QStringLiteral("getwindowgeometry"), QStringLiteral("--shell"), windowId});
    // A line such as "X=700" becomes the key X with the value 700. If the query fails there are no
    // lines, and the result is an empty rectangle at 0, 0.
    for (const QString& line : shell.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        values.insert(line.section(QLatin1Char('='), 0, 0),
                      line.section(QLatin1Char('='), 1).toInt());
    return QRect(values.value(QStringLiteral("X")), values.value(QStringLiteral("Y")),
                 values.value(QStringLiteral("WIDTH")), values.value(QStringLiteral("HEIGHT")));
}

bool XvfbSession::waitForTitle(const QString& windowId, const QString& text, bool holds,
                               int timeoutMs) const
{
    return waitFor(
        [&] {
            const QString title =
                run(QStringLiteral("xdotool"), {QStringLiteral("getwindowname"), windowId});
            // With `holds` false this waits for the text to go. A failed query gives an empty
            // title, which must not pass for a title without the text.
            return !title.isEmpty() && title.contains(text) == holds;
        },
        timeoutMs);
}

bool XvfbSession::waitForSplashToClose(int timeoutMs) const
{
    // Also true at once when the splash has not appeared yet, so call it after another window
    // shows that start-up is under way.
    return waitFor([&] { return visibleWindows(QStringLiteral("^Welcome!$")).isEmpty(); },
                   timeoutMs);
}

bool XvfbSession::waitFor(const std::function<bool()>& condition, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    // The condition is tested before the deadline, so it runs at least once and gets a last try
    // after the final pause. A slow condition can overrun the time-out.
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QThread::msleep(100);
    }
    return true;
}

bool XvfbSession::waitForNewerFile(const QString& path, const QDateTime& before, int timeoutMs)
{
    // Any change of the time counts, not just a later one; a file that first appears or is removed
    // changes it too.
    return waitFor([&] { return QFileInfo(path).lastModified() != before; }, timeoutMs);
}

void XvfbSession::askForNoLogWindow(const QString& home)
{
    writeDefaults(home, {{WKLPrefKeyShowLogWindowAtStartup, QStringLiteral("NO")}});
}

void XvfbSession::writeDefaults(const QString& home, const QVariantMap& values)
{
    const QString store = home + QStringLiteral("/.config/Quillmere/Quillmere.defaults");
    // The store path is shared by the whole test process. It points at the program's file only
    // while the values are set and synchronized, then goes back to what it was.
    const QString previous = UserDefaults::privateStorePath();
    UserDefaults::setPrivateStorePath(store);
    for (auto it = values.begin(); it != values.end(); ++it)
        UserDefaults::standardUserDefaults().setObjectForKey(it.value(), it.key());
    UserDefaults::standardUserDefaults().synchronize();
    UserDefaults::setPrivateStorePath(previous);
}

bool XvfbSession::launchProgram(QProcess& program, const QStringList& arguments,
                                const QString& home) const
{
    program.setProcessEnvironment(programEnvironment(home));
    program.setProcessChannelMode(QProcess::ForwardedChannels);
    program.start(QStringLiteral(QUILL_BINARY_DIR "/bin/Quillmere"), arguments);
    // True means that the process exists, not that it shows a window yet.
    return program.waitForStarted(20000);
}

QString XvfbSession::startProgram(QProcess& program, const QStringList& arguments,
                                  const QString& home, const QString& titlePattern, QPoint at,
                                  QSize size) const
{
    askForNoLogWindow(home);
    if (!launchProgram(program, arguments, home))
        return QString();
    const QStringList windows = waitForWindows(titlePattern, 60000);
    // Two matching windows fail just as none does. The program may still be running then, so the
    // caller has to stop it in either case.
    if (windows.size() != 1)
        return QString();
    const QString window = windows.first();
    run(QStringLiteral("xdotool"),
        {QStringLiteral("windowmove"), window, QString::number(at.x()), QString::number(at.y())});
    run(QStringLiteral("xdotool"),
        {QStringLiteral("windowsize"), window, QString::number(size.width()),
         QString::number(size.height())});
    // The splash closes at the end of start-up; it must not cover a screenshot. The window
    // is used once the server shows it where it was put.
    waitForSplashToClose();
    waitFor([&] { return geometry(window) == QRect(at, size); }, 10000);
    return window;
}

void XvfbSession::stopProgram(QProcess& program)
{
    // Makes the call harmless for a program that was never started or has already quit, so a
    // tear-down can make it after any outcome.
    if (program.state() == QProcess::NotRunning)
        return;
    program.terminate();
    if (!program.waitForFinished(10000)) {
        program.kill();
        program.waitForFinished(5000);
    }
}
