/*
 * Paints two texts through a writer into an in-memory buffer and returns the finished PDF's bytes.
 */
#pragma once

#include <QBuffer>
#include <QByteArray>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QString>

// A small PDF of two pages, one text on each.
inline QByteArray pdfWithText(const QString& first, const QString& second)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    writer.setPageSize(QPageSize(QPageSize::A6));
    QPainter painter(&writer);
    painter.drawText(QPointF(100, 300), first);
    writer.newPage();
    painter.drawText(QPointF(100, 300), second);
    // Ending the painter completes the document, so this must come before the buffer is read.
    painter.end();
    return buffer.data();
}
