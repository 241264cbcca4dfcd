#pragma once

#include <QByteArray>
#include <QList>
#include <QNetworkRequest>
#include <QPair>

#include <functional>

// Network replies a test scripts, for endings a real socket under Qt never shows: a reply
// that finishes without any error although its body is short of its declared length.
// While one lives, every load through NetworkAccess is answered by the script.
//
//     StandInNetwork network([](const QNetworkRequest&) {
//         return StandInNetwork::Reply{200, {{"Content-Length", "4000"}}, QByteArray(100, 'x')};
//     });
class StandInNetwork
{
public:
    struct Reply
    {
        int status = 200;
        QList<QPair<QByteArray, QByteArray>> headers; // raw fields, as sent
        QByteArray body; // all of it arrives, then the reply finishes without error
    };
    using Script = std::function<Reply(const QNetworkRequest& request)>;

    explicit StandInNetwork(Script script);
    ~StandInNetwork();
    StandInNetwork(const StandInNetwork&) = delete;
    StandInNetwork& operator=(const StandInNetwork&) = delete;
};
