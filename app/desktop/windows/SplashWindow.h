#pragma once

#include <QWidget>

#include <functional>

// The splash's own frameless window: a click and a close request are handed to its
// controller, which decides (a splash closes on a click only as the About box).
class SplashWindow : public QWidget
{
    Q_OBJECT
public:
    explicit SplashWindow(QWidget* parent = nullptr);

    void setClickHandler(std::function<void()> handler) { m_clickHandler = std::move(handler); }
    void setCloseQuestion(std::function<bool()> question) { m_closeQuestion = std::move(question); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    std::function<void()> m_clickHandler;
    std::function<bool()> m_closeQuestion;
};
