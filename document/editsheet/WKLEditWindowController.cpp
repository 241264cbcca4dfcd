/*
 * Runs one edit of a box at a time in a dialog the box kinds share. The edit works on a detached
 * copy while the original is held weakly: the copy's class picks the kind panel that fills the
 * fields, OK writes them into the copy and applies any difference to the original, and Cancel
 * drops the copy. The dialog and the kind panels are made when window() is first called, so the
 * panel cache is empty until then. A view lent from outside appears in the same stack but stays
 * out of the cache.
 */
#include "document/editsheet/WKLEditWindowController.h"

#include <algorithm>

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QHeaderView>
#include <QTableView>
#include <QGridLayout>
#include <QGroupBox>
#include <QDropEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QStackedWidget>

#include "document/BoxKinds.h"
#include "document/MyDocument.h"
#include "document/dialogs/ScreenPlacement.h"
#include "document/undo/BoxSettingsUndoCommand.h"
#include "document/editsheet/FullLengthFields.h"
#include "document/editsheet/KindPanel.h"
#include "document/editsheet/tables/CellEditOKDelegate.h"
#include "document/editsheet/tables/FullLengthItemDelegate.h"
#include "document/undo/DocumentUndo.h"
#include "engine/BoxTypeKeys.h"
#include "engine/exports/BoxExportObject.h"
#include "engine/exports/ExportRegistry.h"
#include "engine/processors/BoxProcessorObject.h"
#include "engine/processors/ProcessorRegistry.h"
#include "engine/reports/BoxReportObject.h"
#include "engine/results/BoxResultObject.h"
#include "engine/sources/BoxSourceObject.h"
#include "engine/sources/SourceRegistry.h"
#include "toolkit/foundation/CocoaFormat.h"
#include "toolkit/foundation/Console.h"
#include "toolkit/foundation/StringTable.h"
#include "toolkit/logging/LogMessageSender.h"

#include "ui_WKLEditWindow.h"

namespace {
const QString ResultsViewName = QStringLiteral("WKLEditResultsView");
// The height in pixels that testAnimation adds or takes away in one run.
constexpr double AnimationDistance = 60.0;
constexpr int AnimationMilliseconds = 250;
} // namespace

WKLEditWindowController::WKLEditWindowController(MyDocument* document, QWidget* documentWindow,
                                                 KindPanelMakers makers)
    : m_creatorDoc(document), m_documentWindow(documentWindow),
      m_logger(LogMessageSender::sharedLogMessageSender()), m_makers(makers)
{
    // Without a document there is no run to follow, and OK later applies its changes directly,
    // with no undo step.
    if (document)
        connect(document, &MyDocument::runStateChanged, this, [this](bool running) {
            if (!running)
                handleDocumentDidFinishProcessing();
        });
}

WKLEditWindowController::~WKLEditWindowController()
{
    // The filter is installed when the window loads, so there is none to remove if it never did.
    if (m_window)
        qApp->removeEventFilter(this);
    // Must come before the window is deleted: a lent view still in the stack is a child of the
    // dialog and would be deleted with it.
    takeOutForeignView();
    // The cached panels go with the window, before the kinds that fill them.
    delete m_window.data();
    m_sourcePanel.reset();
    m_processorPanel.reset();
    m_exportPanel.reset();
    m_reportPanel.reset();
    m_resultsPanel.reset();
}

QDialog* WKLEditWindowController::window()
{
    if (!m_window)
        windowDidLoad();
    return m_window;
}

MyDocument* WKLEditWindowController::creatorDoc() const
{
    return m_creatorDoc;
}

QWidget* WKLEditWindowController::sheetWindow() const
{
    return m_window;
}

