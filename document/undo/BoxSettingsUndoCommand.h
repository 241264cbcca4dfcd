#pragma once

#include <QPointer>
#include <QUndoCommand>
#include <QVariantMap>

#include <memory>

#include "engine/BoxBaseObj.h"

class MyDocument;

// The undo step of one OK on the edit sheet: pushing it applies the new settings to the box;
// undo applies the old ones and then leaves the stack, so there is never a redo. The box is
// held weakly: once it has gone from its document the step does nothing and is dropped.
class BoxSettingsUndoCommand : public QUndoCommand
{
public:
    BoxSettingsUndoCommand(MyDocument* document, const BoxPtr& box, const QVariantMap& oldSettings,
                           const QVariantMap& newSettings, const QString& actionName);

    void redo() override;
    void undo() override;

private:
    void apply(const QVariantMap& settings);

    QPointer<MyDocument> m_document;
    std::weak_ptr<BoxBaseObj> m_box;
    QVariantMap m_oldSettings;
    QVariantMap m_newSettings;
};
