#pragma once

#include <QByteArray>
#include <QString>

#include <optional>
#include <vector>

// The Qt platform of a launch, chosen before the application object exists. What needs no
// window (a run, the help, a malformed command line) drops Qt's platform option and uses the
// offscreen platform, so it never needs a display. A window launch needs one: without any
// display it is refused, and a display that cannot be opened falls back to offscreen only
// long enough to say so; both end with status 2 instead of Qt's abort.
class DisplayPlatform
{
public:
    DisplayPlatform(int argc, char** argv);
    DisplayPlatform(const DisplayPlatform&) = delete;
    DisplayPlatform& operator=(const DisplayPlatform&) = delete;

    // The exit status (the message written) when the launch cannot go on.
    std::optional<int> refusal() const { return m_refusal; }
    // The arguments for the application object, which keeps references to them.
    int& argc() { return m_argc; }
    char** argv() { return m_argv.data(); }
    // Once the application object exists: the exit status (the message written) when the
    // display that the window launch asked for could not be opened.
    std::optional<int> checkOpened() const;

    // The platform (with its fall-backs) Qt is asked for: the option's value or the
    // environment's QT_QPA_PLATFORM.
    QByteArray requestedPlatform() const;

private:
    std::vector<char*> m_argv;
    int m_argc = 0;
    QByteArray m_platform; // the option's value with the fall-back, kept alive for argv
    std::optional<int> m_refusal;
    bool m_needsDisplay = false;
};
