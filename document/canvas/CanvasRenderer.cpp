/*
 * Paints a CanvasScene: highlights first, then connections, then the boxes that meet the dirty
 * area, and the connection being drawn on top. The scene's coordinates have y up, and flip() or a
 * subtraction from the height turns them over just before painting. An icon passes from boxIcon(),
 * which adds badge and fading, through inkedPart(), which crops it, into a sprite cache; titles
 * take a similar path into a cache limited by bytes. The area functions decide what is skipped, so
 * they have to cover what the drawing functions paint.
 */
#include "document/canvas/CanvasRenderer.h"

#include <QFontMetricsF>
#include <QImage>
#include <QPaintDevice>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "document/canvas/CanvasGeometry.h"
#include "engine/BoxTypeKeys.h"
#include "engine/results/BoxResultObject.h"
#include "toolkit/foundation/Console.h"
#include "toolkit/foundation/PreferenceKeys.h"
#include "toolkit/foundation/UserDefaults.h"
#include "toolkit/logging/LogMessageSender.h"

namespace {

// Room around a title's pixmap for glyphs that reach past their advance.
constexpr int TitlePad = 2;
// The title pixmaps kept, in bytes: at least this much, and as much as one pass draws (twice
// that, so a scroll finds the titles beside it) up to the most. A cache smaller than a pass
// never hits, since each pass draws its titles in the order the last one evicted them.
constexpr qsizetype TitleCacheBytes = 32 * 1024 * 1024;
constexpr qsizetype TitleCacheMostBytes = 512 * 1024 * 1024;
// The side of the squares of the canvas whose arrow heads are filled as one path.
constexpr double HeadTile = 64.0;

} // namespace

CanvasRenderer::CanvasRenderer(const QFont& plainFont)
    : m_logger(LogMessageSender::sharedLogMessageSender()), m_plainFont(plainFont),
      m_titleSprites(TitleCacheBytes)
{
    prepAttributes();
}

CanvasRenderer::~CanvasRenderer() = default;

// Sets the title font and colour from the preferences. An empty name falls back to Helvetica, and
// a stored colour that is missing or invalid to a dark gray.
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
    // A size that is not positive cannot be set on a font. The plain font is used then, and black
    // replaces any stored colour as well.
    if (size <= 0 || !std::isfinite(size)) {
        Console::log(QStringLiteral("WickleView"), QStringLiteral("prepAttributes"), Console::Debug,
                     QStringLiteral("WARNING:tFont NIL"));
        m_titleFont = m_plainFont;
        m_titleColor = Qt::black;
        return;
    }
    m_titleFont = QFont(name);
    m_titleFont.setPointSizeF(size);
}

QSizeF CanvasRenderer::titleSize(const QString& title) const
{
    // The key is the title alone, so an entry is right only for the font it was measured with.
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
    // The square comes from the scene's box size, not from the rect's own width and height. The
    // union with the title covers the band below the box.
    const QRectF square(boxRect.topLeft(), QSizeF(boxSize, boxSize));
    return CanvasGeometry::unite(square, titleRect(boxRect, title, canvasWidth));
}

QRectF CanvasRenderer::paintedArea(const QRectF& boxRect, const QString& title, double boxSize,
                                   double canvasWidth) const
{
    // What drawBox() adds around a box, such as the selection outline and the processing ring with
    // its text, must stay within DecorationReach. Anything farther out would be missed when only
    // that part is repainted.
    return completeRect(boxRect, title, boxSize, canvasWidth)
        .adjusted(-DecorationReach, -DecorationReach, DecorationReach, DecorationReach);
}

QRectF CanvasRenderer::connectionArea(QPointF from, QPointF to)
{
    // The two points may come in any order, and normalized() turns negative sides around. The
    // margin also gives a level or upright line some thickness: intersects() is false for a rect
    // with a zero side.
    return QRectF(from, to).normalized().adjusted(-ConnectionReach, -ConnectionReach,
                                                  ConnectionReach, ConnectionReach);
}

// The reference points into the hash and holds until another type is inserted. drawBox() is done
// with it before the next box is looked up.
const QString& CanvasRenderer::imageNameForType(const QString& type)
{
    auto found = m_imageNames.constFind(type);
    if (found == m_imageNames.constEnd())
        found = m_imageNames.insert(type, CanvasIcons::imageNameForType(type));
    return *found;
}

