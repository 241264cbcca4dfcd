#pragma once

#include <QAbstractScrollArea>
#include <QList>
#include <QString>

#include "toolkit/foundation/archive/StyledText.h"

// The read-only text of a result window. It keeps the text and where its lines start and
// paints only the lines on screen, so a text of tens of megabytes opens as fast as a short
// one (a text document would lay out every line first). Lines are not wrapped. A styled
// text keeps its fonts' weights and styles and its colours.
class ResultTextView : public QAbstractScrollArea
{
    Q_OBJECT
public:
    explicit ResultTextView(QWidget* parent = nullptr);

    void setPlainText(const QString& text);
    void setStyledText(const StyledText& text);
    QString toPlainText() const { return m_text; }
    qsizetype lineCount() const { return m_lineStarts.size(); }

    // Marks the characters from start (length of them) and scrolls them into view.
    void setSelection(qsizetype start, qsizetype length);
    QString selectedText() const { return m_text.mid(m_selectionStart, m_selectionLength); }
    // The first line shown.
    qsizetype firstVisibleLine() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    void setText(const QString& text);
    void updateScrollBars();
    qsizetype lineOf(qsizetype position) const;
    // The text position under a point of the viewport.
    qsizetype positionAt(const QPoint& point) const;
    void selectBetween(qsizetype anchor, qsizetype position);
    int lineHeight() const;
    // The run index covering the position (styled texts).
    qsizetype runAt(qsizetype position) const;

    QString m_text;
    QList<qsizetype> m_lineStarts;
    qsizetype m_longestLine = 0;
    QList<StyledText::Run> m_runs;
    QList<qsizetype> m_runStarts;
    qsizetype m_selectionStart = 0;
    qsizetype m_selectionLength = 0;
    qsizetype m_anchor = 0;
};
