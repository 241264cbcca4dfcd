#pragma once

#include <QNetworkReply>

// Qt reports HTTP error statuses (404, 500...) as reply errors too. Only the others are
// failures of the transfer itself: a refused or broken connection, a time-out, TLS, a
// malformed answer.
inline bool isTransportFailure(QNetworkReply::NetworkError error)
{
    if (error == QNetworkReply::NoError)
        return false;
    const int value = static_cast<int>(error);
    const bool contentOrServer = (value >= 201 && value <= 299) || (value >= 401 && value <= 499);
    return !contentOrServer;
}