void WKLEditWindowController::windowDidLoad()
{
    auto* dialog = new QDialog(m_documentWindow);
    Ui::WKLEditWindow ui;
    ui.setupUi(dialog);
    // Set before the kind panels are made, so that a maker asking for window() gets this dialog
    // and does not start a second load. The panel stack below is needed just as early, since
    // addPanel returns without doing anything while it is null.
    m_window = dialog;
    m_nameField = ui.WKLEditNameField;
    m_typeSelector = ui.WKLEditTypeSelectorPopUp;
    m_editBox = ui.WKLEditBox;
    m_panelStack = ui.WKLEditBoxPanels;
    m_defaultView = ui.WKLEditDefaultView;
    m_okButton = ui.QUILEditOKButton;
    m_cancelButton = ui.WKLEditCancelButton;
    FullLengthFields::liftLengthLimits(dialog);
    dialog->setWindowModality(Qt::WindowModal);

    connect(ui.QUILEditOKButton, &QPushButton::clicked, this,
            &WKLEditWindowController::doHandleOKButtonClick);
    connect(ui.WKLEditCancelButton, &QPushButton::clicked, this,
            &WKLEditWindowController::doHandleCancelButtonClick);
    connect(m_typeSelector, &QComboBox::currentIndexChanged, this, [this] {
        if (!m_fillingSelector)
            doHandleSubtypeSelectorChanged();
    });
    // Escape and the close button end an open edit as Cancel does.
    connect(dialog, &QDialog::rejected, this, [this] {
        // Cancel ends the window while the copy is still there, and ending it emits rejected
        // again. m_endingWindow keeps that second signal from starting another Cancel.
        if (!m_endingWindow && m_objectToEdit)
            doHandleCancelButtonClick();
    });
    connect(dialog, &QDialog::finished, this, [this] { m_runningAsSheet = false; });
    // Installed on the application because the events it wants go to other objects: drags to a
    // table's viewport, keys to whichever widget has the focus.
    qApp->installEventFilter(this);

    // Each kind adds its panels to the cache as it is made.
    m_sourcePanel = m_makers.source(*this);
    m_processorPanel = m_makers.processor(*this);
    m_exportPanel = m_makers.exportPanel(*this);
    m_reportPanel = m_makers.report(*this);
    m_resultsPanel = m_makers.results(*this);
    showDefaultPanel();
    // Comes after the makers because it finds its tables through m_panels, which they fill. A
    // panel added later does not get this preparation.
    handlePrepTables();
}

QList<QAbstractItemView*> WKLEditWindowController::tablesNamed(const QString& name) const
{
    // Every one: a kind's own panels and a plug-in's or test's may both hold the name.
    QList<QAbstractItemView*> views;
    for (QWidget* panel : m_panels)
        views << panel->findChildren<QAbstractItemView*>(name);
    return views;
}

void WKLEditWindowController::handlePrepTables()
{
    // Rows can be dragged out and dropped in as copies. With overwrite mode off, a drop goes in
    // between rows and does not replace the cells under it.
    for (QAbstractItemView* inputs :
         tablesNamed(QStringLiteral("WKLEditReportTypeBasicTableView"))) {
        inputs->setSelectionMode(QAbstractItemView::SingleSelection);
        inputs->setSelectionBehavior(QAbstractItemView::SelectRows);
        inputs->setDragDropMode(QAbstractItemView::DragDrop);
        inputs->setDefaultDropAction(Qt::CopyAction);
        inputs->setDragDropOverwriteMode(false);
        inputs->setDropIndicatorShown(true);
        if (auto* table = qobject_cast<QTableView*>(inputs))
            table->horizontalHeader()->setSectionsMovable(false);
        inputs->clearSelection();
    }
    for (QAbstractItemView* urls :
         tablesNamed(QStringLiteral("WKLEditSourceTypeURLListTableView"))) {
        // This list takes drops but starts no drags; eventFilter makes the drops copies.
        urls->setDragDropMode(QAbstractItemView::DropOnly);
        urls->setDefaultDropAction(Qt::CopyAction);
        urls->setDragDropOverwriteMode(false);
    }
    // These tables get their delegate first. The loop after this one replaces a delegate only
    // where it is still the plain QStyledItemDelegate, so it passes over a table that already has
    // a special one.
    for (const QString& name : {QStringLiteral("WKLEditSourceTypeURLListTableView"),
                                QStringLiteral("WKLEditUNIXCommandArgsTable")})
        for (QAbstractItemView* view : tablesNamed(name))
            view->setItemDelegate(new CellEditOKDelegate(*this, view));
    // The other tables keep the default editing, with whole texts.
    for (QWidget* panel : std::as_const(m_panels))
        for (QAbstractItemView* view : panel->findChildren<QAbstractItemView*>())
            if (view->itemDelegate()
                && view->itemDelegate()->metaObject() == &QStyledItemDelegate::staticMetaObject)
                view->setItemDelegate(new FullLengthItemDelegate(view));
}