// Builds an icon once per key: the plain image, then the badge, then the fading. That order fades
// the badge along with the icon. A missing image stays null through both steps and is cached as
// such.
QPixmap CanvasRenderer::boxIcon(const IconKey& key, qreal ratio)
{
    auto found = m_boxIcons.constFind(key);
    if (found != m_boxIcons.constEnd())
        return *found;
    QPixmap icon = m_icons.pixmap(key.imageName, key.pixels);
    if (!icon.isNull() && key.badged) {
        const QString plusName = CanvasIcons::imageNameForKey(QStringLiteral("PlusIcon"));
        const QSize badgePixels = (QSizeF(m_icons.naturalSize(plusName)) * ratio).toSize();
        // The badge only where the icon is opaque.
        QPixmap badged = icon.copy();
        QPainter over(&badged);
        over.setCompositionMode(QPainter::CompositionMode_SourceAtop);
        // In device pixels, from the middle to the right and resting on the bottom edge. A badge
        // of 24 by 24 on an icon of 64 by 64 goes to (32, 40).
        over.drawPixmap(
            QPointF(key.pixels.width() / 2.0, key.pixels.height() - badgePixels.height()),
            m_icons.pixmap(plusName, badgePixels));
        // The painter is ended before the pixmap is assigned, so that no painter is active on data
        // now shared.
        over.end();
        icon = badged;
    }
    if (!icon.isNull() && key.dimmed) {
        // Drawing at an opacity below 1 is the slow path of the painter: fade once.
        QPixmap faded(icon.size());
        faded.fill(Qt::transparent);
        QPainter over(&faded);
        over.setOpacity(0.4);
        over.drawPixmap(0, 0, icon);
        over.end();
        icon = faded;
    }
    // Set last: all the painting above counts in device pixels, and an earlier ratio would scale
    // its coordinates.
    icon.setDevicePixelRatio(ratio);
    m_boxIcons.insert(key, icon);
    return icon;
}

// Cuts off the blank margin of a picture, so less has to be blended at each paint, and gives the
// offset at which the rest must be drawn. Where cropping is not possible the whole picture comes
// back with a zero offset.
CanvasRenderer::Sprite CanvasRenderer::inkedPart(const QPixmap& picture)
{
    // At a scale of 1.5, say, the offset in device pixels comes back from the painter's
    // transform rounded otherwise and the picture is sampled at other places; a power of two
    // keeps every coordinate exact.
    const qreal ratio = picture.devicePixelRatio();
    int exponent = 0;
    // frexp() gives 0.5 exactly for powers of two: 2 is 0.5 times 4, while 1.5 is 0.75 times 2 and
    // leaves here.
    if (std::frexp(ratio, &exponent) != 0.5)
        return {picture, QPointF()};
    const QImage image = picture.toImage();
    // The scan below reads each pixel as one 32-bit word, which fits this format. A null pixmap
    // also ends here and stays null, so drawBox() can still tell that the image is missing.
    if (image.format() != QImage::Format_ARGB32_Premultiplied)
        return {picture, QPointF()};
    // Any bit set, not only alpha: such a pixel would still change what it is blended on.
    QRect inked;
    const int width = image.width();
    const int height = image.height();
    for (int y = 0; y < height; ++y) {
        const auto* row = reinterpret_cast<const quint32*>(image.constScanLine(y));
        int first = 0;
        while (first < width && row[first] == 0)
            ++first;
        if (first == width)
            continue;
        // This loop needs no lower bound: the row is known to hold a set pixel at first.
        int last = width - 1;
        while (row[last] == 0)
            --last;
        inked |= QRect(first, y, last - first + 1, 1);
    }
    if (inked == image.rect())
        return {picture, QPointF()};
    // A blank picture, such as that of an empty title, keeps one transparent pixel. copy() with an
    // empty rect would return the whole picture instead.
    QPixmap part = picture.copy(inked.isEmpty() ? QRect(0, 0, 1, 1) : inked);
    part.setDevicePixelRatio(ratio);
    // From device pixels to the painter's units: ink starting at pixel (6, 4) with a ratio of 2
    // gives (3, 2).
    return {part, QPointF(inked.topLeft()) / ratio};
}

const CanvasRenderer::Sprite& CanvasRenderer::iconSprite(const IconKey& key, qreal ratio)
{
    auto found = m_iconSprites.constFind(key);
    if (found == m_iconSprites.constEnd())
        found = m_iconSprites.insert(key, inkedPart(boxIcon(key, ratio)));
    return *found;
}

