/*
 * Questions to the user go through one replaceable object, so callers of shared() need not know
 * whether a message box or a substitute answers. Without a substitute, a window-modal message box
 * is run and its button returned.
 */
#include "document/window/Alerts.h"

namespace {
class MessageBoxAlerts : public Alerts
{
public:
    QMessageBox::StandardButton ask(QWidget* window, QMessageBox::Icon icon, const QString& text,
                                    const QString& informativeText, QMessageBox::StandardButtons buttons,
                                    QMessageBox::StandardButton defaultButton) override
    {
        QMessageBox box(icon, QString(), text, buttons, window);
        box.setInformativeText(informativeText);
        box.setDefaultButton(defaultButton);
        box.setWindowModality(Qt::WindowModal);
        return QMessageBox::StandardButton(box.exec());
    }
};

MessageBoxAlerts g_messageBoxes;
Alerts* g_alerts = &g_messageBoxes;
}

Alerts& Alerts::shared()
{
    return *g_alerts;
}

// The pointer is kept but not owned, so a substitute must outlive its use; null brings the message
// boxes back.
void Alerts::setShared(Alerts* alerts)
{
    g_alerts = alerts ? alerts : &g_messageBoxes;
}
