#include "document/canvas/CanvasRenderer.h"

#include <QFontMetricsF>
#include <QPaintDevice>
#include <QPainter>
#include <QPainterPath>

#include <cmath>
#include <numbers>

#include "document/canvas/CanvasGeometry.h"
#include "engine/BoxTypeKeys.h"
#include "engine/results/BoxResultObject.h"
#include "toolkit/foundation/Console.h"
#include "toolkit/foundation/PreferenceKeys.h"
#include "toolkit/foundation/UserDefaults.h"
#include "toolkit/logging/LogMessageSender.h"

CanvasRenderer::CanvasRenderer(const QFont& plainFont)
    : m_logger(LogMessageSender::sharedLogMessageSender()), m_plainFont(plainFont)
{
    prepAttributes();
}

CanvasRenderer::~CanvasRenderer() = default;

void CanvasRenderer::prepAttributes()
{
    const UserDefaults& defaults = UserDefaults::standardUserDefaults();
    QString name = defaults.stringForKey(WKLPrefKeyObjectTitleFontName);
    if (name.isEmpty())
        name = QStringLiteral("Helvetica");
    const double size = double(defaults.integerForKey(WKLPrefKeyObjectTitleFontSize));
    const QVariant color = defaults.objectForKey(QStringLiteral("Font Color"));
    m_titleColor = color.canConvert<QColor>() && color.value<QColor>().isValid()
        ? color.value<QColor>()
        : QColor(85, 85, 85);
    if (size <= 0 || !std::isfinite(size)) {
        Console::log(QStringLiteral("WickleView"), QStringLiteral("prepAttributes"),
                     QStringLiteral("DEBUG"), QStringLiteral("WARNING:tFont NIL"));
        m_titleFont = m_plainFont;
        m_titleColor = Qt::black;
        return;
    }
    m_titleFont = QFont(name);
    m_titleFont.setPointSizeF(size);
}

QSizeF CanvasRenderer::titleSize(const QString& title) const
{
    auto found = m_titleSizes.constFind(title);
    if (found != m_titleSizes.constEnd())
        return *found;
    const QSizeF measured = QFontMetricsF(m_titleFont).size(Qt::TextSingleLine, title);
    m_titleSizes.insert(title, measured);
    return measured;
}

QRectF CanvasRenderer::titleRect(const QRectF& boxRect, const QString& title,
                                 double canvasWidth) const
{
    return CanvasGeometry::keepInsideWidth(CanvasGeometry::titleRect(boxRect, titleSize(title)),
                                           canvasWidth);
}

QRectF CanvasRenderer::completeRect(const QRectF& boxRect, const QString& title, double boxSize,
                                    double canvasWidth) const
{
    const QRectF square(boxRect.topLeft(), QSizeF(boxSize, boxSize));
    return CanvasGeometry::unite(square, titleRect(boxRect, title, canvasWidth));
}

QRectF CanvasRenderer::paintedArea(const QRectF& boxRect, const QString& title, double boxSize,
                                   double canvasWidth) const
{
    return completeRect(boxRect, title, boxSize, canvasWidth)
        .adjusted(-DecorationReach, -DecorationReach, DecorationReach, DecorationReach);
}

QRectF CanvasRenderer::connectionArea(QPointF from, QPointF to)
{
    return QRectF(from, to).normalized().adjusted(-ConnectionReach, -ConnectionReach,
                                                  ConnectionReach, ConnectionReach);
}

const QStaticText& CanvasRenderer::staticTitle(const QString& title) const
{
    auto found = m_staticTitles.find(title);
    if (found == m_staticTitles.end()) {
        // Laid out once: shaping every title on every pass would cost more than the icons.
        QStaticText text(title);
        text.setTextFormat(Qt::PlainText);
        text.prepare(QTransform(), m_titleFont);
        found = m_staticTitles.insert(title, text);
    }
    return *found;
}

QTransform CanvasRenderer::flip(const CanvasScene& scene) const
{
    return QTransform(1, 0, 0, -1, 0, scene.height);
}