// Starts an edit of the box, or returns to the open one. While a copy is under edit the new box is
// not taken up: the user hears a beep, a message names the open box, and the sheet is filled again
// from the open copy.
void WKLEditWindowController::doHandleEditWindowViewChange(const BoxPtr& box)
{
    window();
    m_editsEndedWithOK = false;
    m_editsEndedWithCancel = false;
    if (m_objectToEdit) {
        QApplication::beep();
        LogMessageSender::sendLogMessageWithPriority(
            cocoaFormat(QStringLiteral("There is already an object being edited (%@), please "
                                       "finish editing it first!"),
                        {m_objectToEdit->title()}),
            LogPriority::Quiet);
    } else {
        // Without a copy nothing has been stored yet, so returning here leaves no edit open and
        // the default panel showing.
        BoxPtr copy = BoxKinds::detachedCopy(box);
        if (!copy) {
            QApplication::beep();
            showDefaultPanel();
            const QString line = QStringLiteral(
                "WKLEditWindowController:doHandleEditWindowViewChange:ERROR:called with NIL "
                "object");
            Console::logRaw(line);
            LogMessageSender::sendLogMessageWithPriority(line, LogPriority::Quiet);
            return;
        }
        // Held weakly, as the lock() in applyCopyToRealBox shows: the edit does not keep a deleted
        // box alive, and OK then has nothing to apply to.
        m_inObjectToEditPointer = box;
        m_objectToEdit = std::move(copy);
    }
    m_editBox->setTitle(m_objectToEdit->subtype());
    m_nameField->setText(m_objectToEdit->title());
    fillSubtypeSelector();
    doHandleEditSubtype();
    m_window->update();
}

namespace {

// A subtype the program knows for the box's kind, whether the menu offers it or not; only a
// source may name another one (a plug-in's).
bool isBuiltInSubtype(const BoxBaseObj& box, const QString& subtype)
{
    if (dynamic_cast<const BoxSourceObject*>(&box))
        return SubtypeRegistry::find(SourceRegistry::subtypes(), subtype);
    if (dynamic_cast<const BoxProcessorObject*>(&box))
        return SubtypeRegistry::find(ProcessorRegistry::subtypes(), subtype);
    if (dynamic_cast<const BoxExportObject*>(&box))
        return SubtypeRegistry::find(ExportRegistry::subtypes(), subtype);
    if (dynamic_cast<const BoxReportObject*>(&box))
        return BoxReportObject::subtypesWithSettings().contains(subtype);
    return false;
}

} // namespace

void WKLEditWindowController::fillSubtypeSelector()
{
    // Filling changes the current index: with types A, B and C, adding A to the empty pop-up
    // selects it at once. Without this flag the handler would set the copy's subtype to A before
    // its real one is looked up.
    m_fillingSelector = true;
    m_typeSelector->clear();
    const std::optional<QVariantList> types = m_objectToEdit->validTypesArray();
    // A box with no choice of types leaves the pop-up empty and disabled. OK takes the subtype
    // from an enabled pop-up alone, so the empty text never reaches the copy.
    if (!types || types->isEmpty()) {
        m_typeSelector->setEnabled(false);
    } else {
        for (const QVariant& type : *types)
            m_typeSelector->addItem(type.toString());
        const QString subtype = m_objectToEdit->subtype();
        const int index = m_typeSelector->findText(subtype, Qt::MatchExactly);
        if (index >= 0) {
            m_typeSelector->setCurrentIndex(index);
            m_typeSelector->setEnabled(true);
        } else {
            // Not offered: the greyed pop-up still names the box's own subtype, which OK keeps.
            m_typeSelector->addItem(subtype);
            // The added item is the last one: after three offered types it has index 3, from a
            // count of 4.
            m_typeSelector->setCurrentIndex(m_typeSelector->count() - 1);
            if (!isBuiltInSubtype(*m_objectToEdit, subtype))
                LogMessageSender::sendLogMessageWithPriority(
                    cocoaFormat(QStringLiteral("Edit Window:Sorry, \"%@\" is not a valid "
                                               "subtype. (Perhaps a plugin is missing?)"),
                                {subtype}),
                    LogPriority::Error);
            m_typeSelector->setEnabled(false);
        }
    }
    m_fillingSelector = false;
}

