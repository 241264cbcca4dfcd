#pragma once

#include <QByteArray>
#include <QString>

#include "toolkit/network/HttpTransfer.h"

// Why an answer that ended without a failure still holds no whole body: fewer bytes than its
// declared length. A null string when it is whole, when no body was due (HEAD, 1xx, 204,
// 304), or when the length cannot be compared (a compressed body is declared at its
// compressed size). Every load of a URL ends through this one rule.
QString shortBodyReason(const QByteArray& method, int status, const HttpTransfer::Fields& fields,
                        qint64 received);

// The standard reason phrase of an HTTP status, in small letters ("not found").
QString httpReasonPhrase(int code);
// The status with its phrase, as a failed load reports it: "404 not found".
QString httpStatusText(int code);
// A status outside 2xx: the server's complaint, not the page asked for. 0 is no HTTP status.
inline bool isErrorStatus(int status)
{
    return status != 0 && status / 100 != 2;
}
