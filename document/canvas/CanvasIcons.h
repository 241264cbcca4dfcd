#pragma once

#include <QHash>
#include <QList>
#include <QPair>
#include <QPixmap>
#include <QSize>
#include <QString>

#include <memory>

class QSvgRenderer;

// The canvas's images: our own SVG drawings in the resources folder, rendered once per size
// at which they are drawn. A missing image gives a null pixmap.
class CanvasIcons
{
public:
    // Icon key → image name, in table order ("SourceIcon" → "Sphere3D", ...).
    static const QList<QPair<QString, QString>>& iconSet();
    // The image name for a box type ("Source" → "Sphere3D"); empty when the type has none.
    static QString imageNameForType(const QString& type);
    static QString imageNameForKey(const QString& key);

    CanvasIcons();
    ~CanvasIcons();

    // The image at the given size in device pixels; null when there is no such image.
    QPixmap pixmap(const QString& imageName, QSize size);
    // The drawing's own size; invalid when there is no such image.
    QSize naturalSize(const QString& imageName);

private:
    QSvgRenderer* renderer(const QString& imageName);

    QHash<QString, std::shared_ptr<QSvgRenderer>> m_renderers;
    // Keyed by name and size.
    QHash<QString, QPixmap> m_pixmaps;
};
