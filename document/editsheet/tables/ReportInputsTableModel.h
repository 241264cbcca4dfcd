#pragma once

#include <QPointer>

#include "document/MyDocument.h"
#include "document/editsheet/tables/EditSheetTableModel.h"

inline const QString ReportBasicCustomPboardType = QStringLiteral("ReportBasicCustomPboardType");

// The basic report's inputs (`WKLEditReportTypeBasicTableView`): the titles of the boxes
// connected into the REAL report box, not into the copy. A row dragged within the table
// reorders the real box's inputs at once (Cancel keeps the new order) and marks its
// document changed. Not editable.
class ReportInputsTableModel : public EditSheetTableModel
{
    Q_OBJECT
public:
    explicit ReportInputsTableModel(QObject* parent = nullptr);

    // The real box the copy stands for, held weakly; set with the copy.
    void setEditedBox(const BoxPtr& realBox);
    BoxPtr editedBox() const { return m_editedBox.lock(); }
    // The document a reorder marks changed (the sheet's creatorDoc); without one, the real
    // box's own document when it knows it.
    void setDocument(MyDocument* document) { m_document = document; }

    QStringList mimeTypes() const override;
    Qt::DropActions supportedDragActions() const override { return Qt::CopyAction; }
    Qt::DropActions supportedDropActions() const override { return Qt::CopyAction; }
    // Only exactly one row is dragged; its index travels as decimal text.
    QMimeData* mimeData(const QModelIndexList& indexes) const override;
    bool canDropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                         const QModelIndex& parent) const override;
    // Moves the dragged input to the drop row, counted after its removal (-1 or past the end
    // appends). A dragged index out of range changes nothing.
    bool dropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                      const QModelIndex& parent) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

protected:
    int listCount() const override;
    QVariant cellText(int row, const QString& column) const override;
    void setCellText(int, const QString&, const QString&) override { }
    bool cellsEditable() const override { return false; }

private:
    std::weak_ptr<BoxBaseObj> m_editedBox;
    QPointer<MyDocument> m_document;
};
