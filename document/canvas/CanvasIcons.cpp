/*
 * Maps box types to image names and turns those names into pixmaps. The lookup runs from a type to
 * an icon key to an image name, then through renderer(), which loads the SVG, to pixmap(), which
 * draws it at a requested size. Renderers and pixmaps are both cached, and failures are cached
 * with them.
 */
#include "document/canvas/CanvasIcons.h"

#include <QFileInfo>
#include <QPainter>
#include <QSvgRenderer>

#include "toolkit/foundation/StringTable.h"

const QList<QPair<QString, QString>>& CanvasIcons::iconSet()
{
    static const QList<QPair<QString, QString>> table{
        {QStringLiteral("SourceIcon"), QStringLiteral("Sphere3D")},
        {QStringLiteral("ProcessorIcon"), QStringLiteral("3DIsoPlus")},
        {QStringLiteral("ReportIcon"), QStringLiteral("Report3D")},
        {QStringLiteral("ExportIcon"), QStringLiteral("Cone3D")},
        {QStringLiteral("ResultsIcon"), QStringLiteral("BlueBox")},
        {QStringLiteral("HighlightIcon"), QStringLiteral("YellowBox")},
        {QStringLiteral("DisabledIcon"), QStringLiteral("GrayBox")},
        {QStringLiteral("PlusIcon"), QStringLiteral("PlusBadge")},
    };
    return table;
}

QString CanvasIcons::imageNameForKey(const QString& key)
{
    for (const auto& [each, name] : iconSet()) {
        if (each == key)
            return name;
    }
    return {};
}

QString CanvasIcons::imageNameForType(const QString& type)
{
    // "Results" becomes "ResultsIcon" and then "BlueBox". An unlisted type gives an empty name,
    // for which renderer() finds no image.
    return imageNameForKey(QStringLiteral("%1Icon").arg(type));
}

CanvasIcons::CanvasIcons() = default;
CanvasIcons::~CanvasIcons() = default;

// The returned pointer belongs to m_renderers; callers must not delete it. Null means there is no
// usable drawing.
QSvgRenderer* CanvasIcons::renderer(const QString& imageName)
{
    auto found = m_renderers.find(imageName);
    if (found == m_renderers.end()) {
        std::shared_ptr<QSvgRenderer> made;
        const QString path = StringTable::resourcePath(imageName + QStringLiteral(".svg"));
        // A name is looked up only as a file of the resources folder, never as a path.
        if (!imageName.isEmpty() && !imageName.contains(QLatin1Char('/'))
            && QFileInfo::exists(path)) {
            made = std::make_shared<QSvgRenderer>(path);
            if (!made->isValid())
                made.reset();
        }
        // A null entry is stored as well, so a missing or unreadable file is tried once and not at
        // each paint.
        found = m_renderers.insert(imageName, made);
    }
    return found->get();
}

QSize CanvasIcons::naturalSize(const QString& imageName)
{
    QSvgRenderer* svg = renderer(imageName);
    return svg ? svg->defaultSize() : QSize();
}

QPixmap CanvasIcons::pixmap(const QString& imageName, QSize size)
{
    // For example "BlueBox@64x64": each size is drawn from the SVG itself, not scaled from another
    // pixmap.
    const QString key =
        QStringLiteral("%1@%2x%3").arg(imageName).arg(size.width()).arg(size.height());
    auto found = m_pixmaps.constFind(key);
    if (found != m_pixmaps.constEnd())
        return *found;
    QPixmap image;
    // A missing drawing or an empty size leaves the pixmap null, and that null is cached too.
    if (QSvgRenderer* svg = renderer(imageName); svg && !size.isEmpty()) {
        image = QPixmap(size);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        svg->render(&painter);
    }
    m_pixmaps.insert(key, image);
    return image;
}
