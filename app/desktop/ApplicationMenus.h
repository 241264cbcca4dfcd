#pragma once

#include <QKeySequence>
#include <QList>
#include <QObject>

#include <functional>

class DocumentWindows;
class ObjectMenu;
class QAction;
class QMenu;
class QMenuBar;
class QUILSplashController;
class ShellWindows;

// The application's menus: one set of actions for every menu bar (each document window's,
// the log window's, the preferences' and the command finder's); each action's data is its
// tag. Validated when a menu is about to show and when the current document or its boxes
// change.
class ApplicationMenus : public QObject
{
    Q_OBJECT
public:
    // `application` posts the run request; `quit` is the Quit item's.
    ApplicationMenus(DocumentWindows& documents, ShellWindows& shell, QUILSplashController& splash,
                     QObject& application, std::function<void()> quit, QObject* parent = nullptr);
    ~ApplicationMenus() override;

    QAction* actionWithTag(int tag) const;
    QList<QAction*> menuActions() const { return m_menuActions; }
    void installMenus(QMenuBar* bar);
    bool validateMenuItem(QAction* item);
    void validateMenus();
    ObjectMenu& objectMenu() const { return *m_objectMenu; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildMenuActions();
    QAction* addMenuAction(const QString& title, int tag,
                           const std::function<void(QAction*)>& handler,
                           const QKeySequence& shortcut = {});
    // The Window menu's list of the open document windows, made anew before it shows.
    void fillWindowList(QMenu* menu);
    void observeCurrentDocument();
    // The canvas's slot for a clipboard action, when the canvas has one.
    void invokeCanvasSlot(const char* slot);
    bool canvasHasSlot(const char* slot) const;
    void cleanUpWindow();

    DocumentWindows& m_documents;
    ShellWindows& m_shell;
    QUILSplashController& m_splash;
    QObject& m_application;
    std::function<void()> m_quit;
    ObjectMenu* m_objectMenu;
    QList<QAction*> m_menuActions;
    QList<QAction*> m_editActions;
    // New, Open and Quit, in every window's File menu.
    QList<QAction*> m_fileActions;
    QList<QMetaObject::Connection> m_documentConnections;
};
