#include "document/window/FileChooser.h"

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
        return QFileDialog::getSaveFileName(window, caption, suggestedPath, filter);
    }
};

DialogFileChooser g_dialogs;
FileChooser* g_chooser = &g_dialogs;
}

FileChooser& FileChooser::shared()
{
    return *g_chooser;
}

void FileChooser::setShared(FileChooser* chooser)
{
    g_chooser = chooser ? chooser : &g_dialogs;
}
