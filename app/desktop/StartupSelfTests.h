#pragma once

#include <QList>
#include <QString>

#include <functional>

// The start-up self-tests: groups of suites, each suite answering its splash line (empty for
// none) or throwing SelfTestFailure. A failure ends only its own group.
class StartupSelfTests
{
public:
    struct Group
    {
        QList<std::function<QString()>> suites;
        QString failureSplashLine;
        QString failureLogLine;
    };
    using StatusLine = std::function<void(const QString& line)>;

    // The toolkit's suites, then the task suites.
    static QList<Group> groups();
    // Runs every group; each splash line goes to `status`, a failure to the console and the
    // log.
    static void run(const QList<Group>& groups, const StatusLine& status);
};
