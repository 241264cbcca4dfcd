/*
 * Builds the menu for a context click and carries out what its items ask. Each item stores its
 * meaning in its QAction data, a tag for the general commands or the other box for a connection,
 * and the handlers read it back from the sender. They act on the view's current box, not on the
 * one clicked, so building the menu also makes the clicked box current. Enabling and the removal
 * of connections go through the document's undo stack.
 */
#include "document/canvas/CanvasContextMenu.h"

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QMenu>
#include <QPointer>
#include <QWidget>

#include <algorithm>

#include "document/MyDocument.h"
#include "document/canvas/CanvasContext.h"
#include "document/canvas/CanvasPasteboard.h"
#include "document/undo/BoxEnableCommand.h"
#include "document/undo/ConnectionDeleteCommand.h"
#include "document/undo/DocumentUndo.h"
#include "toolkit/foundation/CocoaFormat.h"
#include "toolkit/foundation/Console.h"
#include "toolkit/foundation/StringTable.h"

namespace {

QString localized(const char* key)
{
    return StringTable::localizedString(QString::fromLatin1(key));
}

// Used for console lines only. Both texts go into one arg call, so a "%2" inside a class or object
// name is not taken for a placeholder.
QString senderDescription(const QObject* sender)
{
    if (!sender)
        return QStringLiteral("(null)");
    return QStringLiteral("<%1: %2>")
        .arg(QString::fromLatin1(sender->metaObject()->className()), sender->objectName());
}

// Compares the box pointers, so another box with the same title does not count.
bool holds(const BoxList& boxes, const BoxPtr& box)
{
    return std::find(boxes.begin(), boxes.end(), box) != boxes.end();
}

} // namespace

std::unique_ptr<QMenu> CanvasContextMenu::menuForEvent(QPoint widgetPoint)
{
    QWidget* widget = m_view.canvasWidget();
    auto menu = std::make_unique<QMenu>(QStringLiteral("ContextMenu"), widget);
    menu->setObjectName(QStringLiteral("ContextMenu"));
    auto addItem = [this, widget](QMenu* to, const QString& title, int tag) {
        QAction* item = to->addAction(title);
        item->setData(tag);
        // The widget is the connection's context: once it is destroyed the lambda is no longer
        // called. The lambda also uses this object, which therefore has to live as long as the
        // widget can deliver the signal.
        QObject::connect(item, &QAction::triggered, widget,
                         [this, item] { doHandleContextMenuAction(item); });
    };
    // The click comes in widget coordinates, while the hit test works in the model's, where y
    // points up.
    const BoxPtr box = m_view.whichBoxWasClicked(m_view.toModel(QPointF(widgetPoint)));
    // A click beside the boxes offers only the commands that need no box, and leaves the current
    // box and the selection as they were.
    if (!box) {
        addItem(menu.get(), localized("ContextMenu-Run"), 6);
        addItem(menu.get(), localized("ContextMenu-Save"), 7);
        return menu;
    }
    addItem(menu.get(), cocoaFormat(localized("ContextMenu-Edit"), {box->title()}), 1);
    addItem(menu.get(), localized("ContextMenu-AddToPresets"), 2);
    addItem(menu.get(), localized("ContextMenu-Duplicate"), 3);
    addItem(menu.get(), localized("ContextMenu-Delete"), 4);
    addItem(menu.get(), localized(box->isEnabled() ? "ContextMenu-Disable" : "ContextMenu-Enable"),
            5);
    // Without connections no submenu follows, and a separator would end the menu with nothing
    // below it.
    if (!box->inConnections().isEmpty() || !box->outConnections().isEmpty())
        menu->addSeparator();
    // Adds one submenu per direction, or none when that side has no connections. An item keeps the
    // box itself rather than its title, so neighbours with equal titles stay distinct.
    auto addConnections = [this, widget, &menu](const BoxList& others, const char* key,
                                                bool incoming) {
        if (others.isEmpty())
            return;
        QMenu* sub = menu->addMenu(localized(key));
        for (const BoxPtr& other : others) {
            QAction* item = sub->addAction(other->title());
            item->setData(QVariant::fromValue(other));
            QObject::connect(item, &QAction::triggered, widget, [this, item, incoming] {
                if (incoming)
                    doHandleContextMenuDeleteInAction(item);
                else
                    doHandleContextMenuDeleteOutAction(item);
            });
        }
    };
    addConnections(box->inConnections(), "ContextMenu-DeleteInX", true);
    addConnections(box->outConnections(), "ContextMenu-DeleteOutX", false);
    // Has to happen before the menu is returned, because the handlers look up the current box when
    // an item is triggered. A box that is already current keeps its selection.
    if (box != m_view.currentlySelectedBoxObject()) {
        m_view.deselectAll();
        m_view.setCurrentlySelectedBoxObject(box);
    }
    return menu;
}

