#pragma once

#include <QVariantList>

#include "document/editsheet/tables/EditSheetTableModel.h"

class BoxSourceObject;

// A one-column table of a source copy's list of texts; the tables differ in the list they
// show and in what a write to a row past the end does.
class SourceLinesTableModel : public EditSheetTableModel
{
    Q_OBJECT
public:
    using Getter = QVariantList (BoxSourceObject::*)() const;
    using Setter = void (BoxSourceObject::*)(const QVariantList&);
    enum class PastEnd { Appends, Ignored };

    SourceLinesTableModel(const QString& columnIdentifier, Getter getter, Setter setter,
                          PastEnd pastEnd, QObject* parent = nullptr);

protected:
    int listCount() const override;
    QVariant cellText(int row, const QString& column) const override;
    void setCellText(int row, const QString& column, const QString& text) override;

private:
    Getter m_getter;
    Setter m_setter;
    PastEnd m_pastEnd;
};
