/*
 * Redo looks up the connection's position in both boxes' lists, then disconnects; undo reconnects
 * at those two positions. The lookup has to come before the disconnect, after which neither list
 * holds the entry.
 */
#include "document/undo/ConnectionDeleteCommand.h"

#include <QCoreApplication>

#include "document/MyDocument.h"

ConnectionDeleteCommand::ConnectionDeleteCommand(MyDocument* document, const BoxPtr& from,
                                                 const BoxPtr& to)
    : QUndoCommand(QCoreApplication::translate("DocumentEdits", "Delete Connection")),
      m_document(document), m_from(from), m_to(to)
{
}

void ConnectionDeleteCommand::redo()
{
    const BoxPtr from = m_from.lock();
    const BoxPtr to = m_to.lock();
    // A box that is gone gives -1. If the target is third among the source's outputs and the
    // source is the target's first input, the pair is 2 and 0.
    m_outIndex = from && to ? int(from->outConnections().indexOf(to)) : -1;
    m_inIndex = from && to ? int(to->inConnections().indexOf(from)) : -1;
    const bool held = m_document && m_document->mySetOfBoxObjects().contains(from)
        && m_document->mySetOfBoxObjects().contains(to);
    // A connection gone meanwhile (a stale menu) leaves no step behind.
    if (!held || m_outIndex < 0) {
        setObsolete(true);
        return;
    }
    m_document->performEdit([this, &from, &to] { m_document->disconnectBoxes(from, to); });
}

void ConnectionDeleteCommand::undo()
{
    // Undo needs both boxes alive, as the step itself does not keep them so.
    const BoxPtr from = m_from.lock();
    const BoxPtr to = m_to.lock();
    if (!m_document || !from || !to)
        return;
    m_document->performEdit(
        [this, &from, &to] { m_document->connectBoxesAt(from, to, m_outIndex, m_inIndex); });
}
