#pragma once

#include <QByteArray>
#include <QList>

#include "tests/support/HttpTestServer.h"
#include "tests/support/Gzip.h"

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

// Two more answers that break off, under `prefix`: one that declares far more than it sends
// before it closes, and a gzip-compressed `body` cut halfway through its declared length.
// Gives the paths.
inline QList<QByteArray> addCutLengthAndCompressedRoutes(HttpTestServer& server,
                                                         const QByteArray& prefix,
                                                         const QByteArray& body)
{
    HttpResponse huge = HttpResponse::text(200, body);
    huge.addHeader("Content-Length", "999999999999");
    huge.closeAfter = true;
    server.addRoute(prefix + "/huge-length", huge);
    const QByteArray compressed = gzipCompressed(body.leftJustified(4000, ' '));
    HttpResponse gzipCut = HttpResponse::text(200, compressed);
    gzipCut.addHeader("Content-Encoding", "gzip");
    gzipCut.cutBodyAfter = compressed.size() / 2;
    server.addRoute(prefix + "/gzip-cut", gzipCut);
    return {prefix + "/huge-length", prefix + "/gzip-cut"};
}
