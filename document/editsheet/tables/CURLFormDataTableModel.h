#pragma once

#include "document/editsheet/tables/EditSheetTableModel.h"

// The CURL source's form fields (`WKLEditSourceTypeCURLFormDataTable`): rows of a field name
// and a value, in the columns "Args" and "Values".
class CURLFormDataTableModel : public EditSheetTableModel
{
    Q_OBJECT
public:
    explicit CURLFormDataTableModel(QObject* parent = nullptr);

protected:
    int listCount() const override;
    QVariant cellText(int row, const QString& column) const override;
    // Sets one part of an existing row; a row past the end changes nothing.
    void setCellText(int row, const QString& column, const QString& text) override;
};
