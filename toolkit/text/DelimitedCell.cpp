/*
 * Quotes a cell unconditionally, doubling inner quotes before wrapping: a"b becomes "a""b".
 */
#include "toolkit/text/DelimitedCell.h"

QString DelimitedCell::quoted(const QString& cell)
{
    QString text = cell;
    text.replace(u'"', QStringLiteral("\"\""));
    return u'"' + text + u'"';
}
