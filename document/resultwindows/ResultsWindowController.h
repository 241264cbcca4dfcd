#pragma once

#include <QObject>
#include <QString>
#include <QVariant>
#include <QVariantList>

#include <memory>

class LogMessageSender;
class QLabel;
class QPushButton;
class QTableView;
class QVBoxLayout;
class QWidget;
class ResultTableModel;
class ResultTextView;

// One result on its own window: a text (types 0, serial), an array as a table with one column
// per entry of its widest row (type 1, parallel), or the empty layout of three-dimensional
// results (type 2). The opener sets the type and the data, hands the controller to its
// document, which keeps it, and shows it; the window is built when first shown.
class ResultsWindowController : public QObject
{
    Q_OBJECT
public:
    static constexpr int ResultWindowTypeText = 0;
    static constexpr int ResultWindowTypeSerial = 0;
    static constexpr int ResultWindowTypeParallel = 1;
    static constexpr int ResultWindowTypeThreeD = 2;

    ResultsWindowController();
    ~ResultsWindowController() override;

    int resultWindowType() const { return m_resultWindowType; }
    void setResultWindowType(int type) { m_resultWindowType = type; }
    const QVariantList& resultArray() const { return m_resultArray; }
    // Keeps the array, counts its rows and columns and lays the table out again.
    void setResultArray(const QVariantList& array);
    // A QString or a StyledText.
    QVariant resultString() const { return m_resultString; }
    void setResultString(const QVariant& text);
    QString resultSourceURL() const { return m_resultSourceURL; }
    void setResultSourceURL(const QString& url) { m_resultSourceURL = url; }
    int maxRows() const { return m_maxRows; }
    int maxColumns() const { return m_maxColumns; }

    // Builds the window once and shows it.
    void showWindow();
    QWidget* window() const { return m_window.get(); }

    // The outlets; nullptr until the window of their type is built.
    ResultTextView* textResultView() const { return m_textResultView; }
    QTableView* tableResultView() const { return m_tableResultView; }
    QLabel* textResultInfoField() const { return m_textResultInfoField; }
    QLabel* tableResultInfoField() const { return m_tableResultInfoField; }
    QPushButton* textResultSourceField() const { return m_textResultSourceField; }
    QPushButton* tableResultSourceField() const { return m_tableResultSourceField; }
    QTableView* threeDListView() const { return m_threeDListView; }
    QTableView* threeDTableView() const { return m_threeDTableView; }
    QLabel* threeDSourceField() const { return m_threeDSourceField; }
    // Below every layout: the button that previews the result as a page.
    QPushButton* previewButton() const { return m_previewButton; }

    QString windowTitleForDocumentDisplayName(const QString& displayName) const;
    void updateUI();
    void handleSetTableColumns();
    void handleSetRowHeight();

    // The table's data: rows of a table and the value of one cell (column by position).
    int numberOfRowsInTableView(const QTableView* table) const;
    QVariant tableViewObjectValueForTableColumnRow(const QTableView* table, int column,
                                                   int row) const;
    QVariant handleTableResultViewObjectValueForTableColumnRow(int column, int row) const;

    void handleClickOnSourceURL();
    void doPreview();
    void handleMessageFromAnotherObject(const QString& text);

    // The row height for a table whose visible area is this high (the points of the table).
    static float rowHeightForVisibleHeight(float visibleHeight, int rows,
                                           const QVariantList& array);

private:
    void windowDidLoad();
    QWidget* buildTextLayout();
    QWidget* buildTableLayout();
    QWidget* buildThreeDLayout();
    QPushButton* makeSourceButton(QWidget* parent);
    void addWindowControls(QVBoxLayout* layout);

    int m_resultWindowType = ResultWindowTypeText;
    int m_maxColumns = 0;
    int m_maxRows = 0;
    QVariantList m_resultArray;
    QVariantList m_resultArraySolo;
    QVariant m_resultString;
    QString m_resultSourceURL;
    LogMessageSender* m_logger = nullptr;

    std::unique_ptr<QWidget> m_window;
    QWidget* m_textResultWindow = nullptr;
    QWidget* m_tableResultWindow = nullptr;
    QWidget* m_threeDResultWindow = nullptr;
    ResultTextView* m_textResultView = nullptr;
    QTableView* m_tableResultView = nullptr;
    QLabel* m_textResultInfoField = nullptr;
    QLabel* m_tableResultInfoField = nullptr;
    QPushButton* m_textResultSourceField = nullptr;
    QPushButton* m_tableResultSourceField = nullptr;
    QTableView* m_threeDListView = nullptr;
    QTableView* m_threeDTableView = nullptr;
    QLabel* m_threeDSourceField = nullptr;
    QPushButton* m_previewButton = nullptr;
    std::unique_ptr<ResultTableModel> m_tableModel;
    std::unique_ptr<ResultTableModel> m_threeDListModel;
    std::unique_ptr<ResultTableModel> m_threeDTableModel;
};
