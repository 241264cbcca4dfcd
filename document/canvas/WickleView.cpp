#include "document/canvas/WickleView.h"

#include <QPaintEvent>
#include <QPainter>

#include "document/MyDocument.h"

WickleView::WickleView(MyDocument* document, QWidget* parent)
    : QWidget(parent)
    , m_myDocument(document)
{
}

WickleView::~WickleView() = default;

void WickleView::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    painter.fillRect(event->rect(), Qt::white);
}
