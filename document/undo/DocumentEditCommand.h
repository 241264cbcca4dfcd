#pragma once

#include <QPointer>
#include <QUndoCommand>

#include <functional>

#include "document/BoxGraphState.h"

class MyDocument;

// One edit of the document's graph (boxes added, moved, connected, arranged) as an undoable
// step. Its first redo makes the change and notes the graph before and after it; later redos
// put the graph after it back, undo the one before. A change that changed nothing leaves no
// step. The step keeps the boxes it put back alive.
class DocumentEditCommand : public QUndoCommand
{
public:
    DocumentEditCommand(MyDocument* document, const QString& name, std::function<void()> change);
    // A change the user made already, bit by bit (a drag): redo puts the graph after it back.
    DocumentEditCommand(MyDocument* document, const QString& name, BoxGraphState before);

    void redo() override;
    void undo() override;

private:
    QPointer<MyDocument> m_document;
    std::function<void()> m_change;
    BoxGraphState m_before;
    BoxGraphState m_after;
    bool m_done = false;
};