void CanvasContextMenu::doHandleContextMenuAction(QObject* sender)
{
    const auto* item = qobject_cast<const QAction*>(sender);
    if (!item) {
        Console::log("WickleView", "doHandleContextMenuAction",
                     QStringLiteral("UNKNOWN sender:") + senderDescription(sender));
        return;
    }
    const int tag = item->data().toInt();
    const QPointer<QWidget> self(m_view.canvasWidget());
    const BoxPtr current = m_view.currentlySelectedBoxObject();
    MyDocument* document = m_view.document();
    // Without a document every tag becomes 0 and ends in the default branch, so no command runs.
    // There a known tag such as 3 passes silently, while 9 is logged. With a document only an
    // unknown tag gets that far, including the 0 that toInt returns for data that is no number.
    switch (document ? tag : 0) {
    case 1:
        // The sheet opens on the selected boxes; a box made current by a context click is not
        // selected, and it is the one the user asked for.
        if (current && !current->selected())
            document->NEWraiseEditWindow(current);
        else
            document->doStartEditSheet();
        break;
    case 2: document->doHandleAddToPresetsRequest(); break;
    case 3: document->doHandleDuplicateRequest(); break;
    case 4: m_view.doHandleDeleteBoxRequest(); break;
    case 5:
        if (current)
            documentUndoStack(document)->push(new BoxEnableCommand(document, current));
        break;
    case 6: document->doProcess(); break;
    case 7: m_view.requestSave(); break;
    case 8: document->doHandleDescribeObject(current); break;
    default:
        if (document || tag < 1 || tag > 8)
            Console::log("WickleView", "doHandleContextMenuAction",
                         cocoaFormat(QStringLiteral("UNKNOWN MENU ITEM TAG:%d"), {tag}));
        break;
    }
    // A run started from the menu may have closed the window and the canvas with it.
    if (self)
        self->update();
}

// Shared first step of both connection handlers; `method` names the caller in the console line. A
// wrong sender is logged, whereas a box that has gone gives none without a message.
BoxPtr CanvasContextMenu::connectionItemBox(QObject* sender, const char* method) const
{
    const auto* item = qobject_cast<const QAction*>(sender);
    if (!item) {
        Console::log("WickleView", QLatin1StringView(method),
                     QStringLiteral("UNKNOWN sender:") + senderDescription(sender));
        return nullptr;
    }
    const BoxPtr other = item->data().value<BoxPtr>();
    const BoxPtr current = m_view.currentlySelectedBoxObject();
    // The menu may outlive a box deleted meanwhile.
    if (!other || !current || !holds(m_view.boxes(), other) || !holds(m_view.boxes(), current))
        return nullptr;
    return other;
}

void CanvasContextMenu::doHandleContextMenuDeleteOutAction(QObject* sender)
{
    const BoxPtr other = connectionItemBox(sender, "doHandleContextMenuDeleteOUTAction");
    // The run is asked about only once the item has proved valid, so an outdated item ends here
    // without raising the refusal.
    if (!other || m_view.refusedDuringRun(QStringLiteral("connection")))
        return;
    // The connection leaves the current box, which is therefore the first of the pair.
    deleteConnection(m_view.currentlySelectedBoxObject(), other);
}

void CanvasContextMenu::doHandleContextMenuDeleteInAction(QObject* sender)
{
    const BoxPtr other = connectionItemBox(sender, "doHandleContextMenuDeleteINAction");
    if (!other || m_view.refusedDuringRun(QStringLiteral("connection")))
        return;
    // The reverse of the outgoing case: the other box is where the connection starts.
    deleteConnection(other, m_view.currentlySelectedBoxObject());
}

void CanvasContextMenu::deleteConnection(const BoxPtr& from, const BoxPtr& to)
{
    MyDocument* document = m_view.document();
    documentUndoStack(document)->push(new ConnectionDeleteCommand(document, from, to));
    m_view.redraw();
}

bool CanvasContextMenu::validateKeyEquivalent(const QString& keyEquivalent) const
{
    if (keyEquivalent == QLatin1String("x") || keyEquivalent == QLatin1String("c"))
        return m_view.currentlySelectedBoxObject() != nullptr;
    // Looks at the clipboard at the moment of the call, so the answer holds only until its content
    // changes.
    if (keyEquivalent == QLatin1String("v"))
        return CanvasPasteboard::offersBox(QGuiApplication::clipboard()->mimeData());
    return true;
}

bool CanvasContextMenu::validateMenuItem(const QAction* item) const
{
    if (!item)
        return true;
    const QKeySequence shortcut = item->shortcut();
    // Only a single key press with Ctrl and no other modifier is looked at further. Ctrl+Shift+V,
    // a two-step shortcut or none at all leaves the item enabled. The count is tested first
    // because shortcut[0] needs an entry.
    if (shortcut.count() != 1 || shortcut[0].keyboardModifiers() != Qt::ControlModifier)
        return true;
    const Qt::Key key = shortcut[0].key();
    if (key < Qt::Key_A || key > Qt::Key_Z)
        return true;
    // Qt's letter keys are consecutive: for Ctrl+V the distance from Key_A is 21, and 'a' + 21 is
    // "v", the lower-case form validateKeyEquivalent compares with.
    return validateKeyEquivalent(QString(QChar(u'a' + (key - Qt::Key_A))));
}
