/*
 * Each request runs one of Qt's static file dialogs and blocks until the user answers; SharedSeam
 * decides whether callers reach these dialogs or a replacement.
 */
#include "document/dialogs/FileChooser.h"
#include "document/dialogs/SharedSeam.h"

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
        // Only a name comes back: nothing is created or written here.
        return QFileDialog::getSaveFileName(window, caption, suggestedPath, filter);
    }
    QString existingFolder(QWidget* window, const QString& caption,
                           const QString& startFolder) override
    {
        return QFileDialog::getExistingDirectory(window, caption, startFolder);
    }
};

using SharedChooser = SharedSeam<FileChooser, DialogFileChooser>;
} // namespace

FileChooser& FileChooser::shared()
{
    // A reference kept from before a setShared call still names the earlier chooser, so fetch it
    // anew.
    return SharedChooser::get();
}

void FileChooser::setShared(FileChooser* chooser)
{
    SharedChooser::set(chooser);
}
