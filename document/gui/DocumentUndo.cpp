/*
 * Looks for an undo stack among the document's direct children and adds one if needed, so later
 * calls find the same stack.
 */
#include "document/gui/DocumentUndo.h"

#include "document/MyDocument.h"

#include <QUndoStack>

QUndoStack* documentUndoStack(MyDocument* document)
{
    if (!document)
        return nullptr;
    QUndoStack* stack = document->findChild<QUndoStack*>(QString(), Qt::FindDirectChildrenOnly);
    if (!stack)
        stack = new QUndoStack(document);
    return stack;
}
