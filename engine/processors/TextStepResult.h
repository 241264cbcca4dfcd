#pragma once

#include <QByteArray>
#include <QVariant>

#include <optional>

// What a text worker's step makes of one text: a value as the step's transform answers it
// (invalid when it gives nothing), or one text held as the Latin-1 bytes that spell it, which
// the data object made from it keeps as they are (BoxDataObj::setLatin1TextPayload).
struct TextStepResult
{
    QVariant value;
    std::optional<QByteArray> latin1;

    bool isValid() const { return latin1.has_value() || value.isValid(); }
};
