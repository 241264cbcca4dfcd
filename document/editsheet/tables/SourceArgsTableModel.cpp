/*
 * Hands the shared one-column line table the accessors of the command's argument list, with writes
 * past its end appending.
 */
#include "document/editsheet/tables/SourceArgsTableModel.h"

#include "engine/sources/BoxSourceObject.h"

SourceArgsTableModel::SourceArgsTableModel(QObject* parent)
    : SourceLinesTableModel(QStringLiteral("Args"), &BoxSourceObject::srcUNIXCommandArgs,
                            &BoxSourceObject::setSrcUNIXCommandArgs, PastEnd::Appends, parent)
{
}
