#pragma once

#include <QUndoStack>

class MyDocument;

// The document's undo steps (the edit sheet's OK records one per applied edit). The desktop
// side keeps them, made on first use as a child of the document, so that the document
// model needs no graphics library. Null only for a null document.
QUndoStack* documentUndoStack(MyDocument* document);
