/*
 * Plays the server side of the MySQL protocol on a loopback socket, far enough for a client to log
 * in and send a statement. Starting binds a port and launches a thread, which accepts one
 * connection at a time and leads it through greeting, login and commands until the chosen
 * behaviour, or the client leaving, ends the conversation. A small connection class frames the
 * packets and keeps their sequence numbers. Each wait is a poll of at most 50 ms, so the stop flag
 * set by the destructor is soon noticed.
 */
#include "tests/support/FakeMySQLServer.h"

#include <cerrno>
#include <cstring>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

constexpr int kPollMs = 50;

// Capabilities of a MySQL 4.1-and-later server without TLS and with end-of-result packets:
// long password, found rows, long flag, connect with db, protocol 41, transactions, secure
// connection, multi statements and results, plug-in authentication.
constexpr quint32 kCapabilities =
    0x1 | 0x2 | 0x4 | 0x8 | 0x200 | 0x2000 | 0x8000 | 0x10000 | 0x20000 | 0x80000;

// Puts the protocol's length prefix before a text: one byte below 251, otherwise 0xfc and two
// bytes, low byte first. The 200-byte row value gets the single byte 0xc8. The text must stay
// below 65,536 bytes to fit the longer form.
QByteArray lengthEncoded(const QByteArray& text)
{
    QByteArray out;
    if (text.size() < 251) {
        out += char(text.size());
    } else {
        out += char(0xfc);
        out += char(text.size() & 0xff);
        out += char((text.size() >> 8) & 0xff);
    }
    return out + text;
}

// Low byte first: little(33, 2) gives 0x21 0x00.
QByteArray little(quint32 value, int bytes)
{
    QByteArray out;
    for (int i = 0; i < bytes; ++i)
        out += char((value >> (8 * i)) & 0xff);
    return out;
}

class Connection
{
public:
    Connection(int fd, const std::atomic<bool>& stop) : m_fd(fd), m_stop(stop) { }

    // One packet's payload; false when the peer went or the server stops.
    bool read(QByteArray* payload)
    {
        QByteArray header;
        if (!readBytes(4, &header))
            return false;
        // Three length bytes, low byte first, then the sequence number: 05 00 00 01 announces 5
        // bytes, and the reply will carry number 2.
        const int length = quint8(header[0]) | (quint8(header[1]) << 8) | (quint8(header[2]) << 16);
        m_sequence = quint8(header[3]) + 1;
        return readBytes(length, payload);
    }
    bool write(const QByteArray& payload)
    {
        QByteArray packet = little(quint32(payload.size()), 3);
        // The number is one byte and wraps from 255 to 0, which endless rows soon reach.
        packet += char(m_sequence++);
        packet += payload;
        qsizetype sent = 0;
        while (sent < packet.size()) {
            // A client that stops reading leaves the socket full; without this test the loop would
            // outlive the server.
            if (m_stop.load())
                return false;
            pollfd fd{m_fd, POLLOUT, 0};
            if (::poll(&fd, 1, kPollMs) <= 0)
                continue;
            // MSG_NOSIGNAL makes a write to a closed connection fail with an error instead of
            // raising SIGPIPE, which would end the test process.
            const ssize_t n =
                ::send(m_fd, packet.constData() + sent, size_t(packet.size() - sent), MSG_NOSIGNAL);
            if (n <= 0 && errno != EINTR && errno != EAGAIN)
                return false;
            if (n > 0)
                sent += n;
        }
        return true;
    }
    void startCommand() { m_sequence = 0; }

private:
    bool readBytes(int count, QByteArray* out)
    {
        out->clear();
        char buffer[4096];
        while (out->size() < count) {
            if (m_stop.load())
                return false;
            pollfd fd{m_fd, POLLIN, 0};
            if (::poll(&fd, 1, kPollMs) <= 0)
                continue;
            // Asks for no more than is still missing, so the bytes of a following packet stay in
            // the socket.
            const ssize_t n = ::recv(
                m_fd, buffer, std::min<size_t>(sizeof buffer, size_t(count - out->size())), 0);
            // Zero means that the client closed its side; an interrupted or empty read is tried
            // again.
            if (n == 0 || (n < 0 && errno != EINTR && errno != EAGAIN))
                return false;
            if (n > 0)
                out->append(buffer, n);
        }
        return true;
    }

    int m_fd;
    const std::atomic<bool>& m_stop;
    quint8 m_sequence = 0;
};

