#pragma once

#include <QObject>
#include <QString>

class QWidget;

// Keeps a window's frame in the user defaults under "NSWindow Frame <name>": restores it
// when installed and stores it whenever the window hides or closes. Owned by the window.
class WindowFrameAutosave : public QObject
{
    Q_OBJECT
public:
    static void install(QWidget* window, const QString& autosaveName);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    WindowFrameAutosave(QWidget* window, const QString& autosaveName);

    QWidget* m_window;
    QString m_key;
};
