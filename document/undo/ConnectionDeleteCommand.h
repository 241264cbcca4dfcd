#pragma once

#include <QPointer>
#include <QUndoCommand>

#include <memory>

#include "engine/BoxBaseObj.h"

class MyDocument;

// Deleting one connection as an undoable edit: pushing it deletes the connection and marks
// the document edited; undo puts it back where it was in both boxes' lists. The boxes are
// held weakly: once one has gone from the document the step does nothing.
class ConnectionDeleteCommand : public QUndoCommand
{
public:
    ConnectionDeleteCommand(MyDocument* document, const BoxPtr& from, const BoxPtr& to);

    void redo() override;
    void undo() override;

private:
    QPointer<MyDocument> m_document;
    std::weak_ptr<BoxBaseObj> m_from;
    std::weak_ptr<BoxBaseObj> m_to;
    int m_outIndex = -1;
    int m_inIndex = -1;
};
