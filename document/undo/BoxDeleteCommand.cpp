/*
 * Redo notes where the box stands, in the document's array and in each neighbour's list, before
 * deleting it, because undo rebuilds the box's place from these notes. They are taken afresh at
 * each redo, and both directions make their change inside the document's performEdit.
 */
#include "document/undo/BoxDeleteCommand.h"

#include <QCoreApplication>

#include "document/MyDocument.h"

BoxDeleteCommand::BoxDeleteCommand(MyDocument* document, const BoxPtr& box)
    : QUndoCommand(QCoreApplication::translate("DocumentEdits", "Delete")), m_document(document),
      m_box(box)
{
}

void BoxDeleteCommand::redo()
{
    // A null document or a box the document does not hold gives -1, and the step is dropped.
    m_index = m_document ? int(m_document->mySetOfBoxObjects().indexOf(m_box)) : -1;
    if (!m_box || m_index < 0) {
        setObsolete(true);
        return;
    }
    m_ins.clear();
    m_outs.clear();
    const BoxList ins = m_box->inConnections();
    // If the box is second in the out list of its first input, the link is noted as otherIndex 1,
    // ownIndex 0.
    for (int i = 0; i < ins.size(); ++i)
        m_ins.append({ins.at(i), int(ins.at(i)->outConnections().indexOf(m_box)), i});
    const BoxList outs = m_box->outConnections();
    for (int i = 0; i < outs.size(); ++i)
        m_outs.append({outs.at(i), int(outs.at(i)->inConnections().indexOf(m_box)), i});
    m_document->performEdit([this] { m_document->deleteBox(m_box); });
}

void BoxDeleteCommand::undo()
{
    // A box already back in the array must not be inserted twice.
    if (!m_document || m_document->mySetOfBoxObjects().contains(m_box))
        return;
    m_document->performEdit([this] {
        // Back as it was, but not selected: the canvas's current box has moved on.
        m_box->setSelected(false);
        m_box->setMyDocument(m_document);
        m_document->insertBoxAt(m_box, m_index);
        // For an input the neighbour is the source, so its index comes first; for an output below
        // the order turns round.
        for (const Link& link : std::as_const(m_ins))
            if (const BoxPtr other = link.other.lock())
                m_document->connectBoxesAt(other, m_box, link.otherIndex, link.ownIndex);
        for (const Link& link : std::as_const(m_outs))
            if (const BoxPtr other = link.other.lock())
                m_document->connectBoxesAt(m_box, other, link.ownIndex, link.otherIndex);
        m_document->updateUI();
    });
}