void WKLEditWindowController::doHandleEditSubtype()
{
    // The kind panels used below exist only once the window has loaded.
    window();
    BoxBaseObj* copy = m_objectToEdit.get();
    if (!copy) {
        showDefaultPanel();
        return;
    }
    // The copy's class, not its type string, chooses the panel here; kindPanelOfType goes by the
    // string when OK writes back. A new kind of box has to be added in both places.
    if (dynamic_cast<BoxSourceObject*>(copy))
        m_sourcePanel->fill(*copy);
    else if (dynamic_cast<BoxProcessorObject*>(copy))
        m_processorPanel->fill(*copy);
    else if (dynamic_cast<BoxReportObject*>(copy))
        m_reportPanel->fill(*copy);
    else if (dynamic_cast<BoxResultObject*>(copy))
        m_resultsPanel->fill(*copy);
    else if (dynamic_cast<BoxExportObject*>(copy))
        m_exportPanel->fill(*copy);
    else {
        Console::log("WKLEditWindowController", "doHandleEditSubtype", Console::Error,
                     QStringLiteral("UNKNOWN/UNHANDLED CLASS:") + copy->className());
        showDefaultPanel();
    }
}

// Changes the copy alone, so Cancel still leaves the original with its old subtype. The fields are
// then filled from the copy for the new subtype; nothing typed for the previous one is written
// back first.
void WKLEditWindowController::doHandleSubtypeSelectorChanged()
{
    if (!m_objectToEdit)
        return;
    const QString title = m_typeSelector->currentText();
    if (title != m_objectToEdit->subtype())
        m_objectToEdit->setSubtype(title);
    doHandleEditSubtype();
    m_editBox->setTitle(title);
    m_window->repaint();
}

// Gives the panel that writes back and the key of the undo step's name. The two answers are
// separate: a null panel with a key means that the title and subtype alone are applied, while an
// empty key means an unknown type, for which OK applies nothing.
KindPanel* WKLEditWindowController::kindPanelOfType(const QString& type,
                                                    QString& undoActionKey) const
{
    if (type == WCKObjTypeKeySource) {
        undoActionKey = QStringLiteral("UndoSourceObjEditsActionName");
        return m_sourcePanel.get();
    }
    if (type == WCKObjTypeKeyProcessor) {
        undoActionKey = QStringLiteral("UndoProcObjEditsActionName");
        return m_processorPanel.get();
    }
    if (type == WCKObjTypeKeyExport) {
        undoActionKey = QStringLiteral("UndoExportObjEditsActionName");
        return m_exportPanel.get();
    }
    if (type == WCKObjTypeKeyResults) {
        // Results boxes have nothing to write back; only their title changes.
        undoActionKey = QStringLiteral("UndoResultObjEditsActionName");
        return nullptr;
    }
    if (type == WCKObjTypeKeyReport) {
        undoActionKey = QStringLiteral("UndoReportObjEditsActionName");
        return m_reportPanel.get();
    }
    undoActionKey.clear();
    return nullptr;
}

// Returns true only when the original was changed. It returns false when the box is gone or the
// settings are equal, and OK then marks the document as modified itself.
bool WKLEditWindowController::applyCopyToRealBox(const QString& undoActionKey)
{
    const BoxPtr real = m_inObjectToEditPointer.lock();
    if (!real)
        return false;
    // A subtype with no settings of its own (No operation) is still renamed.
    auto described = [](const BoxBaseObj& box) {
        return box.settings().value_or(QVariantMap{{QStringLiteral("title"), box.title()},
                                                   {QStringLiteral("type"), box.type()},
                                                   {QStringLiteral("subtype"), box.subtype()}});
    };
    // Both descriptions are taken before anything changes, so the command holds the state to go
    // back to as well as the new one. Renaming "A" to "B" is enough to make the maps differ.
    const QVariantMap oldSettings = described(*real);
    const QVariantMap newSettings = described(*m_objectToEdit);
    if (oldSettings == newSettings)
        return false;
    const QString actionName = StringTable::localizedString(undoActionKey);
    if (m_creatorDoc) {
        // Pushing a command on an undo stack also runs it for the first time, so the new settings
        // are not applied separately in this branch.
        documentUndoStack(m_creatorDoc)
            ->push(new BoxSettingsUndoCommand(m_creatorDoc, real, oldSettings, newSettings,
                                              actionName));
    } else {
        real->configureFromSettings(newSettings);
    }
    return true;
}

