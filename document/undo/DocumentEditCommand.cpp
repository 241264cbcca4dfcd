/*
 * The step works on snapshots of the whole graph rather than on single changes. The constructor
 * given a change leaves running it to the first redo; the one given a state starts with the change
 * already made.
 */
#include "document/undo/DocumentEditCommand.h"

#include <utility>

#include "document/MyDocument.h"

DocumentEditCommand::DocumentEditCommand(MyDocument* document, const QString& name,
                                         std::function<void()> change)
    : QUndoCommand(name), m_document(document), m_change(std::move(change))
{
}

DocumentEditCommand::DocumentEditCommand(MyDocument* document, const QString& name,
                                         BoxGraphState before)
    : QUndoCommand(name), m_document(document), m_before(std::move(before))
{
}

void DocumentEditCommand::redo()
{
    if (!m_document) {
        setObsolete(true);
        return;
    }
    // The change itself runs once; from then on only snapshots are swapped.
    if (m_done) {
        m_document->restoreGraphState(m_after);
        return;
    }
    m_done = true;
    if (m_change) {
        m_before = m_document->graphState();
        // Emptying m_change releases whatever the function had captured once it has run.
        m_document->performEdit(std::exchange(m_change, {}));
    }
    m_after = m_document->graphState();
    if (m_after == m_before)
        setObsolete(true);
}

void DocumentEditCommand::undo()
{
    if (m_document)
        m_document->restoreGraphState(m_before);
}
