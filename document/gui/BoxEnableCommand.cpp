/*
 * Flips a box's enabled state as an undo step. The label is chosen once, from the state at
 * construction: an enabled box gives "Disable".
 */
#include "document/gui/BoxEnableCommand.h"

#include <QCoreApplication>

#include "document/MyDocument.h"

BoxEnableCommand::BoxEnableCommand(MyDocument* document, const BoxPtr& box)
    : QUndoCommand(box && box->isEnabled()
                       ? QCoreApplication::translate("DocumentEdits", "Disable")
                       : QCoreApplication::translate("DocumentEdits", "Enable")),
      m_document(document), m_box(box)
{
}

void BoxEnableCommand::toggle()
{
    const BoxPtr box = m_box.lock();
    // The box may be gone or removed from the document by now; an obsolete command is dropped by
    // the undo stack.
    if (!box || !m_document || !m_document->mySetOfBoxObjects().contains(box)) {
        setObsolete(true);
        return;
    }
    box->toggleIsEnabled();
    m_document->noteBoxChanged(box, BoxAspect::State);
    m_document->setModified(true);
}
