#pragma once

#include <QPointer>
#include <QString>
#include <QTreeView>
#include <QVariant>

#include <memory>
#include <vector>

#include "document/editsheet/KindPanel.h"
#include "engine/results/BoxResultObject.h"

class BoxDataObj;
class EditSheet;
class QPushButton;
class QWidget;
class ResultsOutlineModel;
class ResultsWindowController;

// The results box's panel: the outline of its runs and their items, and the Preview,
// Export... and Delete buttons behind it. The copy under edit shares its list of runs with the
// real box, so a deletion here takes effect at once and outlasts Cancel.
class ResultsPanel : public KindPanel
{
public:
    explicit ResultsPanel(EditSheet& sheet);
    ~ResultsPanel() override;

    void fill(BoxBaseObj& copy) override;
    void writeBack(BoxBaseObj&) override { }
    void commandKeyChanged(bool down) override;
    void documentDidFinishProcessing() override;

    QWidget* view() const { return m_view; }
    QTreeView* outline() const { return m_outline; }
    QPushButton* deleteButton() const { return m_deleteButton; }
    ResultsOutlineModel* model() const { return m_model.get(); }

    // The item of the outline's selected row (a record or a data item), invalid for none.
    QVariant selectedItem() const;
    // A double click on the outline's selected row.
    void handleResultsOutlineClick();
    // The button with this title was pressed, the Ctrl key down or not.
    void handleResultsButtonClick(const QString& title, bool commandDown);
    void doPreviewResult(const BoxDataObj& object);
    void doExportResult(const BoxDataObj& object);
    void doDeleteResult(const WickleResultPtr& record);
    void doDeleteAllResults();

private:
    // A new result window, kept by the document from the start.
    ResultsWindowController* newResultWindow();
    void openDataObject(ResultsWindowController& window, const BoxDataObj& object);
    void resultsDeleted();

    EditSheet& m_sheet;
    QWidget* m_view = nullptr;
    // The sheet owns the view and may delete it before or after the panel.
    QPointer<QTreeView> m_outline;
    QPushButton* m_previewButton = nullptr;
    QPushButton* m_exportButton = nullptr;
    QPushButton* m_deleteButton = nullptr;
    std::unique_ptr<ResultsOutlineModel> m_model;
    // Windows opened on a sheet without a document (a document keeps its own).
    std::vector<std::unique_ptr<ResultsWindowController>> m_ownWindows;
};
