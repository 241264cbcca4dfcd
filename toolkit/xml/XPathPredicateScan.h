#pragma once

#include <QByteArray>
#include <QStringView>

#include <optional>

// The lexical pieces of XPath the streamed paths are read with.
bool isXPathDigit(QChar c);
bool isXPathSpace(QChar c);
// An ASCII name at `at` (moved past it), or an empty one.
QByteArray xpathAsciiNameAt(QStringView text, qsizetype& at);

// When a predicate can be told: at the element's start when it reads only the element's
// attributes, name and position (false), at its close when it reads its subtree too (true);
// nothing when it looks outside (parents, siblings, the document, variables, last()) or is
// not plain XPath 1.0 this reader knows.
std::optional<bool> xpathPredicateAtClose(QStringView text);
