/*
 * Redo and undo are the same toggle, so the step stores no state of its own.
 */
#include "document/undo/BoxEnableCommand.h"

#include <QCoreApplication>

#include "document/MyDocument.h"

// The name is taken before the first toggle: an enabled box gives "Disable", a disabled or null
// one "Enable".
BoxEnableCommand::BoxEnableCommand(MyDocument* document, const BoxPtr& box)
    : QUndoCommand(box && box->isEnabled()
                       ? QCoreApplication::translate("DocumentEdits", "Disable")
                       : QCoreApplication::translate("DocumentEdits", "Enable")),
      m_document(document), m_box(box)
{
}

void BoxEnableCommand::toggle()
{
    // Locked for the whole edit, so the box outlives the change.
    const BoxPtr box = m_box.lock();
    if (!box || !m_document || !m_document->mySetOfBoxObjects().contains(box)) {
        setObsolete(true);
        return;
    }
    m_document->performEdit([this, &box] {
        box->toggleIsEnabled();
        m_document->noteBoxChanged(box, BoxAspect::State);
    });
}
