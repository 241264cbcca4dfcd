#pragma once

#include "app/desktop/LaunchDocument.h"
#include "app/desktop/dbus/ScriptingCommands.h"
#include "document/MyDocument.h"

#include <QList>
#include <QObject>
#include <QPointer>

#include <functional>

class DocumentWindow;
class QMenuBar;

// The document windows: New and Open of any window, the files a launch, a file manager or a
// script names, the list of open windows and the current document. Each document has one
// window.
class DocumentWindows : public QObject, public ScriptingCommands
{
    Q_OBJECT
public:
    explicit DocumentWindows(QObject* parent = nullptr);
    ~DocumentWindows() override;

    // Gives every new window's menu bar the application's menus, before the window shows.
    void setMenuInstaller(std::function<void(QMenuBar*)> installer)
    {
        m_menuInstaller = std::move(installer);
    }

    DocumentWindow* newDocument();
    void openDocument();
    // nullptr, with `error` saying why, when the file cannot be read as a document.
    DocumentWindow* openDocumentWithContentsOfFile(const QString& path, QString* error = nullptr);
    // Opens the document (or brings its window up) and shows where the term is in it once its
    // window is up: the command line's --search and the scripting command.
    DocumentWindow* openDocumentWithSearch(const QString& path, const QString& term);
    // Opens the document in a window; false (and a log line) when it cannot be read.
    bool applicationOpenFile(const QString& path);
    bool applicationOpenFileWithoutUI(const QString& path);
    // Opens a launch's document as start-up does: found at the term, or as File > Open does.
    void openLaunchDocument(const LaunchDocument& launch);
    QList<DocumentWindow*> documentWindows() const;
    // The open document read from the file, or nullptr.
    MyDocument* openDocumentWithPath(const QString& path) const;
    // Deletes the windows still open, with their documents.
    void deleteWindows();

    // The document of the active document window: set when one is activated (or a test sets
    // it), none while another window with the application's menus (the log window, the
    // preferences, the command finder) is active. The palette and the splash change nothing.
    MyDocument* currentDocument() const { return m_currentDocument; }
    // The current document is also the one that palette tools and run requests act on.
    void setCurrentDocument(MyDocument* document);

    bool runDocument(const QString& path) override;
    bool emptyResults(const QString& path) override;
    bool openWithSearch(const QString& path, const QString& term) override;
    bool openFromLaunch(const QString& path, const QString& term) override;

Q_SIGNALS:
    void currentDocumentChanged();
    // A file was named from outside (at launch, by a file manager or a script) and opened, or
    // is to be shown at a term.
    void documentNamedFromOutside();
    void windowShown();

private:
    void adoptWindow(DocumentWindow* window);
    void cascadeFromLastWindow(DocumentWindow* window) const;
    void alertOpenFailed(const QString& path, const QString& error);

    QList<QPointer<DocumentWindow>> m_documentWindows;
    QPointer<MyDocument> m_currentDocument;
    std::function<void(QMenuBar*)> m_menuInstaller;
};