void WKLEditWindowController::doHandleOKButtonClick()
{
    m_editsEndedWithOK = true;
    m_editsEndedWithCancel = false;
    // An applied edit is a step that marks the document; any other OK marks it past them.
    bool applied = false;
    if (m_objectToEdit) {
        // The title and subtype go into the copy before writeBack, because the write-back goes to
        // the bindings of the copy's subtype.
        m_objectToEdit->setTitle(m_nameField->text());
        if (m_typeSelector->isEnabled()
            && m_typeSelector->currentText() != m_objectToEdit->subtype())
            m_objectToEdit->setSubtype(m_typeSelector->currentText());
        const QString type = m_objectToEdit->type();
        QString undoActionKey;
        KindPanel* kind = kindPanelOfType(type, undoActionKey);
        if (!undoActionKey.isEmpty()) {
            if (kind)
                kind->writeBack(*m_objectToEdit);
            applied = applyCopyToRealBox(undoActionKey);
        }
        // Dropped before the window ends, so the rejected signal from closing it finds no edit to
        // cancel.
        m_objectToEdit.reset();
    }
    endWindow();
    showDefaultPanel();
    if (m_creatorDoc) {
        m_creatorDoc->updateUI();
        if (!applied)
            m_creatorDoc->setModified(true);
    }
}

// The original has not been touched during the edit, so dropping the copy is all the undoing
// needed.
void WKLEditWindowController::doHandleCancelButtonClick()
{
    m_editsEndedWithOK = false;
    m_editsEndedWithCancel = true;
    endWindow();
    m_objectToEdit.reset();
    showDefaultPanel();
}

void WKLEditWindowController::endWindow()
{
    if (!m_window)
        return;
    m_endingWindow = true;
    // An attached sheet is finished with done(0) and a window shown otherwise is closed. Both can
    // emit rejected, so the flag is held around the two.
    if (m_runningAsSheet)
        m_window->done(0);
    else
        m_window->close();
    m_endingWindow = false;
    m_runningAsSheet = false;
}

void WKLEditWindowController::doAttachSheet()
{
    doAttachSheetToWindow(m_documentWindow);
}

void WKLEditWindowController::doAttachSheetToWindow(QWidget* parentWindow)
{
    QDialog* dialog = window();
    // setParent without flags would turn the dialog into a plain child widget inside the parent;
    // passing its present flags keeps it a window.
    if (parentWindow && dialog->parentWidget() != parentWindow)
        dialog->setParent(parentWindow, dialog->windowFlags());
    m_runningAsSheet = true;
    // open() returns at once and does not wait for the user. The outcome arrives later through the
    // OK, Cancel and rejected handlers.
    dialog->open();
    // Centred on a window near the top of the screen, a tall sheet would reach above it.
    ScreenPlacement::keepInsideScreen(dialog);
}

void WKLEditWindowController::flagsChanged(bool commandDown)
{
    // Panels other than the results panel have no use for the key. Past this check the name is
    // known to be in m_panels, so the lookup below finds a panel.
    if (shownPanelName() != ResultsViewName)
        return;
    if (auto* button =
            m_panels.value(ResultsViewName)
                ->findChild<QAbstractButton*>(QStringLiteral("WKLEditResultsDeleteButton")))
        button->setText(StringTable::localizedString(commandDown ? QStringLiteral("Delete All")
                                                                 : QStringLiteral("Delete")));
    m_resultsPanel->commandKeyChanged(commandDown);
}

