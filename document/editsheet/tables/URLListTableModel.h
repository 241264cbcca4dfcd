#pragma once

#include "document/editsheet/tables/EditSheetTableModel.h"

class BoxSourceObject;

// The URL List source's URLs (`WKLEditSourceTypeURLListTableView`), column "URLs". Accepts
// drops of URLs and of plain text naming a URL.
class URLListTableModel : public EditSheetTableModel
{
    Q_OBJECT
public:
    explicit URLListTableModel(QObject* parent = nullptr);

    QStringList mimeTypes() const override;
    Qt::DropActions supportedDropActions() const override { return Qt::CopyAction; }
    // Drops land anywhere on the table; the URL is appended wherever it lands.
    Qt::ItemFlags flags(const QModelIndex& index) const override
    {
        return EditSheetTableModel::flags(index) | Qt::ItemIsDropEnabled;
    }
    bool canDropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                         const QModelIndex& parent) const override;
    // Appends the dropped URL; false when nothing was added.
    bool dropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                      const QModelIndex& parent) override;

protected:
    int listCount() const override;
    QVariant cellText(int row, const QString& column) const override;
    void setCellText(int row, const QString& column, const QString& text) override;

private:
    void appendURL(BoxSourceObject& source, const QString& text);
};
