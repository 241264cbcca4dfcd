#pragma once

#include <QElapsedTimer>
#include <QMainWindow>

#include <memory>

#include "engine/BoxBaseObj.h"

class Bartender;
class MyDocument;
class PresetsSheet;
class QLabel;
class QScrollArea;
class WickleView;
class WKLEditWindowController;

// The window of one document: its canvas in a scroll area and its status line. It owns the
// document. Save, Save As and Close are its own; the application controller adds New, Open
// and Quit to its File menu.
class DocumentWindow : public QMainWindow
{
    Q_OBJECT
public:
    explicit DocumentWindow(MyDocument* document, QWidget* parent = nullptr);
    ~DocumentWindow() override;

    MyDocument* document() const { return m_document; }
    WickleView* myWickleView() const { return m_wickleView; }
    QScrollArea* myScrollView() const { return m_scrollView; }
    QLabel* myDocInfoField() const { return m_docInfoField; }
    // The name filter of the file dialogs.
    static QString fileFilter();
    // The key under which the window frame is remembered in the user defaults.
    static QString frameDefaultsKey();

    // The unsaved-changes question; false when the user cancels (or a save fails).
    bool confirmClose();
    // A quit's question, asked at most once: true when the window may go, after which its
    // close asks nothing more. A quit cancelled elsewhere takes the answer back.
    bool agreeToQuit();
    void withdrawQuitAgreement() { m_quitAgreed = false; }
    bool quitAgreed() const { return m_quitAgreed; }
    // Saves to the document's file, asking for one when it has none; false when not saved.
    bool save();
    bool saveAs();
    // The presets sheet, window-modal on this window (nullptr while it is not shown).
    PresetsSheet* presetsSheet() const { return m_presetsSheet; }
    // The document's edit sheet, made on the first edit and kept for every later one.
    WKLEditWindowController* editWindowController() const { return m_editWindowController.get(); }
    // The toolbar's delegate and target.
    Bartender* bartender() const { return m_bartender; }

Q_SIGNALS:
    void activated(MyDocument* document);
    void closed(MyDocument* document);

protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void buildMenus();
    void updateTitle();
    void showStatusText(const QString& text, bool drawNow);
    void rememberFrame();
    void raiseEditSheet(const BoxPtr& box, bool onDocumentWindow);
    void showPresetsSheet();
    bool writeDocumentTo(const QString& path);

    MyDocument* m_document;
    QScrollArea* m_scrollView = nullptr;
    WickleView* m_wickleView = nullptr;
    QLabel* m_docInfoField = nullptr;
    // When the status line was last drawn at once, to do that no oftener than the screen shows.
    QElapsedTimer m_statusDrawnNow;
    PresetsSheet* m_presetsSheet = nullptr;
    Bartender* m_bartender = nullptr;
    bool m_closeAccepted = false;
    bool m_quitAgreed = false;
    std::unique_ptr<WKLEditWindowController> m_editWindowController;
};
