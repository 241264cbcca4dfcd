#pragma once

#include <QByteArray>
#include <QByteArrayView>

// The bytes in the gzip format, as a server sends them with "Content-Encoding: gzip".
QByteArray gzipCompressed(QByteArrayView bytes);
// `count` zero bytes in the gzip format, made without holding them all at once.
QByteArray gzipCompressedZeros(qint64 count);