CanvasRenderer::Sprite CanvasRenderer::titleSprite(const QString& title, qreal ratio)
{
    // The cache is keyed by title only, so sprites made for another ratio must all go before the
    // first lookup.
    if (ratio != m_titleRatio) {
        m_titleSprites.clear();
        m_titleRatio = ratio;
    }
    if (const Sprite* cached = m_titleSprites.object(title)) {
        noteTitleDrawn(*cached);
        return *cached;
    }
    const QSizeF size = titleSize(title) + QSizeF(2 * TitlePad, 2 * TitlePad);
    // A title of 40 by 14 with its padding is 44 by 18, which makes 88 by 36 pixels at a ratio of
    // 2. The minimum of one pixel keeps the painter from getting a null pixmap.
    QPixmap pixmap((size * ratio).toSize().expandedTo(QSize(1, 1)));
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setFont(m_titleFont);
    painter.setPen(m_titleColor);
    painter.drawText(QRectF(QPointF(TitlePad, TitlePad), titleSize(title)),
                     Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, title);
    painter.end();
    Sprite sprite = inkedPart(pixmap);
    // Takes the padding back out, so the caller can place the sprite by the title's own corner.
    // Ink at (3, 4) in the padded picture gives an offset of (1, 2).
    sprite.offset -= QPointF(TitlePad, TitlePad);
    // Counted before the insertion, since this may raise the limit that the new sprite has to fit
    // under.
    noteTitleDrawn(sprite);
    // QCache owns the new object and deletes it at once if it costs more than the limit. That is
    // why the local sprite is returned and not a pointer into the cache.
    m_titleSprites.insert(title, new Sprite(sprite), spriteBytes(sprite));
    return sprite;
}

qsizetype CanvasRenderer::spriteBytes(const Sprite& sprite)
{
    // Four bytes for each device pixel: 88 by 36 counts as 12672. The width is widened first, so
    // the product is not computed in int.
    return qsizetype(sprite.pixmap.width()) * sprite.pixmap.height() * 4;
}

void CanvasRenderer::noteTitleDrawn(const Sprite& sprite)
{
    // Cached titles count too, so the sum is what the pass needs in total. When it passes 32 MB
    // the limit rises to about 64 MB, and it doubles in this way until 512 MB. The limit never
    // goes down here.
    m_passTitleBytes += spriteBytes(sprite);
    if (m_passTitleBytes > m_titleSprites.maxCost())
        m_titleSprites.setMaxCost(std::min(2 * m_passTitleBytes, TitleCacheMostBytes));
}

QTransform CanvasRenderer::flip(const CanvasScene& scene) const
{
    // Maps y to height - y: in a height of 100, (10, 20) becomes (10, 80). mapRect() gives a
    // normalized rect, so its topLeft() is the upper left corner on the screen.
    return QTransform(1, 0, 0, -1, 0, scene.height);
}

// The order of the steps is the stacking order: connections run beneath the icons, and the line
// being dragged lies above everything.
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
    const qreal ratio = painter.device()->devicePixelRatioF();
    // Starts the count that noteTitleDrawn() adds to. Without the reset it would add up over
    // passes and push the cache to its ceiling.
    m_passTitleBytes = 0;
    // Boxes that have gone leave their areas behind; a pass that finds many forgets them all.
    if (m_boxAreas.size() > 2 * scene.boxes->size() + 64)
        m_boxAreas.clear();
    for (const BoxPtr& box : *scene.boxes) {
        // Skips boxes that cannot touch the dirty area, before any icon or title is prepared for
        // them.
        if (!boxArea(*box, b, scene.width).intersects(scene.dirty))
            continue;
        if (scene.detail == CanvasScene::Detail::Overview)
            drawOverviewBox(painter, scene, *box);
        else
            drawBox(painter, scene, *box, ratio);
    }

    if (scene.connectingFrom)
        drawConnectingOverlay(painter, scene);
}

QRectF CanvasRenderer::boxArea(const BoxBaseObj& box, double boxSize, double canvasWidth)
{
    // Keyed by address, and a new box may get the address of one that has gone. All the inputs are
    // therefore compared, title included, before the stored area is used.
    AreaMemo& memo = m_boxAreas[&box];
    const QRectF rect = box.rect();
    // Exact comparisons: QRectF's own is fuzzy.
    const bool same = memo.rect.x() == rect.x() && memo.rect.y() == rect.y()
        && memo.rect.width() == rect.width() && memo.rect.height() == rect.height()
        && memo.boxSize == boxSize && memo.canvasWidth == canvasWidth && memo.title == box.title();
    if (!same)
        memo = {rect, box.title(), boxSize, canvasWidth,
                paintedArea(rect, box.title(), boxSize, canvasWidth)};
    return memo.area;
}

