/*
 * Makes gzip data by feeding zlib from a callback that hands out one piece at a time. An empty
 * piece marks the end of the input, so only the compressed output is collected whole.
 */
#include "tests/support/Gzip.h"

#include <zlib.h>

namespace {

// Compresses what `next` hands out, piece by piece, until it hands out nothing.
template <typename Next>
QByteArray gzipPieces(Next next)
{
    z_stream stream{};
    // Adding 16 to the window bits selects the gzip header and trailer in place of zlib's own.
    deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, 16 + MAX_WBITS, 9, Z_DEFAULT_STRATEGY);
    QByteArray out;
    char buffer[64 * 1024];
    int flush = Z_NO_FLUSH;
    do {
        const QByteArrayView piece = next();
        flush = piece.isEmpty() ? Z_FINISH : Z_NO_FLUSH;
        stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(piece.data()));
        stream.avail_in = uInt(piece.size());
        do {
            stream.next_out = reinterpret_cast<Bytef*>(buffer);
            stream.avail_out = sizeof buffer;
            deflate(&stream, flush);
            out.append(buffer, qsizetype(sizeof buffer - stream.avail_out));
        } while (stream.avail_out == 0);
    } while (flush != Z_FINISH);
    deflateEnd(&stream);
    return out;
}

} // namespace

QByteArray gzipCompressed(QByteArrayView bytes)
{
    bool given = false;
    return gzipPieces([&] {
        const QByteArrayView piece = given ? QByteArrayView() : bytes;
        given = true;
        return piece;
    });
}

QByteArray gzipCompressedZeros(qint64 count)
{
    const QByteArray zeros(1024 * 1024, '\0');
    qint64 left = count;
    return gzipPieces([&] {
        // For 1.5 MiB the pieces are 1 MiB, 512 KiB and then nothing, which finishes the stream.
        const qint64 size = qMin<qint64>(left, zeros.size());
        left -= size;
        return QByteArrayView(zeros.constData(), qsizetype(size));
    });
}
