#pragma once

#include "document/editsheet/tables/SourceLinesTableModel.h"

// The UNIX Command source's arguments (`WKLEditSourceTypeUNIXCommandArgsTableView`); a write
// to a row at or past the end appends the text.
class SourceArgsTableModel : public SourceLinesTableModel
{
    Q_OBJECT
public:
    explicit SourceArgsTableModel(QObject* parent = nullptr);
};
