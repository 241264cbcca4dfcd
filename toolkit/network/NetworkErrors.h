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
