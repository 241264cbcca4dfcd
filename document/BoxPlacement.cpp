/*
 * Picks the rectangle for a new box and returns it without moving anything. A position written in
 * the settings wins. Otherwise the box goes diagonally off a base box while that spot is wholly in
 * view, and failing that to the middle of the visible area.
 */
#include "document/BoxPlacement.h"

#include "document/DocumentCanvas.h"
#include "toolkit/foundation/PreferenceKeys.h"
#include "toolkit/foundation/UserDefaults.h"

#include <QRegularExpression>

#include <cmath>
#include <optional>

namespace {
// The origin of a settings "rect" in the platform's text form "{{x, y}, {w, h}}".
std::optional<QPointF> originOfRectText(const QString& text)
{
    // The whole text has to fit, size included, though only the first two numbers are used: "{{10,
    // 20}, {60, 60}}" gives (10, 20).
    static const QRegularExpression form(QStringLiteral(
        R"(^\s*\{\s*\{\s*([-+0-9.eE]+)\s*,\s*([-+0-9.eE]+)\s*\}\s*,\s*\{\s*([-+0-9.eE]+)\s*,\s*([-+0-9.eE]+)\s*\}\s*\}\s*$)"));
    const QRegularExpressionMatch match = form.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    bool okX = false, okY = false;
    const double x = match.captured(1).toDouble(&okX);
    const double y = match.captured(2).toDouble(&okY);
    // The pattern lets through text such as "1-2", which is no number, so the conversions are
    // checked as well.
    if (!okX || !okY || !std::isfinite(x) || !std::isfinite(y))
        return std::nullopt;
    return QPointF(x, y);
}
} // namespace

QRectF BoxPlacement::nextTo(const BoxPtr& base, const DocumentCanvas* canvas)
{
    const double s = objectBoxSize(UserDefaults::standardUserDefaults());
    const QRectF visible = canvas ? canvas->visibleRect() : QRectF();
    if (base) {
        const QRectF r = base->rect();
        // With s = 60, a base at (100, 200) gives (190, 110): to the right and, as y grows upward,
        // below. Without a canvas the visible area is null and contains nothing, so the centred
        // place is used.
        const QRectF candidate(r.x() + 1.5 * s, r.y() - 1.5 * s, r.width(), r.height());
        if (visible.contains(candidate))
            return candidate;
    }
    return DocumentCanvas::centerThisRectInThisRect(QRectF(0, 0, s, s), visible);
}

QRectF BoxPlacement::forSettings(const QVariantMap& settings, const BoxList& boxes,
                                 const DocumentCanvas* canvas)
{
    const double s = objectBoxSize(UserDefaults::standardUserDefaults());
    const std::optional<QPointF> origin =
        originOfRectText(settings.value(QStringLiteral("rect")).toString());
    if (origin)
        return QRectF(*origin, QSizeF(s, s));
    if (boxes.isEmpty())
        return nextTo(nullptr, canvas);
    const BoxPtr selected = canvas ? canvas->currentlySelectedBoxObject() : nullptr;
    // A selection that is not among the given boxes does not count as a base.
    return nextTo(selected && boxes.contains(selected) ? selected : boxes.last(), canvas);
}
