/*
 * Asks each question with a message box built on the stack for that call, while the static
 * functions pass on whichever implementation SharedSeam currently holds.
 */
#include "document/dialogs/Alerts.h"
#include "document/dialogs/SharedSeam.h"

namespace {
class MessageBoxAlerts : public Alerts
{
public:
    QMessageBox::StandardButton ask(QWidget* window, QMessageBox::Icon icon, const QString& text,
                                    const QString& informativeText,
                                    QMessageBox::StandardButtons buttons,
                                    QMessageBox::StandardButton defaultButton) override
    {
        QMessageBox box(icon, QString(), text, buttons, window);
        box.setInformativeText(informativeText);
        box.setDefaultButton(defaultButton);
        // Set before exec(), which would otherwise make the box block every window of the program.
        box.setWindowModality(Qt::WindowModal);
        // An alert shown before any other window (at start-up) must not end the program when
        // it closes.
        box.setAttribute(Qt::WA_QuitOnClose, false);
        return QMessageBox::StandardButton(box.exec());
    }
};

using SharedAlerts = SharedSeam<Alerts, MessageBoxAlerts>;
} // namespace

Alerts& Alerts::shared()
{
    return SharedAlerts::get();
}

void Alerts::setShared(Alerts* alerts)
{
    // Only the pointer is kept, so a replacement must outlive its use here.
    SharedAlerts::set(alerts);
}
