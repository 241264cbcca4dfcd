/*
 * Registers two test-server routes whose answers outgrow a reader's size limit, and returns their
 * paths with the endless one first.
 */
#include "tests/support/OversizedBodies.h"

#include "tests/support/Gzip.h"

QList<QByteArray> addOversizedBodyRoutes(HttpTestServer& server, const QByteArray& prefix,
                                         qint64 unpackedBytes)
{
    HttpResponse endless = HttpResponse::text(200, QByteArray(16 * 1024, 'e'));
    endless.endlessBody = true;
    server.addRoute(prefix + "/endless", endless);
    HttpResponse bomb = HttpResponse::text(200, gzipCompressedZeros(unpackedBytes));
    bomb.addHeader("Content-Encoding", "gzip");
    // Both replies are captured by value because the handler answers requests after these locals
    // are gone.
    server.addHandler(prefix + "/bomb", [bomb, endless](const HttpRequestRecord& request) {
        return request.header("Accept-Encoding").contains("gzip") ? bomb : endless;
    });
    return {prefix + "/endless", prefix + "/bomb"};
}
