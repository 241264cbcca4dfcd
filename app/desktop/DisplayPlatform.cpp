/*
 * Settles which platform Qt starts with by rewriting the argument list or QT_QPA_PLATFORM before
 * the application object reads them. The constructor parses the command line without the platform
 * option, decides whether a display is needed, and either refuses the launch or adds offscreen as
 * the last choice. After Qt has started, checkOpened tells from the platform in use whether that
 * last choice was reached.
 */
#include "app/desktop/DisplayPlatform.h"

#include "app/launch/CommandLineRun.h"

#include <QGuiApplication>
#include <QStringList>

#include <cstdio>

namespace {

const QByteArray kOffscreen = "offscreen";

bool isPlatformOption(const char* argument)
{
    const QByteArray a(argument);
    return a == "-platform" || a == "--platform";
}

void say(const QString& what)
{
    const QString text = QStringLiteral("Quillmere: ") + what
        + QStringLiteral("\nTo run a document without a window: Quillmere -f DOCUMENT.quill -r\n");
    std::fputs(text.toLocal8Bit().constData(), stderr);
}

} // namespace

DisplayPlatform::DisplayPlatform(int argc, char** argv)
{
    QStringList arguments;
    int option = -1;
    for (int i = 0; i < argc; ++i) {
        // Takes the first platform option that has a value after it; one at the very end stays an
        // ordinary argument.
        if (option < 0 && i + 1 < argc && isPlatformOption(argv[i])) {
            option = i;
            ++i;
            continue;
        }
        arguments << QString::fromLocal8Bit(argv[i]);
    }
    const CommandLineRun::Action action = CommandLineRun::parse(arguments).action;
    m_needsDisplay = action == CommandLineRun::Action::OrdinaryLaunch
        || action == CommandLineRun::Action::Search;
    const QByteArray asked =
        option >= 0 ? QByteArray(argv[option + 1]) : qgetenv("QT_QPA_PLATFORM");
    for (int i = 0; i < argc; ++i) {
        if (i == option) {
            if (!m_needsDisplay) {
                ++i;
                continue;
            }
            // These pointers lead into the caller's argv and m_platform's buffer, so both must
            // outlive the application object.
            m_argv.push_back(argv[i]);
            // Qt tries the platforms in turn: the last one cannot fail.
            m_platform = asked + ";" + kOffscreen;
            m_argv.push_back(m_platform.data());
            ++i;
            continue;
        }
        m_argv.push_back(argv[i]);
    }
    m_argc = int(m_argv.size());
    // The closing null that argv must end with; m_argc was taken before it and does not count it.
    m_argv.push_back(nullptr);

    if (!m_needsDisplay) {
        qputenv("QT_QPA_PLATFORM", kOffscreen);
        return;
    }
    // Asked for by name (tests, a headless session): no display is needed.
    if (asked == kOffscreen) {
        // Keeps checkOpened from taking the requested offscreen platform for a display that
        // failed.
        m_needsDisplay = false;
        return;
    }
    if (asked.isEmpty() && qEnvironmentVariableIsEmpty("DISPLAY")
        && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")) {
        say(QStringLiteral("no display found (neither DISPLAY nor WAYLAND_DISPLAY is set)."));
        m_refusal = 2;
        return;
    }
    if (option < 0) {
        const QByteArray chosen = !asked.isEmpty()            ? asked
            : !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") ? QByteArray("wayland;xcb")
                                                              : QByteArray("xcb");
        // With WAYLAND_DISPLAY set and nothing asked for, this gives "wayland;xcb;offscreen".
        qputenv("QT_QPA_PLATFORM", chosen + ";" + kOffscreen);
    }
}

QByteArray DisplayPlatform::requestedPlatform() const
{
    return m_platform.isEmpty() ? qgetenv("QT_QPA_PLATFORM") : m_platform;
}

std::optional<int> DisplayPlatform::checkOpened() const
{
    if (!m_needsDisplay || QGuiApplication::platformName() != QString::fromLatin1(kOffscreen))
        return std::nullopt;
    const QString display = !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")
        ? qEnvironmentVariable("WAYLAND_DISPLAY")
        : qEnvironmentVariable("DISPLAY");
    say(QStringLiteral("the display \"%1\" could not be opened.").arg(display));
    return 2;
}
