#pragma once

#include "engine/processors/workers/TextWorker.h"

// XPath: the values an XPath command picks out of a page.
class XPathWorker : public TextWorker
{
public:
    // Plain work on the page: the libraries' reports are captured, not written.
    bool runsAhead() const override { return true; }
    bool runsOnLatin1(const BoxProcessorObject&) const override { return true; }

protected:
    TextStepResult transformLatin1(BoxProcessorObject& box, QByteArray& text) const override;
    QVariant transform(BoxProcessorObject& box, const QString& text) const override;
    std::optional<QVariant> transformBytes(BoxProcessorObject& box,
                                           const QByteArray& bytes) const override;
};
