#pragma once

#include "core/CoreExport.h"

#include <QString>

// The characters that change the direction of the text after them: marks, embeddings,
// overrides and isolates (and their ends). Text from outside holding one can reverse or
// reorder the rest of the line it is shown in.
namespace DirectionalText {
QUILL_CORE_EXPORT bool isControl(QChar c);
// The text with each such character written as its escape ("\u202E"), so a line shows where
// one was and keeps its order.
QUILL_CORE_EXPORT QString escapeControls(const QString& text);
} // namespace DirectionalText
