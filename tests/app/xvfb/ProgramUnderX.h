#pragma once

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>

class XvfbSession;

// The real program on a test's X server, in a private home of the test's own.
namespace ProgramUnderX {

// The home's defaults ask for no log window at start-up: it would cover the other windows
// (the opened document keeps the program reachable).
void askForNoLogWindow(const QString& home);
// The program's environment: the home, its XDG folders, a local reachability host, no leak
// checks at exit (the tests stop the program), on the session's display.
QProcessEnvironment environment(const XvfbSession& x, const QString& home);
// Terminates the program, killing it when it does not go.
void stop(QProcess& program);

}
