#pragma once

#include <QString>
#include <QVariantList>

#include "engine/processors/workers/ProcessorWorker.h"

// Fix Links: relative links of a page made absolute, against the page or its host.
class FixLinksWorker : public ProcessorWorker
{
public:
    QVariantList process(BoxProcessorObject& box, const QVariantList& input) const override;

private:
    // A null QString when the text is missing or empty. Links of the page itself (a
    // fragment or a query alone) resolve against `pageURL`, the URL the text came from.
    static QString fixLinksInText(const BoxProcessorObject& box, const QString& text,
                                  const QString& baseURL, const QString& pageURL);
};
