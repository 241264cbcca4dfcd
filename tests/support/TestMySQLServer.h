#pragma once

#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>

// The MariaDB server that scripts/with-test-services starts, as its variables name it, and
// a client of the test's own to read back what a run wrote.
struct TestMySQLServer
{
    QString socket = qEnvironmentVariable("QUILL_TEST_MYSQL_SOCKET");
    QString user = qEnvironmentVariable("QUILL_TEST_MYSQL_USER");
    QString password = qEnvironmentVariable("QUILL_TEST_MYSQL_PASSWORD");
    QString database = qEnvironmentVariable("QUILL_TEST_MYSQL_DATABASE");
    bool available() const { return !socket.isEmpty() && !user.isEmpty(); }

    static QString client()
    {
        return QFileInfo::exists("/usr/bin/mysql") ? QStringLiteral("/usr/bin/mysql")
                                                   : QStringLiteral("/usr/bin/mariadb");
    }
    // Runs a statement as the test's own client; the output, rows as tab-separated lines.
    QString query(const QString& sql) const
    {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("MYSQL_PWD", password);
        p.setProcessEnvironment(env);
        p.start(client(),
                {"-u", user, "-S", socket, "--default-character-set=utf8mb4", "-N", "--batch",
                 "--raw", database, "-e", sql});
        p.waitForFinished(30000);
        return QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError());
    }
};
