#pragma once

#include <QWidget>

class MyDocument;

// The canvas of one document window: draws the document's box graph and edits it with the
// mouse. The model keeps its rectangles with y growing upward; only this widget flips them.
class WickleView : public QWidget
{
    Q_OBJECT
public:
    explicit WickleView(MyDocument* document, QWidget* parent = nullptr);
    ~WickleView() override;

    MyDocument* document() const { return m_myDocument; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    MyDocument* m_myDocument;
};
