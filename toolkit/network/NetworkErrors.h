#pragma once

#include <QNetworkReply>
#include <QString>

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

// Why a reply that ended without a transfer failure still holds no whole body: fewer bytes
// than its declared length. A null string when it is whole, when no body was due (HEAD,
// 1xx, 204, 304), or when the length cannot be compared (a compressed body is declared at
// its compressed size). Every load of a URL ends through this one rule.
QString shortBodyReason(const QNetworkReply& reply, qint64 received);
