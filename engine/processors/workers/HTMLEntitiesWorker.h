#pragma once

#include "engine/processors/workers/TextWorker.h"

// HTML Entities: characters encoded as entities, or entities decoded.
class HTMLEntitiesWorker : public TextWorker
{
protected:
    QVariant transform(BoxProcessorObject& box, const QString& text) const override;
};
