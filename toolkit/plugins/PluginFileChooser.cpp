/*
 * Keeps one process-wide chooser function that a host lends and plug-ins call.
 */
#include "toolkit/plugins/PluginFileChooser.h"

namespace {
PluginFileChooser::OpenFileName& chooser()
{
    // Created on first use, so it exists however early a host lends its function.
    static PluginFileChooser::OpenFileName lent;
    return lent;
}
} // namespace

QString PluginFileChooser::openFileName(QWidget* window, const QString& caption,
                                        const QString& filter)
{
    return chooser() ? chooser()(window, caption, filter) : QString();
}

void PluginFileChooser::setOpenFileName(OpenFileName lent)
{
    chooser() = std::move(lent);
}
