#pragma once

#include <QList>
#include <QPointer>
#include <QUndoCommand>

#include <memory>

#include "engine/BoxBaseObj.h"

class MyDocument;

// Deleting a box as an undoable edit: pushing it deletes the box through the document (which
// marks it edited and logs); undo puts the box back at its place in the array with its
// connections at their places. The step keeps the deleted box alive; its neighbours are held
// weakly, and one that has gone meanwhile is not connected again.
class BoxDeleteCommand : public QUndoCommand
{
public:
    BoxDeleteCommand(MyDocument* document, const BoxPtr& box);

    void redo() override;
    void undo() override;

private:
    struct Link
    {
        std::weak_ptr<BoxBaseObj> other;
        int otherIndex; // of the box in the other's list
        int ownIndex; // of the other in the box's list
    };

    QPointer<MyDocument> m_document;
    BoxPtr m_box;
    int m_index = -1;
    QList<Link> m_ins;
    QList<Link> m_outs;
};
