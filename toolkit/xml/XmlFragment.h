#pragma once

#include "core/CoreExport.h"

#include <QString>

// Texts judged as pieces of an XML document: what may stand between an element's tags, and
// what may stand as the items of an RSS 2.0 channel.
namespace XmlFragment {

// A character XML 1.0 allows in a document.
QUILL_CORE_EXPORT bool isXmlCharacter(char32_t c);

// The text is well-formed XML element content: character data, references to the five
// predefined entities or to characters, elements, comments, CDATA sections and processing
// instructions, every character one XML 1.0 allows.
QUILL_CORE_EXPORT bool isWellFormedContent(const QString& text);

// The text is ready RSS item markup: well-formed content holding one or more <item>
// elements, each with a <title> or a <description>, and only blanks beside them.
QUILL_CORE_EXPORT bool isItemMarkup(const QString& text);

} // namespace XmlFragment
