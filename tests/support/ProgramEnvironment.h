#pragma once

#include <QProcessEnvironment>
#include <QString>

// The environment of the real program run by a test: this process's environment without a
// display (the program must fall back to offscreen itself), HOME and the XDG folders inside
// `home` so that its user defaults never touch the real ones, and the start-up reachability
// test kept on this machine.
inline QProcessEnvironment privateProgramEnvironment(const QString& home)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        env.remove(QString::fromLatin1(name));
    env.insert(QStringLiteral("HOME"), home);
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/.config"));
    env.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/.local/share"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home);
    env.insert(QStringLiteral("QUILL_CONNECTIVITY_HOST"), QStringLiteral("127.0.0.1"));
    return env;
}
