#include "document/undo/DocumentUndo.h"

#include "document/MyDocument.h"
#include "document/undo/DocumentEditCommand.h"

#include <QPointer>
#include <QUndoStack>

namespace {

void followEdits(MyDocument* document, QUndoStack* stack)
{
    const QPointer<QUndoStack> steps(stack);
    document->setEditRecorder(
        [document, steps](const QString& name, const std::function<void()>& change) {
            if (steps)
                steps->push(new DocumentEditCommand(document, name, change));
        });
    if (!document->isModified())
        stack->setClean();
    else
        stack->resetClean();
    // Each step done or undone leaves the document edited unless it is back where it was
    // saved.
    QObject::connect(stack, &QUndoStack::indexChanged, document, [document, stack] {
        document->performEdit([document, stack] { document->setModified(!stack->isClean()); });
    });
    QObject::connect(document, &MyDocument::modifiedChanged, stack, [stack](bool edited) {
        if (!edited)
            stack->setClean();
    });
    // Changed past the steps: no step leads back to the saved document any more.
    QObject::connect(document, &MyDocument::markedPastEdits, stack, &QUndoStack::resetClean);
}

} // namespace

QUndoStack* documentUndoStack(MyDocument* document)
{
    if (!document)
        return nullptr;
    QUndoStack* stack = document->findChild<QUndoStack*>(QString(), Qt::FindDirectChildrenOnly);
    if (!stack) {
        stack = new QUndoStack(document);
        followEdits(document, stack);
    }
    return stack;
}
