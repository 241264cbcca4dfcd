#pragma once

#include <QByteArray>
#include <QList>

#include "tests/support/HttpTestServer.h"

// Answers whose body passes any small size limit, each at its own path under `prefix`: one
// that never ends, and a gzip bomb whose few compressed bytes unpack to `unpackedBytes`
// zeros, sent to a client that accepts gzip (any other gets the endless body). Gives the
// paths.
QList<QByteArray> addOversizedBodyRoutes(HttpTestServer& server, const QByteArray& prefix,
                                         qint64 unpackedBytes);
