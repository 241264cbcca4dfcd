#pragma once

#include <QMessageBox>
#include <QString>

// Where the windows ask the user a question. The real one shows a QMessageBox modal to the
// given window (a sheet on it, never on whichever window is in front); tests set their own.
class Alerts
{
public:
    virtual ~Alerts() = default;
    // The button the user chose.
    virtual QMessageBox::StandardButton ask(QWidget* window, QMessageBox::Icon icon,
                                            const QString& text, const QString& informativeText,
                                            QMessageBox::StandardButtons buttons,
                                            QMessageBox::StandardButton defaultButton) = 0;

    // The alerts in use: real message boxes unless a test set others (not owned; nullptr
    // restores the real ones).
    static Alerts& shared();
    static void setShared(Alerts* alerts);
};
