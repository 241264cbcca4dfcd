/*
 * Shows read-only text by painting straight from one string and a list of line starts. Both public
 * setters go through setText, which rebuilds the line index, clears the selection and resizes the
 * scroll ranges. The vertical scroll bar counts lines and the horizontal one counts pixels, and
 * painting, hit testing and scrolling to a selection all convert through these units. Positions
 * are offsets into the whole text. Styled runs lie beside the text as a second sorted index that
 * painting consults for colours.
 */
#include "document/resultwindows/ResultTextView.h"

#include "toolkit/gui/StyleValueConversions.h"

#include <QApplication>
#include <QClipboard>
#include <QColor>
#include <QFont>
#include <QFontDatabase>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>

namespace {
// Pixels left of the first column. Painting and hit testing must both use it, or clicks land
// beside the character aimed at.
constexpr int kMargin = 4;
}

ResultTextView::ResultTextView(QWidget* parent) : QAbstractScrollArea(parent)
{
    setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    viewport()->setBackgroundRole(QPalette::Base);
    viewport()->setAutoFillBackground(true);
    setFocusPolicy(Qt::StrongFocus);
    setText(QString());
}

// Indexes the text in one pass. Each newline opens a new line, even at the very end: "a\nb\n"
// gives the starts 0, 2 and 4, so three lines, the last one empty. The runs are left alone, so
// both callers must set or clear them themselves.
void ResultTextView::setText(const QString& text)
{
    m_text = text;
    m_lineStarts = {0};
    m_longestLine = 0;
    qsizetype start = 0;
    const QChar* data = m_text.constData();
    const qsizetype size = m_text.size();
    for (qsizetype i = 0; i < size; ++i) {
        if (data[i] == QLatin1Char('\n')) {
            m_longestLine = std::max(m_longestLine, i - start);
            start = i + 1;
            m_lineStarts.append(start);
        }
    }
    // The last line has no newline to close it, so its length is taken here.
    m_longestLine = std::max(m_longestLine, size - start);
    // The old selection held offsets into the previous text, which may lie past the end of the new
    // one.
    m_selectionStart = 0;
    m_selectionLength = 0;
    updateScrollBars();
    viewport()->update();
}

void ResultTextView::setPlainText(const QString& text)
{
    // Runs left from an earlier styled text would colour the plain text at unrelated positions.
    m_runs.clear();
    m_runStarts.clear();
    setText(text);
}

void ResultTextView::setStyledText(const StyledText& text)
{
    // Run lengths are summed into start offsets, so lengths 3, 5 and 2 give the starts 0, 3 and 8.
    // The list stays sorted, as the binary search in runAt requires.
    m_runs = text.runs();
    m_runStarts.clear();
    qsizetype at = 0;
    for (const StyledText::Run& run : m_runs) {
        m_runStarts.append(at);
        at += run.length;
    }
    setText(text.string());
}

int ResultTextView::lineHeight() const
{
    // Never below 1, because scrolling, hit testing and painting divide by it.
    return std::max(1, fontMetrics().lineSpacing());
}

void ResultTextView::updateScrollBars()
{
    // Scroll bars take int, so large counts are capped. Half of INT_MAX leaves room to add the
    // margins to the width below without overflow.
    const int lines = int(std::min<qsizetype>(m_lineStarts.size(), INT_MAX / 2));
    const int page = std::max(1, viewport()->height() / lineHeight());
    // With 100 lines and 30 to a page the range ends at 70, which puts the last line at the bottom
    // of the view.
    verticalScrollBar()->setRange(0, std::max(0, lines - page));
    verticalScrollBar()->setPageStep(page);
    verticalScrollBar()->setSingleStep(1);
    // A fixed-pitch font: the widest line is the longest one.
    const qsizetype width = std::min<qsizetype>(
        m_longestLine * fontMetrics().horizontalAdvance(QLatin1Char('M')), INT_MAX / 2);
    horizontalScrollBar()->setRange(0, std::max(0, int(width) + 2 * kMargin - viewport()->width()));
    horizontalScrollBar()->setPageStep(viewport()->width());
    horizontalScrollBar()->setSingleStep(fontMetrics().horizontalAdvance(QLatin1Char('M')));
}

