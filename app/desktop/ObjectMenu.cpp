/*
 * Runs the Object menu against whichever document is current at the moment of the call. Validation
 * sets an item's state and refills the two connection submenus from the selected box, noting for
 * each entry a weak pointer to the box it stands for. A chosen command goes by its tag to the
 * document, its undo stack or its canvas. A chosen submenu entry goes back through its stored
 * position to the box, and the canvas then deletes the connection. The position only fits the list
 * built together with that entry, so a submenu and its list are refilled as a pair.
 */
#include "app/desktop/ObjectMenu.h"

#include "app/desktop/DocumentWindows.h"
#include "app/desktop/MenuTags.h"
#include "document/MyDocument.h"
#include "document/canvas/WickleView.h"
#include "document/undo/BoxEnableCommand.h"
#include "document/undo/DocumentUndo.h"
#include "toolkit/foundation/CocoaFormat.h"
#include "toolkit/foundation/Console.h"

#include <QAction>
#include <QHash>
#include <QMenu>
#include <QUndoStack>

ObjectMenu::ObjectMenu(DocumentWindows& documents, QObject* parent)
    : QObject(parent), m_documents(documents), m_deleteInMenu(std::make_unique<QMenu>()),
      m_deleteOutMenu(std::make_unique<QMenu>())
{
}

// Defined here, where QMenu is a complete type, because the unique_ptr members must be able to
// delete it.
ObjectMenu::~ObjectMenu() = default;

bool ObjectMenu::validate(QAction* item)
{
    using namespace MenuTag;
    const int tag = MenuTag::of(item);
    MyDocument* document = m_documents.currentDocument();
    const BoxPtr box = document ? document->curBoxObj() : nullptr;
    bool enabled = true;
    // Without a box, the tags numbered up to AddResults stay enabled, as they need no selection,
    // so the order of the tag numbers matters here. With a box, a tag not named below keeps the
    // initial true.
    if (!document)
        enabled = false;
    else if (!box)
        enabled = tag <= AddResults || tag == ConnectionEntry;
    else if (tag == ToggleEnabled)
        item->setText(box->isEnabled() ? tr("Disable") : tr("Enable"));
    else if (tag == DeleteIncoming || tag == DeleteOutgoing) {
        // The submenus are filled during validation, so their entries are as fresh as the last
        // validate call for their parent item.
        const BoxList connected =
            tag == DeleteIncoming ? box->inConnections() : box->outConnections();
        rebuildConnectionMenu(tag == DeleteIncoming ? m_deleteInMenu.get() : m_deleteOutMenu.get(),
                              connected, tag == DeleteIncoming);
        enabled = !connected.isEmpty();
    }
    // With no document or no selected box the submenu is emptied as well, so entries of an earlier
    // selection do not linger.
    if (!box && (tag == DeleteIncoming || tag == DeleteOutgoing))
        rebuildConnectionMenu(tag == DeleteIncoming ? m_deleteInMenu.get() : m_deleteOutMenu.get(),
                              {}, tag == DeleteIncoming);
    return enabled;
}

// Clears the menu and its list together, then adds one entry and one weak pointer for each box.
// Weak pointers keep the menu from holding a deleted box alive.
void ObjectMenu::rebuildConnectionMenu(QMenu* menu, const BoxList& boxes, bool incoming)
{
    menu->clear();
    std::vector<std::weak_ptr<BoxBaseObj>>& entries = incoming ? m_deleteInBoxes : m_deleteOutBoxes;
    entries.clear();
    for (const BoxPtr& box : boxes) {
        QAction* entry = menu->addAction(box->title());
        entry->setData(int(MenuTag::ConnectionEntry));
        // Read before the push_back, so the size is the position the box is about to take: the
        // first entry gets 0, the second 1.
        entry->setProperty("representedIndex", int(entries.size()));
        entries.push_back(box);
        connect(entry, &QAction::triggered, this, [this, entry, incoming] {
            if (incoming)
                doHandleObjectMenuDeleteInX(entry);
            else
                doHandleObjectMenuDeleteOutX(entry);
        });
    }
}

