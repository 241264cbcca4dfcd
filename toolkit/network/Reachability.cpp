/*
 * Judges whether a host can be reached by resolving its name and asking the kernel for a route to
 * the resulting addresses. ConnectivityApproved applies this to a process-wide host name that the
 * setter can replace.
 */
#include "toolkit/network/Reachability.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

const QString DefaultConnectivityHost = QStringLiteral("www.debian.org");

QString& testHost()
{
    static QString host = DefaultConnectivityHost;
    return host;
}

bool routeExists(const addrinfo* address)
{
    // Connecting a datagram socket only fixes its peer and selects a route, so success tells
    // nothing about whether the host answers.
    const int fd = ::socket(address->ai_family, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_UDP);
    if (fd < 0)
        return false;
    const bool connected = ::connect(fd, address->ai_addr, address->ai_addrlen) == 0;
    ::close(fd);
    return connected;
}

} // namespace

int HowAmIReachingHost(const char* hostName)
{
    if (!hostName || !*hostName)
        return 0;
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    // Naming one socket type keeps the resolver from listing the same address once for each type.
    hints.ai_socktype = SOCK_DGRAM;
    addrinfo* found = nullptr;
    // Port 80 only gives connect() a destination; nothing is ever sent.
    if (::getaddrinfo(hostName, "80", &hints, &found) != 0 || !found)
        return 0;
    int answer = 0;
    // One routable address is enough: an IPv6 address without a route does not rule out a later
    // IPv4 one.
    for (const addrinfo* address = found; address; address = address->ai_next) {
        if (routeExists(address)) {
            answer = 2;
            break;
        }
    }
    ::freeaddrinfo(found);
    return answer;
}

bool ConnectivityApproved()
{
    // The bytes stay in a local variable so that the pointer passed on remains valid during the
    // call.
    const QByteArray host = testHost().toUtf8();
    const int how = HowAmIReachingHost(host.constData());
    return how == 2 || how == 1;
}

QString connectivityTestHost()
{
    return testHost();
}

void setConnectivityTestHost(const QString& hostName)
{
    testHost() = hostName.isEmpty() ? DefaultConnectivityHost : hostName;
}
