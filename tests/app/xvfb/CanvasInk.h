#pragma once

#include "engine/BoxBaseObj.h"

#include <QImage>
#include <QRect>
#include <QRectF>

#include <algorithm>
#include <vector>

// Finding the document's boxes in a screenshot of its canvas.
namespace CanvasInk {

// Ink: any pixel that is not (nearly) the canvas's white.
class InkMap
{
public:
    explicit InkMap(const QImage& image)
        : m_width(image.width()), m_height(image.height()),
          m_sum(size_t(m_width + 1) * (m_height + 1), 0)
    {
        for (int y = 0; y < m_height; ++y) {
            int row = 0;
            for (int x = 0; x < m_width; ++x) {
                const QRgb pixel = image.pixel(x, y);
                row += (qRed(pixel) < 200 || qGreen(pixel) < 200 || qBlue(pixel) < 200) ? 1 : 0;
                at(x + 1, y + 1) = at(x + 1, y) + row;
            }
        }
    }
    int width() const { return m_width; }
    int height() const { return m_height; }
    // The share of ink in a rectangle of the image (0 outside it).
    double fill(const QRect& r) const
    {
        const QRect c = r.intersected(QRect(0, 0, m_width, m_height));
        if (c.isEmpty() || c != r)
            return 0;
        const int ink = value(c.right() + 1, c.bottom() + 1) - value(c.left(), c.bottom() + 1)
            - value(c.right() + 1, c.top()) + value(c.left(), c.top());
        return double(ink) / double(c.width() * c.height());
    }
    bool ink(int x, int y) const { return fill(QRect(x, y, 1, 1)) > 0; }

private:
    int& at(int x, int y) { return m_sum[size_t(y) * (m_width + 1) + x]; }
    int value(int x, int y) const { return m_sum[size_t(y) * (m_width + 1) + x]; }
    int m_width;
    int m_height;
    std::vector<int> m_sum;
};

// The share of ink in the part of the rectangle inside the image.
inline double inkIn(const QImage& image, const QRect& rect)
{
    return InkMap(image).fill(rect.intersected(image.rect()));
}

// Where the canvas puts the model's origin in the window: window x = ax + model x, window
// y = ay - model y (the model's y grows upward). The scroll position is not known from
// outside, so the placement is the one under which every box's middle is inked the most.
struct Placement
{
    int ax = 0;
    int ay = 0;
    double worstFill = 0;
};

inline QRect middleOf(const QRectF& model, int ax, int ay)
{
    const QRectF r(ax + model.x(), ay - model.y() - model.height(), model.width(), model.height());
    return r.adjusted(r.width() / 4, r.height() / 4, -r.width() / 4, -r.height() / 4).toRect();
}

inline QRect windowRect(const QRectF& model, const Placement& p)
{
    return QRectF(p.ax + model.x(), p.ay - model.y() - model.height(), model.width(),
                  model.height())
        .toRect();
}

inline Placement findPlacement(const InkMap& ink, const BoxList& boxes)
{
    QRectF all;
    for (const BoxPtr& box : boxes)
        all = all.united(box->rect());
    Placement best;
    double bestSum = 0;
    for (int ax = int(-all.left()); ax <= ink.width() - int(all.right()); ++ax) {
        for (int ay = int(all.bottom()); ay <= ink.height() + int(all.top()); ++ay) {
            double worst = 1;
            double sum = 0;
            for (const BoxPtr& box : boxes) {
                const double fill = ink.fill(middleOf(box->rect(), ax, ay));
                worst = std::min(worst, fill);
                sum += fill;
                if (worst < best.worstFill)
                    break;
            }
            if (worst > best.worstFill || (worst == best.worstFill && sum > bestSum)) {
                best = {ax, ay, worst};
                bestSum = sum;
            }
        }
    }
    return best;
}

} // namespace CanvasInk
