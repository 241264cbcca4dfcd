#pragma once

#include <QPointer>
#include <QUndoCommand>

#include <memory>

#include "engine/BoxBaseObj.h"

class MyDocument;

// Enabling or disabling a box as an undoable edit: pushing it toggles the box and marks the
// document edited; undo toggles it back. The box is held weakly.
class BoxEnableCommand : public QUndoCommand
{
public:
    BoxEnableCommand(MyDocument* document, const BoxPtr& box);

    void redo() override { toggle(); }
    void undo() override { toggle(); }

private:
    void toggle();

    QPointer<MyDocument> m_document;
    std::weak_ptr<BoxBaseObj> m_box;
};
