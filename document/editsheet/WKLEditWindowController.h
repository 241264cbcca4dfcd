#pragma once

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantList>

#include <memory>

#include "document/editsheet/EditSheet.h"
#include "document/editsheet/KindPanel.h"
#include "engine/BoxBaseObj.h"

class QAbstractItemView;
class QComboBox;
class QDialog;
class QGroupBox;
class QLineEdit;
class QPropertyAnimation;
class QPushButton;
class QStackedWidget;

// The edit sheet of one document: a window-modal dialog on the document's window in which the
// user edits a copy of one box. OK writes the panel's controls into the copy and applies the
// copy's settings to the real box as one undo step; Cancel throws the copy away. The document
// window keeps one controller per document and reuses it for every edit.
class WKLEditWindowController : public QObject, public EditSheet
{
    Q_OBJECT
public:
    // The window is not made yet; the first window() call loads it. The document window, when
    // given, is where doAttachSheet puts the sheet.
    explicit WKLEditWindowController(MyDocument* document = nullptr,
                                     QWidget* documentWindow = nullptr,
                                     KindPanelMakers makers = {});
    ~WKLEditWindowController() override;
    WKLEditWindowController(const WKLEditWindowController&) = delete;
    WKLEditWindowController& operator=(const WKLEditWindowController&) = delete;

    // The sheet's window, loaded (and its panels made) on first use.
    QDialog* window();

    bool runningAsSheet() const { return m_runningAsSheet; }
    bool editsEndedWithOK() const { return m_editsEndedWithOK; }
    bool editsEndedWithCancel() const { return m_editsEndedWithCancel; }
    // The copy under edit; none between edits.
    BoxPtr objectToEdit() const { return m_objectToEdit; }
    BoxPtr inObjectToEditPointer() const override { return m_inObjectToEditPointer.lock(); }
    QVariantList QUILSoapParametersControllerArray() const { return m_soapParameters; }
    void setQUILSoapParametersControllerArray(const QVariantList& parameters)
    {
        m_soapParameters = parameters;
    }

    // Opens an edit of the box; while an edit is open the request only beeps and logs.
    void doHandleEditWindowViewChange(const BoxPtr& box);
    // Opens the sheet window-modal on the document's window, or on the given window.
    void doAttachSheet();
    void doAttachSheetToWindow(QWidget* window);
    // Shows and fills the panel of the copy's kind and subtype.
    void doHandleEditSubtype();
    void doHandleSubtypeSelectorChanged();
    void doHandleOKButtonClick();
    void doHandleCancelButtonClick();
    // The Command key (Ctrl) went down or up.
    void flagsChanged(bool commandDown);
    // The document's run has ended.
    void handleDocumentDidFinishProcessing();

    // The view name of the cached panel showing now; empty for the default panel or a
    // foreign view.
    QString shownPanelName() const;

    // EditSheet.
    MyDocument* creatorDoc() const override;
    LogMessageSender* logger() const override { return m_logger; }
    QWidget* sheetWindow() const override;
    void addPanel(const QString& viewName, QWidget* view) override;
    QWidget* panel(const QString& viewName) const override { return m_panels.value(viewName); }
    void showPanel(const QString& viewName) override;
    void showDefaultPanel() override;
    void showForeignView(QWidget* view) override;
    void setOKEnabled(bool enabled) override;
    void testAnimation(bool grow) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void windowDidLoad();
    // Drag and drop of the two tables that take drops, and OK held off while a cell of the
    // URL list or the processor's arguments is typed into.
    void handlePrepTables();
    QList<QAbstractItemView*> tablesNamed(const QString& name) const;
    void fillSubtypeSelector();
    void endWindow();
    void takeOutForeignView();
    void showInPanelBox(QWidget* view);
    void orderTabsThroughPanel(QWidget* view);
    static void keepControlsAtTop(QWidget* view);
    KindPanel* kindPanelOfType(const QString& type, QString& undoActionKey) const;
    // Whether the copy differed and its settings were applied as an undo step.
    bool applyCopyToRealBox(const QString& undoActionKey);

    QPointer<MyDocument> m_creatorDoc;
    QPointer<QWidget> m_documentWindow;
    LogMessageSender* m_logger;
    bool m_runningAsSheet = false;
    bool m_editsEndedWithOK = false;
    bool m_editsEndedWithCancel = false;
    BoxPtr m_objectToEdit;
    // Weak: a box deleted while its sheet is open is never written to.
    std::weak_ptr<BoxBaseObj> m_inObjectToEditPointer;
    QVariantList m_soapParameters;

    QPointer<QDialog> m_window;
    QLineEdit* m_nameField = nullptr;
    QComboBox* m_typeSelector = nullptr;
    QGroupBox* m_editBox = nullptr;
    QStackedWidget* m_panelStack = nullptr;
    QWidget* m_defaultView = nullptr;
    QPushButton* m_okButton = nullptr;
    QPushButton* m_cancelButton = nullptr;
    QHash<QString, QWidget*> m_panels;
    QPointer<QWidget> m_foreignView;
    QPointer<QPropertyAnimation> m_animation;
    bool m_fillingSelector = false;
    bool m_endingWindow = false;
    bool m_commandDown = false;
    // A drop on the URL list being handed on as a copy.
    bool m_droppingAsCopy = false;

    KindPanelMakers m_makers;
    std::unique_ptr<KindPanel> m_sourcePanel;
    std::unique_ptr<KindPanel> m_processorPanel;
    std::unique_ptr<KindPanel> m_exportPanel;
    std::unique_ptr<KindPanel> m_reportPanel;
    std::unique_ptr<KindPanel> m_resultsPanel;
};
