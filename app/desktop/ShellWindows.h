#pragma once

#include <QObject>

#include <functional>
#include <memory>

class LogWindowController;
class MyDocument;
class PreferenceController;
class QMenuBar;
class QUILOverviewInspector;
class QWidget;
class UnixCmdWindowController;
class VersionCheck;

// The application's windows beside the documents: the log, the preferences, the command
// finder, the version check, the overview and the tool palette, one each, shown and hidden
// from the menus.
class ShellWindows : public QObject
{
    Q_OBJECT
public:
    explicit ShellWindows(QObject* parent = nullptr);
    ~ShellWindows() override;

    // Gives the log window, and the preferences and the command finder when they first show,
    // the application's menus.
    void setMenuInstaller(std::function<void(QMenuBar*)> installer);

    LogWindowController* logWindow() const { return m_logWindow.get(); }
    PreferenceController* preferenceController() const { return m_preferenceController.get(); }
    UnixCmdWindowController* unixCmdWindowController() const
    {
        return m_unixCmdWindowController.get();
    }
    VersionCheck* versionCheck() const { return m_versionCheck.get(); }
    // Made on first use.
    QUILOverviewInspector* overviewInspector();

    bool logWindowVisible() const;
    bool overviewWindowVisible() const;
    void showLogWindow();
    // Shows the overview of the document (none: an empty one), or hides a shown overview.
    void showOverviewWindow(MyDocument* document);
    void showToolPalette();
    // The windows of preferences, the command finder and the version check come later.
    void showPreferences();
    void showUnixCommandFinder();
    void checkForUpdates();

private:
    // The application's menu bar on a shell window built with a box layout, once.
    void addMenuBar(QWidget* window);

    std::unique_ptr<LogWindowController> m_logWindow;
    std::unique_ptr<PreferenceController> m_preferenceController;
    std::unique_ptr<UnixCmdWindowController> m_unixCmdWindowController;
    std::unique_ptr<VersionCheck> m_versionCheck;
    std::unique_ptr<QUILOverviewInspector> m_overviewInspector;
    std::function<void(QMenuBar*)> m_menuInstaller;
};
