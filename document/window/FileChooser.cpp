/*
 * Supplies the program's file dialogs through one replaceable object: callers ask shared() for it,
 * the Qt file dialogs serve as the standard choice, and setShared puts another chooser in their
 * place.
 */
#include "document/window/FileChooser.h"
#include "document/window/SharedSeam.h"

#include <QFileDialog>

namespace {
class DialogFileChooser : public FileChooser
{
public:
    QString openFileName(QWidget* window, const QString& caption, const QString& filter) override
    {
        return QFileDialog::getOpenFileName(window, caption, QString(), filter);
    }
    QString saveFileName(QWidget* window, const QString& caption, const QString& suggestedPath,
                         const QString& filter) override
    {
        // Returns an empty string when the user cancels, which callers must test before using the
        // path.
        return QFileDialog::getSaveFileName(window, caption, suggestedPath, filter);
    }
};

using Shared = SharedSeam<FileChooser, DialogFileChooser>;
}

FileChooser& FileChooser::shared()
{
    return Shared::get();
}

void FileChooser::setShared(FileChooser* chooser)
{
    Shared::set(chooser);
}
