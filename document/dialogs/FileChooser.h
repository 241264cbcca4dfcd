#pragma once

#include <QString>

class QWidget;

// Where the windows ask the user for a file. The real one shows QFileDialog; tests set their
// own so no dialog ever waits for a person.
class FileChooser
{
public:
    virtual ~FileChooser() = default;
    // The chosen path, or a null string when the user cancels.
    virtual QString openFileName(QWidget* window, const QString& caption,
                                 const QString& filter) = 0;
    virtual QString saveFileName(QWidget* window, const QString& caption,
                                 const QString& suggestedPath, const QString& filter) = 0;
    virtual QString existingFolder(QWidget* window, const QString& caption,
                                   const QString& startFolder) = 0;

    // The chooser in use: the real dialogs unless a test set another (not owned; nullptr
    // restores the real one).
    static FileChooser& shared();
    static void setShared(FileChooser* chooser);
};