void ObjectMenu::doHandleObjectMenu(QAction* sender)
{
    using namespace MenuTag;
    const int tag = MenuTag::of(sender);
    MyDocument* document = m_documents.currentDocument();
    if (!document)
        return;
    const BoxPtr box = document->curBoxObj();
    // The kind numbers of the tool palette's columns.
    static const QHash<int, int> kinds = {
        {AddSource, 0}, {AddProcessor, 1}, {AddReport, 4}, {AddExport, 3}, {AddResults, 2}};
    // The add commands need no selected box and are finished here; the switch below handles the
    // other tags.
    if (kinds.contains(tag)) {
        document->doAddBox(kinds.value(tag));
        return;
    }
    switch (tag) {
    case EditBox: document->doStartEditSheet(); return;
    case AddToPresets: document->doHandleAddToPresetsRequest(); return;
    case Duplicate: document->doHandleDuplicateRequest(); return;
    case DeleteBox:
        // The canvas asks first and refuses while the document runs.
        if (auto* canvas = dynamic_cast<WickleView*>(document->canvas()))
            canvas->doHandleDeleteBoxRequest();
        return;
    case ToggleEnabled:
        // Pushing runs the command at once and gives the undo stack ownership of it. Without a
        // selected box nothing is pushed.
        if (box)
            documentUndoStack(document)->push(new BoxEnableCommand(document, box));
        Console::log("AppController", "doHandleObjectMenu", QStringLiteral("Toggle Enabled Menu"));
        return;
    // These two tags belong to the submenus' parent items. Deleting is done by the entries inside,
    // which have their own handlers.
    case DeleteIncoming:
    case DeleteOutgoing:
        Console::log("AppController", "doHandleObjectMenu", Console::Debug,
                     cocoaFormat(QStringLiteral("UNHANDLED CONNECTIONS MENUS:title:%@ tag:%d"),
                                 {sender->text(), tag}));
        return;
    default:
        Console::log("AppController", "doHandleObjectMenu",
                     cocoaFormat(QStringLiteral("sender:%@"),
                                 {sender ? sender->text() : QStringLiteral("(null)")}));
    }
}

void ObjectMenu::doHandleObjectMenuDeleteInX(QAction* sender)
{
    deleteConnectionOfEntry(sender, true);
}

void ObjectMenu::doHandleObjectMenuDeleteOutX(QAction* sender)
{
    deleteConnectionOfEntry(sender, false);
}

void ObjectMenu::deleteConnectionOfEntry(QAction* entry, bool incoming)
{
    MyDocument* document = m_documents.currentDocument();
    auto* canvas = document ? dynamic_cast<WickleView*>(document->canvas()) : nullptr;
    const std::vector<std::weak_ptr<BoxBaseObj>>& entries =
        incoming ? m_deleteInBoxes : m_deleteOutBoxes;
    const int index = entry ? entry->property("representedIndex").toInt() : -1;
    // A null entry has index -1 and stops here. A canvas implies a document, so document needs no
    // further check below.
    if (!canvas || index < 0 || index >= int(entries.size()))
        return;
    // The box may have gone since the submenu was filled; lock then gives null and nothing is
    // deleted.
    const BoxPtr other = entries.at(index).lock();
    if (!other)
        return;
    // The canvas takes the other box of the connection as its item's data; the entry's own
    // data stays its tag. The canvas refuses while the document runs.
    QAction item(entry->text());
    item.setData(QVariant::fromValue(other));
    if (incoming)
        canvas->doHandleContextMenuDeleteInAction(&item);
    else
        canvas->doHandleContextMenuDeleteOutAction(&item);
    // The deletion is an undo step, which marks the document.
    document->updateUI();
}
