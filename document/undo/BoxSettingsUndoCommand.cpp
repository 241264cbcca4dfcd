/*
 * Both directions hand a whole settings map to one helper, which applies it through the document
 * inside performEdit. The maps are fixed at construction; nothing is read back from the box.
 */
#include "document/undo/BoxSettingsUndoCommand.h"

#include "document/MyDocument.h"

BoxSettingsUndoCommand::BoxSettingsUndoCommand(MyDocument* document, const BoxPtr& box,
                                               const QVariantMap& oldSettings,
                                               const QVariantMap& newSettings,
                                               const QString& actionName)
    : QUndoCommand(actionName), m_document(document), m_box(box), m_oldSettings(oldSettings),
      m_newSettings(newSettings)
{
}

void BoxSettingsUndoCommand::redo()
{
    apply(m_newSettings);
}

void BoxSettingsUndoCommand::undo()
{
    apply(m_oldSettings);
    // The stack deletes an obsolete step once its undo returns: there is never a redo.
    setObsolete(true);
}

// The box must be alive and still in the document's array: a deleted box can live on in its delete
// step, and is not changed there.
void BoxSettingsUndoCommand::apply(const QVariantMap& settings)
{
    const BoxPtr box = m_box.lock();
    if (box && m_document && m_document->mySetOfBoxObjects().contains(box))
        m_document->performEdit([&] { m_document->applySettingsToBox(box, settings); });
    else
        setObsolete(true);
}