void CanvasRenderer::draw(QPainter& painter, const CanvasScene& scene)
{
    const QTransform toView = flip(scene);
    if (!scene.highlighted.isEmpty()) {
        QPen pen(scene.selectionColour, 4);
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(toView.mapRect(scene.highlighted));
    }

    for (const auto& [a, z] : scene.hotPairs) {
        painter.setPen(QPen(Qt::yellow, 8));
        painter.drawLine(toView.map(a->rect().center()), toView.map(z->rect().center()));
    }
    drawConnections(painter, scene);

    const double b = scene.boxSize;
    for (const BoxPtr& box : *scene.boxes) {
        if (!paintedArea(box->rect(), box->title(), b, scene.width).intersects(scene.dirty))
            continue;
        if (scene.detail == CanvasScene::Detail::Overview)
            drawOverviewBox(painter, scene, *box);
        else
            drawBox(painter, scene, *box);
    }

    if (scene.connectingFrom)
        drawConnectingOverlay(painter, scene);
}

void CanvasRenderer::drawConnections(QPainter& painter, const CanvasScene& scene) const
{
    const double b = scene.boxSize;
    const bool arrows = scene.detail == CanvasScene::Detail::Full;
    const QTransform toView = flip(scene);
    QList<QLineF> lines;
    QPainterPath heads;
    for (const BoxPtr& from : *scene.boxes) {
        const QPointF start = from->rect().center();
        for (const BoxPtr& to : from->outConnections()) {
            const QPointF end = to->rect().topLeft() + QPointF(b / 2, b / 2);
            if (!connectionArea(start, end).intersects(scene.dirty))
                continue;
            const QLineF segment = CanvasGeometry::connectionSegment(start, end, b);
            lines.append(QLineF(toView.map(segment.p1()), toView.map(segment.p2())));
            if (!arrows)
                continue;
            const QPointF u = CanvasGeometry::connectionDirection(start, end);
            heads.addPath(CanvasGeometry::trianglePointingAtPointFromPointOffsetPixelsUsingOrigin(
                segment.p2(), start, 3 * u, segment.p2()));
        }
    }
    if (lines.isEmpty())
        return;
    QPen gray(Qt::gray, 1);
    gray.setCosmetic(true);
    painter.setPen(gray);
    painter.setBrush(Qt::NoBrush);
    painter.drawLines(lines);
    if (arrows)
        painter.drawPath(toView.map(heads));
}

void CanvasRenderer::drawOverviewBox(QPainter& painter, const CanvasScene& scene,
                                     const BoxBaseObj& box)
{
    const QRectF onScreen = flip(scene).mapRect(box.rect());
    // Rendered at the size it covers in the thumbnail: scaling a full-size icon down for
    // every box costs more than the rest of the overview.
    const QSize pixels =
        painter.worldTransform().mapRect(onScreen).size().toSize().expandedTo(QSize(1, 1));
    const QPixmap icon = m_icons.pixmap(CanvasIcons::imageNameForType(box.type()), pixels);
    painter.setOpacity(box.isEnabled() ? 1.0 : 0.4);
    if (icon.isNull()) {
        painter.setPen(QPen(Qt::red, 0));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(onScreen);
    } else {
        painter.drawPixmap(onScreen, icon, QRectF(icon.rect()));
    }
    painter.setOpacity(1.0);
}

