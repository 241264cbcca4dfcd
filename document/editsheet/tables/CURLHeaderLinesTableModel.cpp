/*
 * Hands the shared one-column line table the accessors of the header-line list, with writes past
 * its end ignored.
 */
#include "document/editsheet/tables/CURLHeaderLinesTableModel.h"

#include "engine/sources/BoxSourceObject.h"

CURLHeaderLinesTableModel::CURLHeaderLinesTableModel(QObject* parent)
    : SourceLinesTableModel(QStringLiteral("Lines"), &BoxSourceObject::sourceCURLHeaderLines,
                            &BoxSourceObject::setSourceCURLHeaderLines, PastEnd::Ignored, parent)
{
}
