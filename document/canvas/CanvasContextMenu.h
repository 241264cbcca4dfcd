#pragma once

#include <QPoint>
#include <QString>

#include <memory>

#include "engine/BoxBaseObj.h"

class QAction;
class QMenu;
class QObject;
class CanvasContext;

// The canvas's context menu, built afresh for each context click, the actions of its items,
// and the validation of the Edit items that act on the canvas.
class CanvasContextMenu
{
public:
    explicit CanvasContextMenu(CanvasContext& canvas) : m_view(canvas) { }

    // The menu of a context click at a widget point; the caller shows it. Hitting a box makes
    // it the current one (without selecting it).
    std::unique_ptr<QMenu> menuForEvent(QPoint widgetPoint);
    // The sender is a QAction whose data is its tag (1 to 8).
    void doHandleContextMenuAction(QObject* sender);
    // The sender is a QAction whose data is the other box of a connection to the current box.
    void doHandleContextMenuDeleteInAction(QObject* sender);
    void doHandleContextMenuDeleteOutAction(QObject* sender);

    // Whether an Edit item is enabled, by its key equivalent: "x" and "c" (Cut, Copy) while
    // a box is current, "v" (Paste) while the clipboard holds a copied box, any other always.
    bool validateKeyEquivalent(const QString& keyEquivalent) const;
    // The same for an action, whose key equivalent is the letter of its Ctrl shortcut.
    bool validateMenuItem(const QAction* item) const;

private:
    // The other box of a connection item, or none for a sender that is no such item.
    BoxPtr connectionItemBox(QObject* sender, const char* method) const;
    // An undoable edit of the document, as every other deletion is.
    void deleteConnection(const BoxPtr& from, const BoxPtr& to);

    CanvasContext& m_view;
};
