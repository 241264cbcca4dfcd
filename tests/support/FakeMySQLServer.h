#pragma once

#include <QByteArray>
#include <QString>

#include <atomic>
#include <thread>
#include <vector>

// A stand-in MySQL server on 127.0.0.1 for the client's limits: it speaks just enough of
// the protocol for the mysql client to log in and send a statement, and then misbehaves as
// asked. It runs in a thread of its own, so it goes on while the test waits for a client.
//
//     FakeMySQLServer server(FakeMySQLServer::EndlessResult);
//     ASSERT_TRUE(server.start());
//     ... run the client with -h 127.0.0.1 -P server.port() ...
//
// Statements beginning with "SET" (an init command) are answered OK in every behaviour
// that gets that far.
class FakeMySQLServer
{
public:
    enum Behaviour {
        SilentAtHandshake, // accepts the connection and says nothing at all
        SilentAfterLogin, // greets, reads the login, then says nothing
        SilentAfterStatement, // lets the client log in, reads its statement, says nothing
        EndlessResult, // answers every other statement with rows that never end
    };

    explicit FakeMySQLServer(Behaviour behaviour);
    ~FakeMySQLServer();
    FakeMySQLServer(const FakeMySQLServer&) = delete;
    FakeMySQLServer& operator=(const FakeMySQLServer&) = delete;

    bool start();
    quint16 port() const { return m_port; }
    QString portText() const { return QString::number(m_port); }
    // Connections taken so far.
    int connections() const { return m_connections.load(); }

private:
    void serve();
    void converse(int fd);

    Behaviour m_behaviour;
    int m_listenFd = -1;
    quint16 m_port = 0;
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_connections{0};
    std::vector<int> m_held; // silent connections, kept open until the server stops
    std::thread m_thread;
};
