#pragma once

#include "document/editsheet/tables/EditSheetTableModel.h"

// The Expert URL source's request arguments (`WKLEditSourceTypeExpertURLArgsTableView`),
// each stored as one "arg=value" text, shown in the columns "Arg" and "Value".
class ExpertURLArgsTableModel : public EditSheetTableModel
{
    Q_OBJECT
public:
    explicit ExpertURLArgsTableModel(QObject* parent = nullptr);

    // A pair splits at its first "=", so a value holding "=" (Base64, a nested query) stays
    // whole; a text without "=" has neither part.
    static QString argOfPair(const QString& pair);
    static QString valueOfPair(const QString& pair);
    static QString pairOf(const QString& arg, const QString& value);

protected:
    int listCount() const override;
    QVariant cellText(int row, const QString& column) const override;
    // Rebuilds the pair with the edited part and the other part kept.
    void setCellText(int row, const QString& column, const QString& text) override;
};
