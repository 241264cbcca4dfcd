#pragma once

#include "core/CoreExport.h"

#include <QString>
#include <QVariant>

#include <plist/plist.h>

// Conversions between libplist nodes and values, shared by the two property-list
// directions. Both stop at a nesting depth no real property list reaches, so a crafted
// file cannot exhaust the stack.
class QUILL_CORE_EXPORT PropertyListNodes
{
public:
    static constexpr int MaximumDepth = 256;

    // Invalid on an unsupported node or too deep a nesting; error says why.
    static QVariant valueFromNode(plist_t node, QString& error, int depth = 0);
    // nullptr on a value of no property-list kind; error says why.
    static plist_t nodeFromValue(const QVariant& value, QString& error, int depth = 0);
    // The dictionary at the top of a property-list file, XML or binary, as a map; invalid when
    // the file is missing, larger than maximumBytes, or holds no dictionary.
    static QVariant dictionaryFromFile(const QString& path, qint64 maximumBytes);
};
