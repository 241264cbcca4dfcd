#pragma once

#include "document/editsheet/tables/EditSheetTableModel.h"

// The UNIX Command processor's arguments (`WKLEditUNIXCommandArgsTable`), one column.
class ProcessorArgsTableModel : public EditSheetTableModel
{
    Q_OBJECT
public:
    explicit ProcessorArgsTableModel(QObject* parent = nullptr);

protected:
    int listCount() const override;
    QVariant cellText(int row, const QString& column) const override;
    // A row past the end changes nothing and is logged.
    void setCellText(int row, const QString& column, const QString& text) override;
};
