#pragma once

#include "document/editsheet/tables/SourceLinesTableModel.h"

// The CURL source's header lines (`WKLEditSourceTypeCURLHeaderLinesTable`); a write to a row
// past the end changes nothing.
class CURLHeaderLinesTableModel : public SourceLinesTableModel
{
    Q_OBJECT
public:
    explicit CURLHeaderLinesTableModel(QObject* parent = nullptr);
};
