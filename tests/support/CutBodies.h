#pragma once

#include <QByteArray>
#include <QList>

#include "tests/support/HttpTestServer.h"

// Answers whose body breaks off, each served at its own path under `prefix`: one that
// declares 4,000 bytes and sends the first 100 of `body`, one reset after 50 bytes, and a
// chunked one that closes after its first chunk (the first 5 bytes), before the last chunk.
// Gives the paths.
inline QList<QByteArray> addCutBodyRoutes(HttpTestServer& server, const QByteArray& prefix,
                                          const QByteArray& body)
{
    const QByteArray whole = body.leftJustified(4000, ' ');
    HttpResponse cut = HttpResponse::text(200, whole);
    cut.cutBodyAfter = 100;
    server.addRoute(prefix + "/cut", cut);
    HttpResponse reset = HttpResponse::text(200, whole);
    reset.cutBodyAfter = 50;
    reset.resetAtCut = true;
    server.addRoute(prefix + "/reset", reset);
    HttpResponse chunked;
    chunked.rawBytes = "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\n"
                       "Transfer-Encoding: chunked\r\n\r\n5\r\n"
        + whole.left(5) + "\r\n";
    server.addRoute(prefix + "/chunked-cut", chunked);
    return {prefix + "/cut", prefix + "/reset", prefix + "/chunked-cut"};
}
