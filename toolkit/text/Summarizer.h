#pragma once

#include <QString>

// A small deterministic extractive summariser: sentences ranked by the frequency of their
// words in the whole text, with a bonus for the opening sentences, and the best ones given
// back in text order.
class Summarizer
{
public:
    // Null when the text holds no sentence or the count is not positive.
    static QString summarize(const QString& text, int sentences);
};
