#pragma once

#include "engine/processors/workers/TextWorker.h"

// XSLT: a stylesheet applied to every page. Not the text family's walk: only the text of a
// data object is transformed, and one that gives nothing stays as an empty data object.
class XSLTWorker : public TextWorker
{
public:
    QVariantList process(BoxProcessorObject& box, const QVariantList& input) const override;
    // Plain work on the page: the libraries' reports are captured, not written.
    bool runsAhead() const override { return true; }
    bool runsOnLatin1(const BoxProcessorObject&) const override { return true; }

protected:
    TextStepResult transformLatin1(BoxProcessorObject& box, QByteArray& text) const override;
    // The result text, or invalid when the stylesheet gives nothing.
    QVariant transform(BoxProcessorObject& box, const QString& text) const override;
};
