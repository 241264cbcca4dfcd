/*
 * Serves a one-column table from whichever list of the source box the two member function pointers
 * name. Each call reads the list again through the getter, and a write passes the changed list to
 * the setter.
 */
#include "document/editsheet/tables/SourceLinesTableModel.h"

#include "engine/sources/BoxSourceObject.h"

SourceLinesTableModel::SourceLinesTableModel(const QString& columnIdentifier, Getter getter,
                                             Setter setter, PastEnd pastEnd, QObject* parent)
    : EditSheetTableModel({columnIdentifier}, parent), m_getter(getter), m_setter(setter),
      m_pastEnd(pastEnd)
{
}

int SourceLinesTableModel::listCount() const
{
    const auto box = copyAs<BoxSourceObject>();
    return box ? int(((*box).*m_getter)().size()) : 0;
}

QVariant SourceLinesTableModel::cellText(int row, const QString&) const
{
    const auto box = copyAs<BoxSourceObject>();
    // value() answers an invalid variant for a row past the end, where at() would require a valid
    // index.
    return box ? ((*box).*m_getter)().value(row) : QVariant();
}

void SourceLinesTableModel::setCellText(int row, const QString&, const QString& text)
{
    const auto box = copyAs<BoxSourceObject>();
    if (!box)
        return;
    // An appended text lands at the end, not at the asked row: with 2 lines, a write to row 5
    // becomes row 2.
    QVariantList lines = ((*box).*m_getter)();
    if (row < lines.size())
        lines[row] = text;
    else if (m_pastEnd == PastEnd::Appends)
        lines.append(text);
    else
        return;
    ((*box).*m_setter)(lines);
}