void CanvasRenderer::drawBox(QPainter& painter, const CanvasScene& scene, const BoxBaseObj& box)
{
    const QTransform toView = flip(scene);
    const QRectF r = box.rect();
    const QRectF onScreen = toView.mapRect(r);
    const double opacity = box.isEnabled() ? 1.0 : 0.4;
    const QString imageName = CanvasIcons::imageNameForType(box.type());
    const qreal ratio = painter.device()->devicePixelRatioF();
    const QSize pixels = (onScreen.size() * ratio).toSize();
    QPixmap icon = m_icons.pixmap(imageName, pixels);

    if (!icon.isNull()) {
        const auto* results = dynamic_cast<const BoxResultObject*>(&box);
        if (results && box.type() == WCKObjTypeKeyResults && results->hasNewResults()) {
            const QString plusName = CanvasIcons::imageNameForKey(QStringLiteral("PlusIcon"));
            const QSize plusSize = m_icons.naturalSize(plusName);
            if (plusSize.isValid()) {
                // The badge only where the icon is opaque.
                QPixmap badged = icon.copy();
                QPainter over(&badged);
                over.setCompositionMode(QPainter::CompositionMode_SourceAtop);
                const QSize badgePixels = (QSizeF(plusSize) * ratio).toSize();
                over.drawPixmap(
                    QPointF(pixels.width() / 2.0, pixels.height() - badgePixels.height()),
                    m_icons.pixmap(plusName, badgePixels));
                over.end();
                icon = badged;
            } else {
                Console::log(QStringLiteral("WickleView"), QStringLiteral("drawRect"),
                             QStringLiteral("ERROR"),
                             QStringLiteral("couldn't get PlusIcon image"));
            }
        }
        icon.setDevicePixelRatio(ratio);
        painter.setOpacity(opacity);
        painter.drawPixmap(onScreen.topLeft(), icon);
        painter.setOpacity(1.0);
    } else {
        m_logger->sendLogMsgWithPriority(
            QStringLiteral("Quillmere Object View:drawRect:ERROR:unable to load image named:%1")
                .arg(imageName),
            5);
        painter.setPen(QPen(Qt::red, 1));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(onScreen);
    }

    painter.setFont(m_titleFont);
    painter.setPen(m_titleColor);
    painter.drawStaticText(toView.mapRect(titleRect(r, box.title(), scene.width)).topLeft(),
                           staticTitle(box.title()));

    if (box.hasError()) {
        const QString warning = QStringLiteral("WarningBadge");
        const QSize natural = m_icons.naturalSize(warning);
        if (natural.isValid()) {
            QPixmap badge = m_icons.pixmap(warning, (QSizeF(natural) * ratio).toSize());
            badge.setDevicePixelRatio(ratio);
            painter.drawPixmap(
                toView.mapRect(QRectF(QPointF(r.x() + r.width() / 2, r.y()), natural)).topLeft(),
                badge);
        } else {
            m_logger->sendLogMsgWithPriority(
                QStringLiteral("WickleView:drawRect:ERROR:unable to load Warning Badge image!"), 5);
        }
    }

    if (box.selected()) {
        QPen pen(scene.selectionColour, 4);
        pen.setCapStyle(Qt::RoundCap);
        pen.setDashPattern({1.0, 2.0}); // 4 on, 8 off at a width of 4
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(
            toView.map(CanvasGeometry::bezierRoundedRectWithRadius(r.adjusted(-3, -3, 3, 3), 12)));
    }

    if (scene.processing && box.processing()) {
        painter.setPen(QPen(scene.frame % 2 == 0 ? Qt::gray : Qt::white, 2));
        painter.setBrush(Qt::NoBrush);
        painter.drawEllipse(toView.mapRect(r.adjusted(-8, -8, 8, 8)));
        drawCircleText(painter, scene, QStringLiteral("processing"),
                       QPointF(r.x() + r.width() / 2, r.y() + r.width() / 2), r.width() / 2,
                       double(scene.frame));
    }
}

void CanvasRenderer::drawCircleText(QPainter& painter, const CanvasScene& scene,
                                    const QString& text, QPointF center, double radius,
                                    double startingAngle) const
{
    const QFontMetricsF metrics(m_plainFont);
    const double lineHeight = metrics.height();
    const double baseline = metrics.ascent();
    painter.setFont(m_plainFont);
    painter.setPen(Qt::red);
    double x = 0;
    for (const QChar glyph : text) {
        const double rho = radius + lineHeight - baseline;
        const double theta = startingAngle + x / rho;
        const QPointF at(center.x() + rho * std::sin(theta), center.y() + rho * std::cos(theta));
        painter.save();
        painter.translate(flip(scene).map(at));
        // Clockwise in the model is a positive turn on the flipped widget.
        painter.rotate(theta * 180.0 / std::numbers::pi);
        painter.drawText(QPointF(0, 0), QString(glyph));
        painter.restore();
        x += metrics.horizontalAdvance(glyph);
    }
}

void CanvasRenderer::drawConnectingOverlay(QPainter& painter, const CanvasScene& scene) const
{
    const QTransform toView = flip(scene);
    const QPointF mouse = scene.connectingTo;
    BoxPtr pressed;
    for (const BoxPtr& box : *scene.boxes) {
        if (box->selected()) {
            pressed = box;
            break;
        }
    }
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(Qt::darkGray, 4));
    for (const BoxPtr& box : *scene.boxes) {
        if (!box->rect().contains(mouse) || box == pressed
            || (pressed && box->rect() == pressed->rect()))
            continue;
        painter.drawEllipse(toView.mapRect(box->rect().adjusted(-6, -6, 6, 6)));
    }
    const QPointF centre = scene.connectingFrom->rect().center();
    painter.setPen(QPen(Qt::green, 2));
    painter.drawLine(toView.map(centre), toView.map(mouse));
    painter.drawPath(
        toView.map(CanvasGeometry::trianglePointingAtPointFromPointOffsetPixelsUsingOrigin(
            mouse, centre, QPointF(), mouse)));
}
