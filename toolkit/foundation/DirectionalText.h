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

// The C0 controls other than tab, and the C1 controls: in text from outside a CR or LF would
// start a line that reads as one of the program's own, and ESC (or its one-character form,
// CSI U+009B) would drive the terminal showing it.
QUILL_CORE_EXPORT bool isLineControl(QChar c);
// The text with direction and line controls alike written as their escapes ("\u000A").
QUILL_CORE_EXPORT QString escapeControlsInLine(const QString& text);
} // namespace DirectionalText