// Collects all visible lines and arrow heads first and paints them afterwards in a few calls. The
// y coordinates are flipped by hand here while they are collected.
void CanvasRenderer::drawConnections(QPainter& painter, const CanvasScene& scene) const
{
    const double b = scene.boxSize;
    const double h = scene.height;
    const bool arrows = scene.detail == CanvasScene::Detail::Full;
    QList<QLineF> lines;
    // The last pass's count is a good guess at this one's and saves growing the list step by step.
    lines.reserve(m_lastConnectionCount);
    // The arrow heads filled one square of the canvas at a time: stroking each outline costs
    // more than all the lines, and filling one path costs in proportion to the area it spans.
    // The heads all turn the same way and are filled without antialiasing, so the squares'
    // paths cover the pixels that one path would.
    QHash<QPoint, QPainterPath> heads;
    for (const BoxPtr& from : *scene.boxes) {
        const QPointF start = from->rect().center();
        from->forEachOutConnection([&](const BoxPtr& to) {
            const QPointF end = to->rect().topLeft() + QPointF(b / 2, b / 2);
            if (!connectionArea(start, end).intersects(scene.dirty))
                return;
            const QLineF segment = CanvasGeometry::connectionSegment(start, end, b);
            lines.append(QLineF(segment.x1(), h - segment.y1(), segment.x2(), h - segment.y2()));
            if (!arrows)
                return;
            const QPointF u = CanvasGeometry::connectionDirection(start, end);
            // The centre lies 3 past the line's end. The back corners are 6 * cos(120°) = -3 along
            // the direction, so the base of the head meets the end of the line and the tip reaches
            // 9 beyond it.
            const auto corners =
                CanvasGeometry::triangleCorners(segment.p2(), start, segment.p2() + 3 * u);
            // A head goes whole into the square that holds its line's end, even if it crosses the
            // border. floor() keeps negative coordinates apart from square 0: (130, -5) gives (2,
            // -1).
            const QPoint tile(int(std::floor(segment.x2() / HeadTile)),
                              int(std::floor((h - segment.y2()) / HeadTile)));
            QPainterPath& path = heads[tile];
            // Heads that overlap stay solid. The odd-even rule would leave a hole where two of
            // them cover the same pixels.
            path.setFillRule(Qt::WindingFill);
            path.moveTo(corners[0].x(), h - corners[0].y());
            path.lineTo(corners[1].x(), h - corners[1].y());
            path.lineTo(corners[2].x(), h - corners[2].y());
            path.closeSubpath();
        });
    }
    // Stored before the early return, so an empty pass also resets the guess.
    m_lastConnectionCount = lines.size();
    if (lines.isEmpty())
        return;
    QPen gray(Qt::gray, 1);
    // A cosmetic pen stays one pixel wide whatever the painter's scale, also in a reduced
    // overview.
    gray.setCosmetic(true);
    painter.setPen(gray);
    painter.setBrush(Qt::NoBrush);
    painter.drawLines(lines);
    for (const QPainterPath& path : std::as_const(heads))
        painter.fillPath(path, Qt::gray);
}

// Draws the icon alone, without title, badges or selection; a disabled box is still dimmed. A
// missing image leaves a thin red frame.
void CanvasRenderer::drawOverviewBox(QPainter& painter, const CanvasScene& scene,
                                     const BoxBaseObj& box)
{
    const QRectF onScreen = flip(scene).mapRect(box.rect());
    // Rendered at the size it covers in the thumbnail: scaling a full-size icon down for
    // every box costs more than the rest of the overview.
    const QSize pixels =
        painter.worldTransform().mapRect(onScreen).size().toSize().expandedTo(QSize(1, 1));
    const QPixmap icon =
        boxIcon({imageNameForType(box.type()), pixels, false, !box.isEnabled()}, 1);
    if (icon.isNull()) {
        painter.setPen(QPen(Qt::red, 0));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(onScreen);
    } else {
        // The pixmap's size was rounded to whole pixels, so it is fitted to the exact rect instead
        // of placed by its corner.
        painter.drawPixmap(onScreen, icon, QRectF(icon.rect()));
    }
}

