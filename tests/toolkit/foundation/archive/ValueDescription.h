#pragma once

#include <QString>
#include <QVariant>

// A compact text of a decoded value that names each number's type, so a test table can say
// exactly what must come back: s"a" string, q1 64-bit, i1 int, c1 bool, f/d reals,
// x'0102' data, [..] list, {k:..} dictionary, null, date(..), url(..), styled(..).
QString describeValue(const QVariant& value);
