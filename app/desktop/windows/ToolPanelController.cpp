/*
 * Builds the floating palette of tool buttons and announces each click on it. The button group
 * holds the chosen column; a click passes from the group through the matrix to the panel
 * controller, which posts a notification carrying the matrix, so that listeners can ask it for the
 * column. The controller also saves the panel's frame in the user defaults when it moves or
 * changes size, restores it when the panel is made, and hides the panel while the application is
 * inactive.
 */
#include "app/desktop/windows/ToolPanelController.h"

#include "document/canvas/CanvasIcons.h"
#include "toolkit/foundation/Console.h"
#include "toolkit/foundation/NotificationCenter.h"
#include "toolkit/foundation/UserDefaults.h"

#include <QApplication>
#include <QButtonGroup>
#include <QEvent>
#include <QHBoxLayout>
#include <QToolButton>

namespace {
// Column order is the box-kind number the documents add.
const char* const ToolImages[ToolButtonMatrix::ColumnCount] = {"Sphere3D", "3DIsoPlus", "BlueBox",
                                                               "Cone3D", "Report3D"};
// Runs parallel to ToolImages: column 2 is Results and shows BlueBox. Each name serves as both the
// button's object name and its tooltip, so a change here also affects lookups by name.
const char* const ToolNames[ToolButtonMatrix::ColumnCount] = {"Source", "Processor", "Results",
                                                              "Export", "Report"};
} // namespace

ToolButtonMatrix::ToolButtonMatrix(QWidget* parent)
    : QWidget(parent), m_group(new QButtonGroup(this))
{
    setObjectName(QStringLiteral("toolButtons"));
    m_group->setExclusive(true);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->setSpacing(2);
    CanvasIcons icons;
    for (int column = 0; column < ColumnCount; ++column) {
        auto* button = new QToolButton(this);
        button->setObjectName(QString::fromLatin1(ToolNames[column]));
        button->setToolTip(QString::fromLatin1(ToolNames[column]));
        button->setIcon(
            QIcon(icons.pixmap(QString::fromLatin1(ToolImages[column]), QSize(32, 32))));
        button->setIconSize(QSize(32, 32));
        button->setCheckable(true);
        // A click on a tool must not move the keyboard focus to the button.
        button->setFocusPolicy(Qt::NoFocus);
        // The column is passed as the id, which selectedColumn and buttonAt depend on; ids
        // assigned by the group itself would be negative.
        m_group->addButton(button, column);
        layout->addWidget(button);
    }
    m_group->button(0)->setChecked(true);
    // Every click announces, also a second one on the same column.
    connect(m_group, &QButtonGroup::idClicked, this, [this] { Q_EMIT clicked(this); });
}

int ToolButtonMatrix::selectedColumn() const
{
    // The group answers -1 when no button is checked; that is read as column 0.
    return std::max(0, m_group->checkedId());
}

QWidget* ToolButtonMatrix::buttonAt(int column) const
{
    // A column outside 0 to 4 gives null.
    return m_group->button(column);
}

ToolPanelController& ToolPanelController::sharedToolPanelController()
{
    // Held by pointer and not destroyed at exit, so no widget is torn down after the application
    // object has gone.
    static ToolPanelController* shared = new ToolPanelController;
    return *shared;
}

ToolPanelController::ToolPanelController() = default;

ToolPanelController::~ToolPanelController()
{
    delete m_window.data();
}

QString ToolPanelController::frameDefaultsKey()
{
    return QStringLiteral("NSWindow Frame ToolPanel");
}

QWidget* ToolPanelController::window()
{
    if (m_window)
        return m_window;
    m_window =
        new QWidget(nullptr, Qt::Tool | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus);
    m_window->setObjectName(QStringLiteral("ToolPanel"));
    m_window->setWindowTitle(QStringLiteral("Tools"));
    m_window->setAttribute(Qt::WA_ShowWithoutActivating);
    m_window->setFocusPolicy(Qt::NoFocus);
    m_toolButtons = new ToolButtonMatrix(m_window);
    auto* layout = new QHBoxLayout(m_window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_toolButtons);
    connect(m_toolButtons, &ToolButtonMatrix::clicked, this,
            &ToolPanelController::selectToolAction);
    // Comes last because it works on m_window, and the restored frame has to replace the default
    // one.
    windowDidLoad();
    return m_window;
}

void ToolPanelController::windowDidLoad()
{
    const QString frame = UserDefaults::standardUserDefaults().stringForKey(frameDefaultsKey());
    // The frame is stored as base64 text. With nothing stored, the panel keeps its default place.
    if (!frame.isEmpty())
        m_window->restoreGeometry(QByteArray::fromBase64(frame.toLatin1()));
    // Installed after the frame is restored, so that restoring does not pass through the filter.
    m_window->installEventFilter(this);
    connect(qApp, &QGuiApplication::applicationStateChanged, this,
            [this](Qt::ApplicationState state) {
                if (!m_window)
                    return;
                // The flag records that the panel was hidden here. A panel the user had already
                // closed does not set it and so stays closed when the application becomes active
                // again.
                if (state != Qt::ApplicationActive && m_window->isVisible()) {
                    m_hiddenWhileInactive = true;
                    m_window->hide();
                } else if (state == Qt::ApplicationActive && m_hiddenWhileInactive) {
                    m_hiddenWhileInactive = false;
                    m_window->show();
                }
            });
}

void ToolPanelController::showWindow()
{
    QWidget* shown = window();
    shown->show();
    shown->raise();
}

ToolButtonMatrix* ToolPanelController::toolButtons()
{
    window();
    return m_toolButtons;
}

bool ToolPanelController::acceptsFirstResponder() const
{
    // This only reports the rule; the window flags and focus policies set in window() are what
    // keep the keyboard away.
    Console::log("ToolPanelController", "acceptsFirstResponder", QStringLiteral("NO"));
    return false;
}

void ToolPanelController::selectToolAction(ToolButtonMatrix* sender)
{
    // Sent as a plain QObject, from which a listener can read selectedColumn as a property without
    // knowing the class.
    NotificationCenter::defaultCenter().post(WKLSelectedToolDidChangeNotification,
                                             QVariant::fromValue<QObject*>(sender));
}

void ToolPanelController::rememberFrame() const
{
    // The saved geometry is binary, so it is turned into base64 to fit a string value. The panel
    // must exist when this is called.
    UserDefaults::standardUserDefaults().setObjectForKey(
        QString::fromLatin1(m_window->saveGeometry().toBase64()), frameDefaultsKey());
}

bool ToolPanelController::eventFilter(QObject* watched, QEvent* event)
{
    // Changes made before the panel is on screen are not the user's and are not saved. The event
    // itself is passed on.
    if (watched == m_window
        && (event->type() == QEvent::Move || event->type() == QEvent::Resize
            || event->type() == QEvent::Hide)
        && m_window->isVisible())
        rememberFrame();
    return QObject::eventFilter(watched, event);
}