qsizetype ResultTextView::lineOf(qsizetype position) const
{
    const auto it = std::upper_bound(m_lineStarts.cbegin(), m_lineStarts.cend(), position);
    return std::max<qsizetype>(0, (it - m_lineStarts.cbegin()) - 1);
}

qsizetype ResultTextView::runAt(qsizetype position) const
{
    // Same search as lineOf, but it gives -1 when there are no runs. Where empty runs share a
    // start, the last of them is chosen.
    const auto it = std::upper_bound(m_runStarts.cbegin(), m_runStarts.cend(), position);
    return (it - m_runStarts.cbegin()) - 1;
}

qsizetype ResultTextView::firstVisibleLine() const
{
    return verticalScrollBar()->value();
}

void ResultTextView::setSelection(qsizetype start, qsizetype length)
{
    // The start is clamped first, since the room left for the length depends on it. A range past
    // the end is shortened, not refused.
    m_selectionStart = std::clamp<qsizetype>(start, 0, m_text.size());
    m_selectionLength = std::clamp<qsizetype>(length, 0, m_text.size() - m_selectionStart);
    const qsizetype line = lineOf(m_selectionStart);
    const int page = verticalScrollBar()->pageStep();
    if (line < firstVisibleLine() || line >= firstVisibleLine() + page)
        verticalScrollBar()->setValue(int(std::max<qsizetype>(0, line - page / 2)));
    const qsizetype column = m_selectionStart - m_lineStarts.at(line);
    const int x = int(std::min<qsizetype>(
        column * fontMetrics().horizontalAdvance(QLatin1Char('M')), INT_MAX / 2));
    // The same for columns, in pixels. Only the start of the selection is brought into view, so a
    // long one may run past the edge.
    if (x < horizontalScrollBar()->value()
        || x > horizontalScrollBar()->value() + viewport()->width() - kMargin)
        horizontalScrollBar()->setValue(std::max(0, x - viewport()->width() / 2));
    viewport()->update();
}

void ResultTextView::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    // The page step and both ranges depend on the size of the viewport.
    updateScrollBars();
}

void ResultTextView::keyPressEvent(QKeyEvent* event)
{
    // With nothing selected, Copy goes on to the base class and the clipboard keeps its content.
    if (event->matches(QKeySequence::Copy) && m_selectionLength > 0) {
        QApplication::clipboard()->setText(selectedText());
        return;
    }
    if (event->matches(QKeySequence::SelectAll)) {
        selectBetween(0, m_text.size());
        return;
    }
    QAbstractScrollArea::keyPressEvent(event);
}

qsizetype ResultTextView::positionAt(const QPoint& point) const
{
    // A drag can leave the viewport, so points above or below the text are held to its first or
    // last line.
    const qsizetype line = std::clamp<qsizetype>(firstVisibleLine() + point.y() / lineHeight(), 0,
                                                 m_lineStarts.size() - 1);
    const qsizetype start = m_lineStarts.at(line);
    // The newline is left out of the line, so a click far to the right lands before it and not on
    // the next line.
    const qsizetype end =
        line + 1 < m_lineStarts.size() ? m_lineStarts.at(line + 1) - 1 : m_text.size();
    const int advance = std::max(1, fontMetrics().horizontalAdvance(QLatin1Char('M')));
    // Half an advance is added to round to the nearest gap between characters. With an advance of
    // 8 and no scrolling, x = 17 gives (17 - 4 + 4) / 8 = 2.
    const qsizetype column =
        (point.x() - kMargin + horizontalScrollBar()->value() + advance / 2) / advance;
    return std::clamp<qsizetype>(start + column, start, end);
}