bool WKLEditWindowController::eventFilter(QObject* watched, QEvent* event)
{
    // Every drag over the URL list is taken as a copy, also one that proposes a move (the
    // default of many drag sources, and Shift held): the table never takes anything away.
    if (event->type() == QEvent::DragEnter || event->type() == QEvent::DragMove
        || event->type() == QEvent::Drop) {
        auto* drop = static_cast<QDropEvent*>(event);
        // Drag events reach a table's viewport, not the table, so the name is looked for on the
        // parent of the watched object.
        const QObject* view = watched->parent();
        // sendEvent below passes through this filter again. m_droppingAsCopy lets that inner drop
        // go on to the table; without it the filter would call itself without end. A drag that
        // does not allow copying is left as it came.
        if (!m_droppingAsCopy && view
            && view->objectName() == QLatin1String("WKLEditSourceTypeURLListTableView")
            && (drop->possibleActions() & Qt::CopyAction)) {
            drop->setDropAction(Qt::CopyAction);
            if (event->type() == QEvent::Drop) {
                // The table answers the proposed action once it has dropped: answer a copy.
                m_droppingAsCopy = true;
                QCoreApplication::sendEvent(watched, event);
                m_droppingAsCopy = false;
                // The table's answer is kept before the action is set back to a copy, then
                // restored, so a drop the table refused stays refused.
                const bool taken = drop->isAccepted();
                drop->setDropAction(Qt::CopyAction);
                drop->setAccepted(taken);
                // The table has had the event through sendEvent; passing it on would drop the same
                // URLs twice.
                return true;
            }
        }
    }
    if ((event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease) && m_window) {
        auto* key = static_cast<QKeyEvent*>(event);
        auto* widget = qobject_cast<QWidget*>(watched);
        const bool inSheet = widget && (widget == m_window || m_window->isAncestorOf(widget));
        // Qt reports the Command key as Key_Control on macOS, unless told to leave the two
        // unswapped. Repeats from a held key are no change and are skipped.
        if (inSheet && key->key() == Qt::Key_Control && !key->isAutoRepeat()) {
            // A key event travels up to the parents; follow each change once.
            const bool down = event->type() == QEvent::KeyPress;
            if (down != m_commandDown) {
                m_commandDown = down;
                flagsChanged(down);
            }
        }
    }
    return QObject::eventFilter(watched, event);
}

void WKLEditWindowController::handleDocumentDidFinishProcessing()
{
    // The document can finish a run before the window has ever loaded, and the panels are still
    // null then.
    for (KindPanel* kind : {m_sourcePanel.get(), m_processorPanel.get(), m_exportPanel.get(),
                            m_reportPanel.get(), m_resultsPanel.get()})
        if (kind)
            kind->documentDidFinishProcessing();
}

QString WKLEditWindowController::shownPanelName() const
{
    if (!m_panelStack)
        return {};
    QWidget* shown = m_panelStack->currentWidget();
    // The default view and a lent view have no name in the cache and give an empty string, so a
    // caller can compare names without asking which sort of view is showing.
    return shown && shown != m_defaultView && shown != m_foreignView ? m_panels.key(shown)
                                                                     : QString();
}

void WKLEditWindowController::addPanel(const QString& viewName, QWidget* view)
{
    if (!view || !m_panelStack)
        return;
    // A second panel under the same name replaces the first, which is deleted. Adding the same
    // view again must not delete it, hence the comparison.
    if (QWidget* old = m_panels.take(viewName); old && old != view)
        delete old;
    keepControlsAtTop(view);
    FullLengthFields::liftLengthLimits(view);
    m_panelStack->addWidget(view);
    m_panels.insert(viewName, view);
}

void WKLEditWindowController::keepControlsAtTop(QWidget* view)
{
    // A panel of fields and checkboxes has nothing to grow: the space below them goes to a
    // stretch, so they keep their natural heights at the top. Tables and text views grow.
    QLayout* layout = view->layout();
    if (!layout || (layout->expandingDirections() & Qt::Vertical))
        return;
    for (const QWidget* child : view->findChildren<QWidget*>()) {
        // One child that wants to grow, at any depth, is enough to leave the layout alone; a
        // stretch would take part of the height that child needs.
        if (child->sizePolicy().verticalPolicy() & QSizePolicy::ExpandFlag)
            return;
    }
    // rowCount() is the index just past the last row: in a grid with rows 0 to 3, the empty row 4
    // gets the stretch.
    if (auto* grid = qobject_cast<QGridLayout*>(layout))
        grid->setRowStretch(grid->rowCount(), 1);
    else if (auto* box = qobject_cast<QBoxLayout*>(layout))
        box->addStretch(1);
}

