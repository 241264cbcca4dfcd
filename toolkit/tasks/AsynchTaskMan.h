#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <memory>

class AsynchTaskManClient;
class ChildProcess;
class QSocketNotifier;
class QTimer;

// Runs one command in the background of the main event loop and tells its client when the
// command has ended. Standard output and standard error are collected together.
class AsynchTaskMan : public QObject
{
    Q_OBJECT
public:
    AsynchTaskMan();
    // Each may be null or empty: no arguments, no input, this process's environment.
    AsynchTaskMan(const QString& path, const QStringList& args, const QByteArray& standardIn,
                  const QVariantMap& env);
    ~AsynchTaskMan() override;

    QString taskPath() const { return m_taskPath; }
    void setTaskPath(const QString& path) { m_taskPath = path; }
    QStringList taskArgs() const { return m_taskArgs; }
    void setTaskArgs(const QStringList& args) { m_taskArgs = args; }
    QByteArray stdinData() const { return m_stdinData; }
    void setStdinData(const QByteArray& data) { m_stdinData = data; }
    QVariantMap taskEnv() const { return m_taskEnv; }
    void setTaskEnv(const QVariantMap& env) { m_taskEnv = env; }
    bool amIRunning() const { return m_amIRunning; }

    void setClient(AsynchTaskManClient* client) { m_client = client; }
    // Does nothing while a command of this runner runs or when there is no path.
    void startAsynchTask();
    QByteArray resultData() const { return m_dataCollector; }
    void appendData(const QByteArray& data) { m_dataCollector.append(data); }

    // Ends a run and tells the client.
    void cleanup();

private:
    void dataReady();
    void writeReady();
    void checkTerminated();
    void taskTerminated();
    void stopInput();

    QByteArray m_dataCollector;
    std::unique_ptr<ChildProcess> m_asynchTask;
    QSocketNotifier* m_outputNotifier = nullptr;
    QSocketNotifier* m_inputNotifier = nullptr;
    QTimer* m_exitPoll = nullptr;
    AsynchTaskManClient* m_client = nullptr;
    bool m_amIRunning = false;
    QString m_taskPath;
    QStringList m_taskArgs;
    QByteArray m_stdinData;
    qsizetype m_stdinWritten = 0;
    QVariantMap m_taskEnv;
};
