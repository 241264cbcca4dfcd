#include "document/editsheet/BoxSettingsUndoCommand.h"

#include "document/MyDocument.h"

BoxSettingsUndoCommand::BoxSettingsUndoCommand(MyDocument* document, const BoxPtr& box,
                                               const QVariantMap& oldSettings,
                                               const QString& actionName)
    : QUndoCommand(actionName), m_document(document), m_box(box), m_oldSettings(oldSettings)
{
}

void BoxSettingsUndoCommand::redo()
{
    // Pushed after OK applied the new settings; undo makes the step obsolete, so this never
    // runs a second time.
}

void BoxSettingsUndoCommand::undo()
{
    const BoxPtr box = m_box.lock();
    if (box && m_document && m_document->mySetOfBoxObjects().contains(box)) {
        m_document->applySettingsToBox(box, m_oldSettings);
        // The document now differs from a file saved after the OK.
        m_document->setModified(true);
    }
    // The stack deletes an obsolete step once its undo returns.
    setObsolete(true);
}
