/*
 * Owns the application's shared windows and shows them on request from the menus. The log,
 * preferences, command finder and version check controllers are made at construction, the overview
 * at its first use, and the tool palette is reached through its own shared controller. The log and
 * overview commands are toggles, while the others only show. One stored installer function
 * supplies the menus: the log window receives a copy, and the preferences and command finder get
 * their bar just before they show.
 */
#include "app/desktop/ShellWindows.h"

#include "app/desktop/windows/LogWindowController.h"
#include "app/desktop/windows/PreferenceController.h"
#include "app/desktop/windows/QUILOverviewInspector.h"
#include "app/desktop/windows/ToolPanelController.h"
#include "app/desktop/windows/UnixCmdWindowController.h"
#include "app/desktop/windows/VersionCheck.h"
#include "document/MyDocument.h"
#include "toolkit/foundation/NotificationCenter.h"

#include <QBoxLayout>
#include <QMenuBar>
#include <QScreen>

ShellWindows::ShellWindows(QObject* parent)
    : QObject(parent)
      // Made first, so every line of the start-up reaches the log, also in a command-line run.
      ,
      m_logWindow(std::make_unique<LogWindowController>()),
      m_preferenceController(std::make_unique<PreferenceController>()),
      m_unixCmdWindowController(std::make_unique<UnixCmdWindowController>()),
      m_versionCheck(std::make_unique<VersionCheck>())
{
    // The version check gets a plain pointer. The log window is declared first among the members,
    // so it is destroyed after the version check.
    m_versionCheck->setLogWindow(m_logWindow.get());
}

ShellWindows::~ShellWindows() = default;

void ShellWindows::setMenuInstaller(std::function<void(QMenuBar*)> installer)
{
    // The parameter is empty after the move, so the log window must be given the member.
    m_menuInstaller = std::move(installer);
    m_logWindow->setMenuInstaller(m_menuInstaller);
}

QUILOverviewInspector* ShellWindows::overviewInspector()
{
    if (!m_overviewInspector)
        m_overviewInspector = std::make_unique<QUILOverviewInspector>();
    return m_overviewInspector.get();
}

bool ShellWindows::logWindowVisible() const
{
    // Tests for a loaded window first, because window() would build one just to answer the
    // question.
    return m_logWindow->isWindowLoaded() && m_logWindow->window()->isVisible();
}

bool ShellWindows::overviewWindowVisible() const
{
    return m_overviewInspector && m_overviewInspector->isVisible();
}

void ShellWindows::showLogWindow()
{
    if (logWindowVisible())
        m_logWindow->window()->close();
    else
        m_logWindow->showWindow();
}

void ShellWindows::showOverviewWindow(MyDocument* document)
{
    QUILOverviewInspector* inspector = overviewInspector();
    if (inspector->isVisible()) {
        inspector->close();
    } else {
        // With no document the window is shown and nothing is posted.
        inspector->showWindow();
        if (document)
            NotificationCenter::defaultCenter().post(QUILDocumentViewDidUpdate,
                                                     QVariant::fromValue<QObject*>(document));
    }
}

void ShellWindows::showToolPalette()
{
    ToolPanelController::sharedToolPanelController().showWindow();
}

void ShellWindows::showPreferences()
{
    // Centred on the screen it opens on.
    QWidget* window = m_preferenceController->window();
    addMenuBar(window);
    // Subtracting the window's own centre gives its top left corner. On an available area of 1920
    // by 1040 at the origin, a 600 by 400 window goes to (959 - 299, 519 - 199), which is (660,
    // 320).
    if (QScreen* screen = window->screen())
        window->move(screen->availableGeometry().center() - window->rect().center());
    m_preferenceController->showWindow();
}

void ShellWindows::showUnixCommandFinder()
{
    addMenuBar(m_unixCmdWindowController->window());
    m_unixCmdWindowController->showWindow();
}

void ShellWindows::checkForUpdates()
{
    m_versionCheck->doHandleCheckForUpgrade(m_versionCheck->upgradeMenuItem());
}

void ShellWindows::addMenuBar(QWidget* window)
{
    auto* layout = qobject_cast<QBoxLayout*>(window->layout());
    // An existing bar ends the call, so repeated shows add no second one. Without an installer no
    // bar is made, and a later show can still add it.
    if (!layout || layout->menuBar() || !m_menuInstaller)
        return;
    auto* bar = new QMenuBar(window);
    m_menuInstaller(bar);
    layout->setMenuBar(bar);
}
