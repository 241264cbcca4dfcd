#include <QApplication>
#include <QWidget>

// The yardstick of the start-up benchmark: a Qt program that shows one empty window.
int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("Bare Qt window"));
    window.resize(800, 600);
    window.show();
    return app.exec();
}