// Paints one box from the icon outward: icon, title, warning badge, selection outline, processing
// ring. Later parts cover earlier ones.
void CanvasRenderer::drawBox(QPainter& painter, const CanvasScene& scene, const BoxBaseObj& box,
                             qreal ratio)
{
    const QTransform toView = flip(scene);
    const QRectF r = box.rect();
    const QRectF onScreen = toView.mapRect(r);
    const QString& imageName = imageNameForType(box.type());
    IconKey key{imageName, (onScreen.size() * ratio).toSize(), false, !box.isEnabled()};
    if (box.type() == WCKObjTypeKeyResults) {
        const auto* results = dynamic_cast<const BoxResultObject*>(&box);
        if (results && results->hasNewResults()) {
            // The badge is asked for only if its image exists, so a missing one is logged and the
            // icon is drawn plain.
            key.badged =
                m_icons.naturalSize(CanvasIcons::imageNameForKey(QStringLiteral("PlusIcon")))
                    .isValid();
            if (!key.badged)
                Console::log(QStringLiteral("WickleView"), QStringLiteral("drawRect"),
                             Console::Error, QStringLiteral("couldn't get PlusIcon image"));
        }
    }
    const Sprite& icon = iconSprite(key, ratio);
    if (!icon.pixmap.isNull()) {
        // The offset puts the cropped picture back where its ink was in the full icon.
        painter.drawPixmap(onScreen.topLeft() + icon.offset, icon.pixmap);
    } else {
        m_logger->sendLogMessageWithPriority(
            QStringLiteral("Quillmere Object View:drawRect:ERROR:unable to load image named:%1")
                .arg(imageName),
            LogPriority::Error);
        painter.setPen(QPen(Qt::red, 1));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(onScreen);
    }

    const QPointF titleAt = toView.mapRect(titleRect(r, box.title(), scene.width)).topLeft();
    // Held by value: a reference into the title cache could dangle after an eviction.
    const Sprite title = titleSprite(box.title(), ratio);
    painter.drawPixmap(titleAt + title.offset, title.pixmap);

    if (box.hasError()) {
        const QString warning = QStringLiteral("WarningBadge");
        const QSize natural = m_icons.naturalSize(warning);
        if (natural.isValid()) {
            QPixmap badge = m_icons.pixmap(warning, (QSizeF(natural) * ratio).toSize());
            // Without the ratio the badge would be drawn at its pixel size, twice too large at a
            // ratio of 2. The cached pixmap keeps its own ratio, since this one detaches.
            badge.setDevicePixelRatio(ratio);
            // With y up, a rect starting at the middle of the lower edge covers the lower right of
            // the box on the screen.
            painter.drawPixmap(
                toView.mapRect(QRectF(QPointF(r.x() + r.width() / 2, r.y()), natural)).topLeft(),
                badge);
        } else {
            m_logger->sendLogMessageWithPriority(
                QStringLiteral("WickleView:drawRect:ERROR:unable to load Warning Badge image!"),
                LogPriority::Error);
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

    // The ring changes between gray and white with each frame. The frame number is also the text's
    // starting angle in radians, so the word turns by about 57 degrees a frame.
    if (scene.processing && box.processing()) {
        painter.setPen(QPen(scene.frame % 2 == 0 ? Qt::gray : Qt::white, 2));
        painter.setBrush(Qt::NoBrush);
        painter.drawEllipse(toView.mapRect(r.adjusted(-8, -8, 8, 8)));
        drawCircleText(painter, scene, QStringLiteral("processing"),
                       QPointF(r.x() + r.width() / 2, r.y() + r.width() / 2), r.width() / 2,
                       double(scene.frame));
    }
}

// Sets each character on its own along a circle around center. Angle 0 is at the top, since x uses
// the sine and y the cosine, and the angle grows clockwise.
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
        // The baseline's radius: height minus ascent leaves the descent, so the letters' lowest
        // parts rest on the circle.
        const double rho = radius + lineHeight - baseline;
        // The advances so far are a length along the arc, and dividing by the radius makes an
        // angle of it: 10 on a radius of 40 is 0.25 radians.
        const double theta = startingAngle + x / rho;
        const QPointF at(center.x() + rho * std::sin(theta), center.y() + rho * std::cos(theta));
        // Each character moves and turns the painter; without the restore the next one would start
        // from this one's place.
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
    // The first selected box in list order is taken as the one the drag began on; it stays null
    // when none is selected.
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
        // Rings the boxes under the mouse as possible targets. The pressed box is left out, and so
        // is one lying exactly on it.
        if (!box->rect().contains(mouse) || box == pressed
            || (pressed && box->rect() == pressed->rect()))
            continue;
        painter.drawEllipse(toView.mapRect(box->rect().adjusted(-6, -6, 6, 6)));
    }
    const QPointF centre = scene.connectingFrom->rect().center();
    painter.setPen(QPen(Qt::green, 2));
    painter.drawLine(toView.map(centre), toView.map(mouse));
    // The head is centred on the mouse point, so its tip reaches 6 past it. While the mouse is on
    // the centre itself the angle is 0 and the head points right.
    painter.drawPath(
        toView.map(CanvasGeometry::trianglePointingAtPointFromPointOffsetPixelsUsingOrigin(
            mouse, centre, QPointF(), mouse)));
}
