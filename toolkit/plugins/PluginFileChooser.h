#pragma once

#include "core/CoreExport.h"

#include <QString>

#include <functional>

class QWidget;

// How a plug-in asks the user for a file: through its host, which lends it the chooser of its
// own windows (the desktop its dialogs, a test a fake). A plug-in so never reaches into the
// window layer, and the one chooser lives in the core that host and bundles share.
class QUILL_CORE_EXPORT PluginFileChooser
{
public:
    using OpenFileName =
        std::function<QString(QWidget* window, const QString& caption, const QString& filter)>;
    // The chosen path; a null string when the user cancels or no host lent a chooser.
    static QString openFileName(QWidget* window, const QString& caption, const QString& filter);
    // An empty function takes the chooser back.
    static void setOpenFileName(OpenFileName chooser);
};