void WKLEditWindowController::showInPanelBox(QWidget* view)
{
    if (!m_panelStack)
        return;
    m_panelStack->setCurrentWidget(view);
    // Done at each change of panel, since the order set for the previous panel does not lead
    // through this one's fields.
    orderTabsThroughPanel(view);
}

void WKLEditWindowController::orderTabsThroughPanel(QWidget* view)
{
    // The panels join the window after its own controls, so their fields would come after
    // OK: Tab leads from the Title through the shown panel's fields, then to Type, Cancel and
    // OK. A compound control (a spin box and its line edit) moves as one.
    QList<QWidget*> chain{m_nameField};
    // The focus chain is a ring, so the walk ends when it comes back to the window. The panel's
    // fields keep the relative order they have in it.
    for (QWidget* w = m_window->nextInFocusChain(); w && w != m_window; w = w->nextInFocusChain()) {
        if (!view || !view->isAncestorOf(w) || !(w->focusPolicy() & Qt::TabFocus))
            continue;
        if (std::none_of(chain.cbegin(), chain.cend(),
                         [w](const QWidget* kept) { return kept->isAncestorOf(w); }))
            chain << w;
    }
    chain << m_typeSelector << m_cancelButton << m_okButton;
    // Linking starts once the list is complete, because setTabOrder rearranges the ring the loop
    // above walks. With panel fields a and b the links are Title to a, a to b, b to Type, Type to
    // Cancel and Cancel to OK.
    for (qsizetype i = 1; i < chain.size(); ++i)
        QWidget::setTabOrder(chain.at(i - 1), chain.at(i));
}

void WKLEditWindowController::showPanel(const QString& viewName)
{
    takeOutForeignView();
    QWidget* view = m_panels.value(viewName);
    // A name with no cached panel shows the default view.
    showInPanelBox(view ? view : m_defaultView);
}

void WKLEditWindowController::showDefaultPanel()
{
    takeOutForeignView();
    showInPanelBox(m_defaultView);
}

void WKLEditWindowController::showForeignView(QWidget* view)
{
    // Comes first so that at most one lent view is in the stack, and so that showing the same view
    // again starts from a clean removal.
    takeOutForeignView();
    if (!view || !m_panelStack) {
        showInPanelBox(m_defaultView);
        return;
    }
    // Remembered here and not put in m_panels, whose views addPanel may delete.
    m_foreignView = view;
    FullLengthFields::liftLengthLimits(view);
    m_panelStack->addWidget(view);
    showInPanelBox(view);
}

void WKLEditWindowController::takeOutForeignView()
{
    if (!m_foreignView)
        return;
    QWidget* view = m_foreignView;
    m_foreignView = nullptr;
    // removeWidget takes the view out of the stack's pages but leaves it a child of the stack, so
    // it is not enough to hand the view back.
    if (m_panelStack)
        m_panelStack->removeWidget(view);
    // Back to its owner, unparented so that the sheet never deletes it.
    view->setParent(nullptr);
}

void WKLEditWindowController::setOKEnabled(bool enabled)
{
    // Before the window has loaded there is no button, and the request is dropped, not kept for
    // later.
    if (m_okButton)
        m_okButton->setEnabled(enabled);
}

void WKLEditWindowController::testAnimation(bool grow)
{
    QDialog* dialog = window();
    const int distance = int(grow ? AnimationDistance : -AnimationDistance);
    // Measured from the height of the moment: 400 grows to 460 or shrinks to 340, and a call
    // during a running animation counts from the height reached so far.
    QRect end = dialog->geometry();
    // The top edge stays; the bottom edge moves down (grow) or up (shrink). Grown near the
    // bottom of the screen, the sheet moves up so that its buttons stay in reach.
    end.setHeight(end.height() + distance);
    end = ScreenPlacement::geometryInsideScreen(dialog, end);
    // Two animations on the same geometry would pull against each other. Stopping the old one also
    // deletes it, as it was started with DeleteWhenStopped.
    if (m_animation)
        m_animation->stop();
    m_animation = new QPropertyAnimation(dialog, "geometry", dialog);
    m_animation->setDuration(AnimationMilliseconds);
    m_animation->setEasingCurve(QEasingCurve::InQuad);
    m_animation->setStartValue(dialog->geometry());
    m_animation->setEndValue(end);
    m_animation->start(QAbstractAnimation::DeleteWhenStopped);
}
