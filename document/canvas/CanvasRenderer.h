#pragma once

#include <QCache>
#include <QColor>
#include <QFont>
#include <QHash>
#include <QList>
#include <QPair>
#include <QPixmap>
#include <QPointF>
#include <QRectF>
#include <QSizeF>

#include "document/canvas/CanvasIcons.h"
#include "engine/BoxBaseObj.h"

class LogMessageSender;
class QPainter;

// What one drawing pass of the box graph shows. Rectangles and points are in the model's
// coordinates (y up); `height` is the canvas's, so that model y = height − painter y.
struct CanvasScene
{
    enum class Detail {
        Full,
        // The overview's thumbnail: icons and lines only, no titles, badges or arrow heads.
        Overview,
    };

    const BoxList* boxes = nullptr;
    double boxSize = 0;
    double width = 0;
    double height = 0;
    QRectF dirty;
    Detail detail = Detail::Full;
    // The drop highlight's outline, when not empty.
    QRectF highlighted;
    QColor selectionColour;
    QList<QPair<BoxPtr, BoxPtr>> hotPairs;
    bool processing = false;
    int frame = 0;
    // A connecting drag's feedback: from the source box to the mouse.
    BoxPtr connectingFrom;
    QPointF connectingTo;
};

// Draws the box graph for the canvas and for the overview, and measures the box titles. The
// title font is read from the defaults once, when the renderer is made.
class CanvasRenderer
{
public:
    // How far the decorations of a box (selection ring, run ring, circling text) reach past its
    // complete rect, and a connection's arrow heads and highlight past the line.
    static constexpr double DecorationReach = 30.0;
    static constexpr double ConnectionReach = 10.0;

    // The plain font draws the circling text of a running box, and the titles when the
    // defaults name no usable title font.
    explicit CanvasRenderer(const QFont& plainFont);
    ~CanvasRenderer();

    const QFont& titleFont() const { return m_titleFont; }
    QSizeF titleSize(const QString& title) const;
    // Where a title is drawn: centred in the band under its box, moved inside the canvas's
    // width where a long title next to an edge would be cut.
    QRectF titleRect(const QRectF& boxRect, const QString& title, double canvasWidth) const;
    // The square and the title of a box at the given rect.
    QRectF completeRect(const QRectF& boxRect, const QString& title, double boxSize,
                        double canvasWidth) const;

    // Everything a box at the given rect draws, its decorations included.
    QRectF paintedArea(const QRectF& boxRect, const QString& title, double boxSize,
                       double canvasWidth) const;
    static QRectF connectionArea(QPointF from, QPointF to);

    void draw(QPainter& painter, const CanvasScene& scene);

private:
    // A box's icon as it is drawn: at its size in device pixels, with the new-results badge
    // and a disabled box's fading done once instead of on every pass.
    struct IconKey
    {
        QString imageName;
        QSize pixels;
        bool badged = false;
        bool dimmed = false;
        friend bool operator==(const IconKey&, const IconKey&) = default;
        friend size_t qHash(const IconKey& key, size_t seed = 0)
        {
            return qHashMulti(seed, key.imageName, key.pixels.width(), key.pixels.height(),
                              key.badged, key.dimmed);
        }
    };

    // A cached picture cut to its pixels with any ink, and where that part lies in the picture.
    // Blending a fully transparent pixel over another leaves that one as it was, so drawing
    // the part at its offset gives the same picture for a fraction of the blending.
    struct Sprite
    {
        QPixmap pixmap;
        QPointF offset;
    };
    static Sprite inkedPart(const QPixmap& picture);

    void prepAttributes();
    QTransform flip(const CanvasScene& scene) const;
    void drawConnections(QPainter& painter, const CanvasScene& scene) const;
    // The ratio is the painter's device pixel ratio, read once per pass: asking a widget for
    // it looks up its screen.
    void drawBox(QPainter& painter, const CanvasScene& scene, const BoxBaseObj& box, qreal ratio);
    void drawOverviewBox(QPainter& painter, const CanvasScene& scene, const BoxBaseObj& box);
    // A box's painted area, remembered with what it was worked out from: a title's size is
    // found by hashing the title, and each pass asks for every box's area.
    QRectF boxArea(const BoxBaseObj& box, double boxSize, double canvasWidth);
    const QString& imageNameForType(const QString& type);
    QPixmap boxIcon(const IconKey& key, qreal ratio);
    const Sprite& iconSprite(const IconKey& key, qreal ratio);
    // A title laid out and drawn into a pixmap once per device scale, offset from its title
    // rect's corner: a blit costs a fraction of drawing the text.
    Sprite titleSprite(const QString& title, qreal ratio);
    static qsizetype spriteBytes(const Sprite& sprite);
    // Counts a title drawn in this pass, growing the cache to hold the whole pass.
    void noteTitleDrawn(const Sprite& sprite);
    void drawCircleText(QPainter& painter, const CanvasScene& scene, const QString& text,
                        QPointF center, double radius, double startingAngle) const;
    void drawConnectingOverlay(QPainter& painter, const CanvasScene& scene) const;

    LogMessageSender* m_logger = nullptr;
    QFont m_plainFont;
    QFont m_titleFont;
    QColor m_titleColor;
    CanvasIcons m_icons;
    QHash<QString, QString> m_imageNames;
    QHash<IconKey, QPixmap> m_boxIcons;
    QHash<IconKey, Sprite> m_iconSprites;
    mutable QHash<QString, QSizeF> m_titleSizes;
    struct AreaMemo
    {
        QRectF rect;
        QString title;
        double boxSize = 0;
        double canvasWidth = 0;
        QRectF area;
    };
    QHash<const BoxBaseObj*, AreaMemo> m_boxAreas;
    QCache<QString, Sprite> m_titleSprites;
    qreal m_titleRatio = 0;
    // The bytes of the titles drawn so far in the current pass.
    qsizetype m_passTitleBytes = 0;
    // The lines of the last pass, to reserve as many for the next.
    mutable qsizetype m_lastConnectionCount = 0;
};
