#pragma once

#include "engine/BoxBaseObj.h"

#include <QObject>

#include <memory>
#include <vector>

class DocumentWindows;
class QAction;
class QMenu;

// The Object menu's commands on the current document, and its two submenus that list the
// connections of the selected box, an entry a connected box.
class ObjectMenu : public QObject
{
    Q_OBJECT
public:
    explicit ObjectMenu(DocumentWindows& documents, QObject* parent = nullptr);
    ~ObjectMenu() override;

    QMenu* deleteInMenu() const { return m_deleteInMenu.get(); }
    QMenu* deleteOutMenu() const { return m_deleteOutMenu.get(); }
    // The item's command (its tag says which) on the current document's selected box.
    void doHandleObjectMenu(QAction* sender);
    void doHandleObjectMenuDeleteInX(QAction* sender);
    void doHandleObjectMenuDeleteOutX(QAction* sender);
    // Whether an item with one of the menu's tags is enabled; retitles Disable and Enable
    // and refills the submenus.
    bool validate(QAction* item);

private:
    void rebuildConnectionMenu(QMenu* menu, const BoxList& boxes, bool incoming);
    void deleteConnectionOfEntry(QAction* entry, bool incoming);

    DocumentWindows& m_documents;
    std::unique_ptr<QMenu> m_deleteInMenu;
    std::unique_ptr<QMenu> m_deleteOutMenu;
    // The box each submenu entry stands for, by the entry's position.
    std::vector<std::weak_ptr<BoxBaseObj>> m_deleteInBoxes;
    std::vector<std::weak_ptr<BoxBaseObj>> m_deleteOutBoxes;
};
