#include "app/desktop/windows/SplashWindow.h"

#include <QCloseEvent>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace {
QLabel* addLabel(QWidget* parent, QVBoxLayout* layout, const QString& name, int pointSize)
{
    auto* label = new QLabel(parent);
    label->setObjectName(name);
    // Its lines may quote a web server; never read as markup.
    label->setTextFormat(Qt::PlainText);
    QFont font = label->font();
    font.setPointSize(pointSize);
    label->setFont(font);
    label->setStyleSheet(QStringLiteral("color: #f4f1e8;"));
    layout->addWidget(label);
    return label;
}
} // namespace

SplashWindow::SplashWindow(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("QUILSplashScreen"));
    // Closing the splash at the end of start-up is no reason to quit, even before the
    // windows of the third stage are up.
    setAttribute(Qt::WA_QuitOnClose, false);
    setFixedSize(420, 240);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(28, 24, 28, 20);
    QLabel* name = addLabel(this, layout, QStringLiteral("splashName"), 26);
    name->setText(QStringLiteral("Quillmere"));
    addLabel(this, layout, QStringLiteral("splashVersionField"), 11);
    layout->addStretch();
    addLabel(this, layout, QStringLiteral("splashStatus"), 11);
    addLabel(this, layout, QStringLiteral("splashBuildID"), 8);
}

void SplashWindow::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    QLinearGradient sky(0, 0, 0, height());
    sky.setColorAt(0, QColor(0x2b, 0x4a, 0x6f));
    sky.setColorAt(1, QColor(0x12, 0x22, 0x36));
    painter.fillRect(rect(), sky);
    // A quill's stroke across the corner, the program's mark.
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(0xe8, 0xc3, 0x6a), 3));
    QPainterPath stroke(QPointF(width() - 150, height() - 40));
    stroke.cubicTo(width() - 110, height() - 120, width() - 60, height() - 150, width() - 24,
                   height() - 210);
    painter.drawPath(stroke);
}

void SplashWindow::mouseReleaseEvent(QMouseEvent*)
{
    if (m_clickHandler)
        m_clickHandler();
}

void SplashWindow::closeEvent(QCloseEvent* event)
{
    if (m_closeQuestion && !m_closeQuestion())
        event->ignore();
    else
        event->accept();
}