void ResultTextView::selectBetween(qsizetype anchor, qsizetype position)
{
    // Either end may come first: an anchor of 10 and a position of 4 select 6 characters from 4.
    // The view is not scrolled, so Select All leaves it where it was.
    m_selectionStart = std::min(anchor, position);
    m_selectionLength = std::abs(position - anchor);
    viewport()->update();
}

void ResultTextView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return QAbstractScrollArea::mousePressEvent(event);
    // The anchor stays fixed for the whole drag. The empty selection made here also removes the
    // earlier one.
    m_anchor = positionAt(event->position().toPoint());
    selectBetween(m_anchor, m_anchor);
}

void ResultTextView::mouseMoveEvent(QMouseEvent* event)
{
    if (event->buttons() & Qt::LeftButton)
        selectBetween(m_anchor, positionAt(event->position().toPoint()));
}

void ResultTextView::paintEvent(QPaintEvent*)
{
    QPainter painter(viewport());
    const int height = lineHeight();
    const QFontMetrics metrics = fontMetrics();
    const int ascent = metrics.ascent();
    const int left = kMargin - horizontalScrollBar()->value();
    const qsizetype first = firstVisibleLine();
    // Two lines more than fit are included, to cover the partly visible row at the bottom.
    const qsizetype last =
        std::min<qsizetype>(m_lineStarts.size(), first + viewport()->height() / height + 2);
    const QColor text = palette().color(QPalette::Text);
    const qsizetype selectionEnd = m_selectionStart + m_selectionLength;
    for (qsizetype line = first; line < last; ++line) {
        const int y = int(line - first) * height;
        const qsizetype start = m_lineStarts.at(line);
        const qsizetype end =
            line + 1 < m_lineStarts.size() ? m_lineStarts.at(line + 1) - 1 : m_text.size();
        // The bounds are inclusive and the bar is at least one pixel wide, so an empty line inside
        // the selection still shows a mark.
        if (m_selectionLength > 0 && start <= selectionEnd && end >= m_selectionStart) {
            const qsizetype from = std::max(start, m_selectionStart) - start;
            const qsizetype to = std::min(end, selectionEnd) - start;
            const int x0 = left + metrics.horizontalAdvance(m_text.mid(start, from));
            const int x1 = left + metrics.horizontalAdvance(m_text.mid(start, to));
            painter.fillRect(QRect(x0, y, std::max(1, x1 - x0), height),
                             palette().color(QPalette::Highlight));
        }
        // Pieces of one format each; a plain text is one piece per line.
        int x = left;
        qsizetype at = start;
        while (at < end && x < viewport()->width()) {
            qsizetype pieceEnd = end;
            // Font and pen are set again for each piece, so the colour of one run does not carry
            // over into the next.
            painter.setFont(font());
            painter.setPen(text);
            const qsizetype run = m_runs.isEmpty() ? -1 : runAt(at);
            if (run >= 0 && run < m_runs.size()) {
                pieceEnd = std::min(end, m_runStarts.at(run) + m_runs.at(run).length);
                // The view keeps its own font: an archived font has no weight or slant.
                for (const QVariant& value : m_runs.at(run).attributes) {
                    if (value.metaType() == QMetaType::fromType<ColorValue>())
                        painter.setPen(toQColor(value.value<ColorValue>()));
                }
            }
            // Guarantees progress: text beyond the last run would otherwise give a piece of no
            // length and loop forever.
            pieceEnd = std::max(pieceEnd, at + 1);
            // Only what fits on screen is measured and drawn.
            const qsizetype visible = std::min<qsizetype>(pieceEnd - at, 4096);
            // A line of 10000 characters in one format is taken as 4096, 4096 and 1808, and the
            // loop stops as soon as x passes the right edge.
            const QString piece = m_text.mid(at, visible);
            painter.drawText(x, y + ascent, piece);
            x += painter.fontMetrics().horizontalAdvance(piece);
            at += visible;
        }
    }
}
