#pragma once

#include <QUndoStack>

class MyDocument;

// The document's undo steps, one per edit. The desktop side keeps them, made on first use as
// a child of the document, so that the document model needs no graphics library. Once made,
// the document records each of its edits there, and the stack keeps the document's edited
// mark: clean where the document was saved, edited anywhere else. Null only for a null
// document.
QUndoStack* documentUndoStack(MyDocument* document);