QByteArray greeting()
{
    QByteArray g;
    g += char(10); // protocol version
    g += QByteArray("5.5.5-10.11.0-fake") + '\0';
    g += little(7, 4); // connection id
    g += QByteArray("abcdefgh") + '\0'; // scramble, first part
    // The capability bits travel as two halves, the low 16 here and the high 16 after the status.
    g += little(kCapabilities & 0xffff, 2);
    g += char(33); // utf8_general_ci
    g += little(0x0002, 2); // autocommit
    g += little(kCapabilities >> 16, 2);
    // Counts 8 and 12 scramble bytes and the closing zero.
    g += char(21); // length of the scramble
    g += QByteArray(10, '\0');
    g += QByteArray("ijklmnopqrst") + '\0'; // scramble, second part
    g += QByteArray("mysql_native_password") + '\0';
    return g;
}

QByteArray okPacket()
{
    // Zero marks OK, then come no affected rows and no insert id. The explicit length is needed
    // because the literal would otherwise end at its first zero byte.
    return QByteArray("\x00\x00\x00", 3) + little(0x0002, 2) + little(0, 2);
}

QByteArray endOfRows()
{
    // Warnings come before the status here, the reverse of the OK packet.
    return QByteArray("\xfe", 1) + little(0, 2) + little(0x0002, 2);
}

QByteArray columnDefinition()
{
    // One text column named v. The 0x0c counts the fixed bytes after it: 2 + 4 + 1 + 2 + 1 + 2 =
    // 12.
    return lengthEncoded("def") + lengthEncoded("") + lengthEncoded("") + lengthEncoded("")
        + lengthEncoded("v") + lengthEncoded("") + char(0x0c) + little(33, 2) + little(65535, 4)
        + char(0xfd) + little(0, 2) + char(0) + little(0, 2);
}

} // namespace

FakeMySQLServer::FakeMySQLServer(Behaviour behaviour) : m_behaviour(behaviour) { }

FakeMySQLServer::~FakeMySQLServer()
{
    m_stop.store(true);
    // The thread uses the descriptors until it ends, so it is joined before they are closed.
    if (m_thread.joinable())
        m_thread.join();
    for (int fd : m_held)
        ::close(fd);
    if (m_listenFd >= 0)
        ::close(m_listenFd);
}

bool FakeMySQLServer::start()
{
    m_listenFd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (m_listenFd < 0)
        return false;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    // The zeroed address asks for port 0, so the system picks a free one and getsockname tells
    // which.
    if (::bind(m_listenFd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0
        || ::listen(m_listenFd, 8) != 0
        || ::getsockname(m_listenFd, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        return false;
    m_port = ntohs(address.sin_port);
    m_thread = std::thread([this] { serve(); });
    return true;
}

void FakeMySQLServer::serve()
{
    while (!m_stop.load()) {
        pollfd listening{m_listenFd, POLLIN, 0};
        if (::poll(&listening, 1, kPollMs) <= 0)
            continue;
        const int fd = ::accept4(m_listenFd, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0)
            continue;
        ++m_connections;
        // Runs on this same thread: the next client is accepted only after this conversation
        // returns.
        converse(fd);
    }
}

void FakeMySQLServer::converse(int fd)
{
    // A silent connection stays open, so the client waits on it rather than seeing it end.
    m_held.push_back(fd);
    if (m_behaviour == SilentAtHandshake)
        return;
    Connection connection(fd, m_stop);
    QByteArray packet;
    // The login is read but not checked, so any user and password get in.
    if (!connection.write(greeting()) || !connection.read(&packet))
        return;
    if (m_behaviour == SilentAfterLogin || !connection.write(okPacket()))
        return;
    for (;;) {
        connection.startCommand();
        // 0x01 is the client's quit command.
        if (!connection.read(&packet) || packet.isEmpty() || packet[0] == 0x01)
            return;
        const QByteArray statement = packet.mid(1).trimmed().toUpper();
        // 0x03 is a query; other commands are answered OK without a look at their content.
        if (packet[0] != 0x03 || statement.startsWith("SET")) {
            if (!connection.write(okPacket()))
                return;
            continue;
        }
        if (m_behaviour == SilentAfterStatement)
            return;
        // A result set opens with its column count, the column's definition and an end marker;
        // rows may follow only then.
        if (!connection.write(QByteArray(1, char(1))) || !connection.write(columnDefinition())
            || !connection.write(endOfRows()))
            return;
        const QByteArray row = lengthEncoded(QByteArray(200, 'x'));
        // Ends only when a write fails, because the client went or the server is stopping.
        while (connection.write(row)) { }
        return;
    }
}
