#pragma once

#include "core/CoreExport.h"

#include <QString>
#include <QVariant>

// The old text property-list form that the platform's "%@" gives a decoded structure:
// dictionaries as "{\n    key = value;\n}" with keys in sorted order, lists as
// "(\n    a,\n    b\n)", nested levels indented four more blanks, a string in double quotes
// unless it is made of ASCII letters and digits alone (quotes, backslashes and control
// characters escaped), numbers bare, booleans as 1 and 0, nothing as "(null)".
// Callers search this text (a result's URL appears as: URL = "http://...";).
class QUILL_CORE_EXPORT PropertyListDescription
{
public:
    static QString describe(const QVariant& value);
    static QString quotedIfNeeded(const QString& text);

private:
    static void append(QString& out, const QVariant& value, int level);
};
