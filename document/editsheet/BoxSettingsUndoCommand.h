#pragma once

#include <QPointer>
#include <QUndoCommand>
#include <QVariantMap>

#include <memory>

#include "engine/BoxBaseObj.h"

class MyDocument;

// The undo step of one OK on the edit sheet. The new settings are already applied when it is
// pushed, so its first redo does nothing; undo applies the old settings and then leaves the
// stack, so there is never a redo. The box is held weakly: once it has gone from its document
// the step does nothing and is dropped.
class BoxSettingsUndoCommand : public QUndoCommand
{
public:
    BoxSettingsUndoCommand(MyDocument* document, const BoxPtr& box, const QVariantMap& oldSettings,
                           const QString& actionName);

    void redo() override;
    void undo() override;

private:
    QPointer<MyDocument> m_document;
    std::weak_ptr<BoxBaseObj> m_box;
    QVariantMap m_oldSettings;
};
