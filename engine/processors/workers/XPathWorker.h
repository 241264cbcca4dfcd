#pragma once

#include "engine/processors/workers/TextWorker.h"

// XPath: the values an XPath command picks out of a page.
class XPathWorker : public TextWorker
{
protected:
    QVariant transform(BoxProcessorObject& box, const QString& text) const override;
    std::optional<QVariant> transformBytes(BoxProcessorObject& box,
                                           const QByteArray& bytes) const override;
};
