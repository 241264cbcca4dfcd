#include <QAbstractButton>
#include <QPushButton>
#include <QTableView>
#include <QWidget>

#include "document/editsheet/EditSheet.h"
#include "document/editsheet/KindPanel.h"
#include "document/editsheet/RowBindings.h"
#include "document/editsheet/processor/SheetControls.h"
#include "document/editsheet/tables/ProcessorArgsTableModel.h"
#include "engine/processors/BoxProcessorObject.h"
#include "engine/processors/ProcessorRegistry.h"
#include "toolkit/logging/LogMessageSender.h"
#include "toolkit/plugins/AppControllerServices.h"
#include "toolkit/foundation/CocoaFormat.h"
#include "toolkit/foundation/Console.h"

#include "ui_QUILEditConditionalProcessorView.h"
#include "ui_QUILEditHTMLEntitiesView.h"
#include "ui_QUILEditRemoveTagView.h"
#include "ui_QUILEditXPathProcessorView.h"
#include "ui_QUILEditXSLTView.h"
#include "ui_WKLEditExcerptView.h"
#include "ui_WKLEditFindReplaceView.h"
#include "ui_WKLEditFixLinksView.h"
#include "ui_WKLEditRegexView.h"
#include "ui_WKLEditSplitJoinView.h"
#include "ui_WKLEditStripView.h"
#include "ui_WKLEditSummarizeView.h"
#include "ui_WKLEditTableView.h"
#include "ui_WKLEditTextBetweenView.h"
#include "ui_WKLEditTextNearView.h"
#include "ui_WKLEditUNIXCmdView.h"
#include "ui_WKLEditUnifyLinefeedsView.h"
#include "ui_WKLEditWrapView.h"

using namespace SheetControls;

namespace {

using Box = BoxProcessorObject;
using Binding = FieldBinding<Box>;

// The line ends of the Unify Linefeeds pop-up, by item tag.
const QStringList lineEnds = {QStringLiteral("\n"),     QStringLiteral("\r"),
                              QStringLiteral("\r\n"),   QStringLiteral("<BR>\n"),
                              QStringLiteral("<br>\n"), QStringLiteral("<br />")};

// The XSLT option keys, by checkbox tag.
const QStringList xsltOptionKeys = {
    QStringLiteral("NSXMLDocumentTidyXML"), QStringLiteral("NSXMLDocumentValidate"),
    QStringLiteral("NSXMLDocumentTidyHTML"), QStringLiteral("NSXMLDocumentXInclude")};

// The conditional processor's blocking action: the only one an empty pass applies to.
constexpr int conditionalBlockTag = 1;

QString panelOf(const QString& subtype)
{
    return SubtypeRegistry::panelOf(ProcessorRegistry::subtypes(), subtype);
}

// The testing and no-operation subtypes: their boxes write no settings, so nothing to edit
// either.
bool isSettingsless(const QString& subtype)
{
    const ProcessorRegistry::Entry* entry =
        SubtypeRegistry::find(ProcessorRegistry::subtypes(), subtype);
    return entry && !entry->hasSettings;
}

class ProcessorPanel : public KindPanel
{
public:
    explicit ProcessorPanel(EditSheet& sheet);

    void fill(BoxBaseObj& copy) override;
    void writeBack(BoxBaseObj& copy) override;
    QStringList boundKeys(const QString& subtype) const override { return m_panels.keys(subtype); }

private:
    void addTextPanels();
    void addStructurePanels();
    void addMarkupPanels();
    // "+" appends an empty argument to the copy's list, "-" removes the selected one.
    void handleEditUNIXCommandArgsButton(bool add);
    Binding unifyLineEnd();
    Binding tagList();
    Binding xsltSettings();

    EditSheet& m_sheet;
    SubtypePanels<Box> m_panels;
    ProcessorArgsTableModel* m_arguments = nullptr;

    Ui::WKLEditFindReplaceView m_findReplace;
    Ui::WKLEditTextBetweenView m_textBetween;
    Ui::WKLEditTextNearView m_textNear;
    Ui::WKLEditUNIXCmdView m_unixCommand;
    Ui::WKLEditStripView m_strip;
    Ui::QUILEditHTMLEntitiesView m_htmlEntities;
    Ui::WKLEditRegexView m_regex;
    Ui::WKLEditTableView m_table;
    Ui::WKLEditWrapView m_wrap;
    Ui::WKLEditFixLinksView m_fixLinks;
    Ui::WKLEditUnifyLinefeedsView m_unifyLinefeeds;
    Ui::WKLEditExcerptView m_excerpt;
    Ui::WKLEditSplitJoinView m_splitJoin;
    Ui::WKLEditSummarizeView m_summarize;
    Ui::QUILEditXPathProcessorView m_xpath;
    Ui::QUILEditConditionalProcessorView m_conditional;
    Ui::QUILEditRemoveTagView m_removeTag;
    Ui::QUILEditXSLTView m_xslt;
};

ProcessorPanel::ProcessorPanel(EditSheet& sheet) : m_sheet(sheet), m_panels(panelOf)
{
    addTextPanels();
    addStructurePanels();
    addMarkupPanels();
}

void ProcessorPanel::addTextPanels()
{
    auto& fr = installForm(m_sheet, m_findReplace);
    m_panels.add(
        {QStringLiteral("WKLEditFindReplaceView"),
         // Shown with control characters escaped, so that one line can show and take them.
         {Bind::row<Box>("findString", fr.WKLEditFindEntryField, {.escaped = true}),
          Bind::row<Box>("replaceString", fr.WKLEditReplaceEntryField, {.escaped = true}),
          Bind::row<Box>("findReplaceShouldUseRegex", fr.QUILEditFindReplaceUseRegexCheckbox)}});

    auto& tb = installForm(m_sheet, m_textBetween);
    m_panels.add(
        {QStringLiteral("WKLEditTextBetweenView"),
         {Bind::row<Box>("startString", tb.WKLEditTextBetweenStartField),
          Bind::row<Box>("endString", tb.WKLEditTextBetweenEndField),
          Bind::row<Box>("textbtwnIgnoreCase", tb.WKLEditTextBetweenIgnoreCaseCheckbox),
          Bind::row<Box>("textbtwnIncludeStart", tb.WKLEditTextBetweenIncludeStartCheckbox),
          Bind::row<Box>("textbtwnIncludeEnd", tb.WKLEditTextBetweenIncludeEndCheckbox)}});

    auto& tn = installForm(m_sheet, m_textNear);
    m_panels.add(
        {QStringLiteral("WKLEditTextNearView"),
         {Bind::row<Box>("textNearWithinBytes", tn.WKLEditTextNearNumChars),
          Bind::row<Box>("textNearSearchString", tn.WKLEditTextNearSearchStr),
          Bind::row<Box>("textNearPositionMethod", tn.WKLEditTextNearPositionPopUp),
          Bind::row<Box>("textNearIgnoreCase", tn.WKLEditTextNearIgnoreCaseCheckbox),
          Bind::row<Box>("textNearAllowOverlap", tn.WKLEditTextNearAllowOverlapCheckbox)}});

    auto& st = installForm(m_sheet, m_strip);
    m_panels.add({QStringLiteral("WKLEditStripView"),
                  {Bind::row<Box>("stripTags", st.WKLEditStripTagsCheckbox),
                   Bind::row<Box>("stripReturns", st.WKLEditStripReturnsCheckbox),
                   Bind::row<Box>("stripTabs", st.WKLEditStripTabsCheckbox),
                   Bind::row<Box>("stripChar", st.WKLEditStripCharCheckbox),
                   Bind::row<Box>("stripBlankLines", st.WKLEditStripBlankLinesCheckbox),
                   Bind::row<Box>("stripTrim", st.WKLEditStripTrimCheckbox),
                   Bind::row<Box>("stripCharString", st.WKLEditStripCharEntryField)}});

    auto& re = installForm(m_sheet, m_regex);
    m_panels.add({QStringLiteral("WKLEditRegexView"),
                  {Bind::row<Box>("regexString", re.WKLEditRegexEntryField),
                   Bind::row<Box>("regexExtended", re.WKLEditRegexExtended),
                   Bind::row<Box>("regexIgnoreCase", re.WKLEditRegexIgnoreCase),
                   Bind::row<Box>("regexUseNewlines", re.WKLEditRegexUseNewlines)}});

    auto& wr = installForm(m_sheet, m_wrap);
    m_panels.add({QStringLiteral("WKLEditWrapView"),
                  {Bind::row<Box>("wrapStart", wr.WKLWrapStartField),
                   Bind::row<Box>("wrapEnd", wr.WKLWrapEndField)}});

    installForm(m_sheet, m_unifyLinefeeds);
    m_panels.add({QStringLiteral("WKLEditUnifyLinefeedsView"), {unifyLineEnd()}});

    auto& sj = installForm(m_sheet, m_splitJoin);
    m_panels.add({QStringLiteral("WKLEditSplitJoinView"),
                  {Bind::row<Box>("splitJoinSetting", sj.QUILEditSplitJoinPopUp),
                   Bind::row<Box>("splitJoinString", sj.WKLEditSplitJoinField)}});

    auto& su = installForm(m_sheet, m_summarize);
    m_panels.add({QStringLiteral("WKLEditSummarizeView"),
                  {Bind::row<Box>("summarizeNumSentences", su.WKLEditSummarizeSentencesField)}});
}

void ProcessorPanel::addStructurePanels()
{
    auto& ux = installForm(m_sheet, m_unixCommand);
    QTableView* table = ux.WKLEditUNIXCommandArgsTable;
    m_arguments = new ProcessorArgsTableModel(table);
    table->setModel(m_arguments);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setSelectionMode(QAbstractItemView::SingleSelection);
    QObject::connect(ux.WKLEditUNIXCommandArgsAddButton, &QPushButton::clicked, table,
                     [this] { handleEditUNIXCommandArgsButton(true); });
    QObject::connect(ux.WKLEditUNIXCommandArgsRemoveButton, &QPushButton::clicked, table,
                     [this] { handleEditUNIXCommandArgsButton(false); });
    m_panels.add({QStringLiteral("WKLEditUNIXCmdView"),
                  {Bind::row<Box>("unixCMDStr", ux.WKLEditUNIXCommandCmdField),
                   Bind::row<Box>("unixCMDUnifyLF", ux.WKLEditUNIXCommandForceLF),
                   Bind::row<Box>("unixCMDForceASCII", ux.QUILEditUNIXCommandForceASCII)}});

    auto& tb = installForm(m_sheet, m_table);
    QWidget* method = tb.WKLEditTableMethodRadioButtons;
    m_panels.add(
        {QStringLiteral("WKLEditTableView"),
         {Bind::row<Box>("tableExtractAll", method),
          Bind::row<Box>("tableSpecific", tb.WKLEditTableSpecificTableEntryField),
          Bind::row<Box>("tableMakeHTMLIntoArray", tb.WKLEditTableMakeHTMLIntoArrayCheckbox),
          Bind::row<Box>("tableExtractRowCol", tb.WKLEditTableSpecificRowColCheckbox),
          Bind::row<Box>("tableSpecificRow", tb.WKLEditTableSpecificRowEntryField),
          Bind::row<Box>("tableSpecificCol", tb.WKLEditTableSpecificColEntryField)}});

    auto& ex = installForm(m_sheet, m_excerpt);
    m_panels.add({QStringLiteral("WKLEditExcerptView"),
                  {Bind::row<Box>("excerptStart", ex.WKLEditExcerptStartField),
                   Bind::row<Box>("excerptEnd", ex.WKLEditExcerptEndField,
                                  {.empty = [] { return QString(); }}),
                   Bind::row<Box>("excerptType", ex.QUILEditExcerptTypeRadioButtons,
                                  {.unshown = {"WKLEditWindowController", "doHandleEditProcessor",
                                               "Selecting cell with tag %d from ExcerptType radio "
                                               "buttons."}}),
                   Bind::row<Box>("excerptRowsCols", ex.QUILEditExcerptArrayRowColsSelector)}});

    auto& fl = installForm(m_sheet, m_fixLinks);
    m_panels.add({QStringLiteral("WKLEditFixLinksView"),
                  {Bind::row<Box>("fixLinksMethod", fl.WKLFixLinksMethodSelector),
                   Bind::row<Box>("fixLinksAHREF", fl.WKLFixLinksAHREFCheckbox),
                   Bind::row<Box>("fixLinksIMGSRC", fl.WKLFixLinksIMGSRCCheckbox)}});

    auto& co = installForm(m_sheet, m_conditional);
    m_panels.add(
        {QStringLiteral("QUILEditConditionalProcessorView"),
         {Bind::row<Box>("conditionalMatchType", co.QUILConditionalMatchTypePopUp),
          Bind::row<Box>("conditionalMatchString", co.QUILConditionalMatchTextField),
          Bind::row<Box>("conditionalIgnoreCase", co.QUILConditionalIgnoreCaseCheckbox),
          // Passing an empty text is a choice only of the blocking action.
          Bind::row<Box>(
              "conditionalThenActionType", co.QUILConditionalThenRadioButtons,
              {.enables = {co.QUILConditionalPassEmptyCheckbox}, .enabledAt = conditionalBlockTag}),
          Bind::row<Box>("conditionalThenActionScope", co.QUILConditionalThenScopePopUp),
          Bind::row<Box>("conditionalShouldPassEmpty", co.QUILConditionalPassEmptyCheckbox),
          Bind::row<Box>("conditionalReplaceText", co.QUILConditionalReplaceTextField)}});
}

void ProcessorPanel::addMarkupPanels()
{
    auto& he = installForm(m_sheet, m_htmlEntities);
    QComboBox* toFrom = he.QUILEditHTMLEntitiesToFromPopUp;
    m_panels.add({QStringLiteral("QUILEditHTMLEntitiesView"),
                  {Bind::row<Box>("htmlEntitiesToFromSetting", toFrom)}});

    auto& xp = installForm(m_sheet, m_xpath);
    m_panels.add({QStringLiteral("QUILEditXPathProcessorView"),
                  {Bind::row<Box>("xpathCommandString", xp.QUILEditXPathCommandField),
                   Bind::row<Box>("xpathCommandStringMethod", xp.QUILEditXpathStringMethodPopUp),
                   Bind::row<Box>("xpathTidyXML", xp.QUILEditXpathTidyXMLCheckbox),
                   Bind::row<Box>("xpathTidyHTML", xp.QUILEditXpathTidyHTMLCheckbox)}});

    auto& rt = installForm(m_sheet, m_removeTag);
    m_panels.add(
        {QStringLiteral("QUILEditRemoveTagView"),
         {tagList(),
          Bind::row<Box>("removeTagShouldRemoveTagOnly", rt.QUILRemoveTagRadioButtons, {.on = 1}),
          Bind::row<Box>("filterTagFilterType", rt.QUILFilterTagFilterTypeButtons)}});

    installForm(m_sheet, m_xslt);
    m_panels.add({QStringLiteral("QUILEditXSLTView"), {xsltSettings()}});
}

void ProcessorPanel::handleEditUNIXCommandArgsButton(bool add)
{
    const auto box = std::dynamic_pointer_cast<Box>(m_arguments->objectToEdit());
    if (!box)
        return;
    QStringList arguments = box->unixCMDArgs();
    const QModelIndexList selected =
        m_unixCommand.WKLEditUNIXCommandArgsTable->selectionModel()->selectedRows();
    if (add)
        arguments.append(QStringLiteral(""));
    else if (!selected.isEmpty() && selected.first().row() < arguments.size())
        arguments.removeAt(selected.first().row());
    box->setUnixCMDArgs(arguments);
    m_arguments->reload();
}

Binding ProcessorPanel::unifyLineEnd()
{
    QComboBox* popUp = m_unifyLinefeeds.WKLEditUnifyLineFeedsPopUp;
    EditSheet* sheet = &m_sheet;
    return {
        "unifyLFSetting",
        {popUp},
        [=](const Box& box) {
            const QString setting = box.unifyLFSetting();
            if (setting.isEmpty())
                return;
            const int position = int(lineEnds.indexOf(setting));
            if (position < 0) {
                Console::log("WKLEditWindowController", "doHandleEditProcessor", Console::Error,
                             cocoaFormat(QStringLiteral("Unknown unifyLFSetting:%@"), {setting}));
                return;
            }
            selectPosition(popUp, position);
        },
        [=](Box& box) {
            const int tag = selectedTag(popUp);
            if (tag >= 0 && tag < lineEnds.size()) {
                box.setUnifyLFSetting(lineEnds.at(tag));
                return;
            }
            Console::log("WKLEditWindowController", "doHandleProcessorObjectEdits", Console::Error,
                         cocoaFormat(QStringLiteral("Unknown Unify Linefeed Menu Selection:%@"),
                                     {popUp->currentText()}));
            logger(*sheet).sendLogMessageWithPriority(
                QStringLiteral("ERROR: Unknown Unify Linefeed Menu Selection"), LogPriority::Quiet);
        }};
}

Binding ProcessorPanel::tagList()
{
    QComboBox* popUp = m_removeTag.QUILRemoveTagPopUp;
    EditSheet* sheet = &m_sheet;
    return {"removeTagChosenTagString",
            {popUp},
            [=](const Box& box) {
                AppControllerServices* controller = appController(*sheet);
                const std::optional<QStringList> tags =
                    controller ? std::optional(controller->listOfTagsToRemove()) : std::nullopt;
                const auto report = [](const QString& text) {
                    Console::log("Edit Window Controller", "Handle Edit Processor", Console::Error,
                                 QStringLiteral("QUILProcessorTypeKeyFilterTag:") + text);
                };
                if (tags) {
                    popUp->clear();
                    popUp->addItems(*tags);
                } else {
                    report(QStringLiteral("removeTagList NIL!"));
                }
                const QString chosen = box.removeTagChosenTagString();
                if (tags && tags->contains(chosen)) {
                    selectTitle(popUp, chosen);
                } else if (chosen.isEmpty()) {
                    selectPosition(popUp, 0);
                } else {
                    report(QStringLiteral("removeTagList does not contain removeTagChosenString"));
                    report(cocoaFormat(QStringLiteral("removeTagList:%@"),
                                       {tags ? QVariant(*tags) : QVariant()}));
                    report(cocoaFormat(QStringLiteral("removeTagChosenString:%@"), {chosen}));
                }
            },
            [=](Box& box) { box.setRemoveTagChosenTagString(popUp->currentText()); }};
}

Binding ProcessorPanel::xsltSettings()
{
    QPlainTextEdit* text = m_xslt.QUILEditXSLTTextView;
    QWidget* options = m_xslt.QUILEditXSLTCheckboxMatrix;
    QList<QWidget*> controls{text};
    for (QAbstractButton* cell : cells(options))
        controls << cell;
    return {QStringLiteral("baseSettingsDict"), controls,
            [=](const Box& box) {
                for (QAbstractButton* cell : cells(options))
                    cell->setChecked(false);
                const QVariantMap base = box.baseSettingsDict();
                if (!base.contains(QUILProcessorObjKeyXSLTSettings)) {
                    text->clear();
                    return;
                }
                const QVariantMap settings = base.value(QUILProcessorObjKeyXSLTSettings).toMap();
                text->setPlainText(settings.value(QUILProcessorObjKeyXSLTStylesheet).toString());
                for (int tag = 0; tag < xsltOptionKeys.size(); ++tag) {
                    if (settings.contains(xsltOptionKeys.at(tag)))
                        selectCellTag(options, tag);
                }
            },
            [=](Box& box) {
                QVariantMap settings{{QUILProcessorObjKeyXSLTStylesheet, text->toPlainText()}};
                for (QAbstractButton* cell : cells(options)) {
                    const int tag = cellTag(cell);
                    if (cell->isChecked() && tag >= 0 && tag < xsltOptionKeys.size())
                        settings.insert(xsltOptionKeys.at(tag), QStringLiteral("YES"));
                }
                QVariantMap base = box.baseSettingsDict();
                base.insert(QUILProcessorObjKeyXSLTSettings, settings);
                box.setBaseSettingsDict(base);
            }};
}

void ProcessorPanel::fill(BoxBaseObj& copy)
{
    // The argument table reads the copy's list afresh from now on.
    m_arguments->setObjectToEdit(copy.weak_from_this().lock());
    auto* box = dynamic_cast<Box*>(&copy);
    const QString subtype = copy.subtype();
    if (isSettingsless(subtype)) {
        m_sheet.showDefaultPanel();
        return;
    }
    if (!box || !m_panels.fill(subtype, *box)) {
        Console::log("Edit Window Controller", "Handle Edit Processor", Console::Warning,
                     cocoaFormat(QStringLiteral("subtype %@ (UNHANDLED)"), {subtype}));
        // A known subtype without a panel (Concatenate) keeps its own name as the title.
        if (!SubtypeRegistry::find(ProcessorRegistry::subtypes(), subtype))
            setPanelBoxTitle(m_sheet, QStringLiteral("Unknown Subtype"));
        m_sheet.showDefaultPanel();
        return;
    }
    m_sheet.showPanel(m_panels.find(subtype)->viewName);
}

void ProcessorPanel::writeBack(BoxBaseObj& copy)
{
    auto* box = dynamic_cast<Box*>(&copy);
    const QString subtype = copy.subtype();
    const auto debug = [](const QString& text) {
        Console::log("WKLEditWindowController", "doHandleProcessorObjectEdits", Console::Debug,
                     text);
    };
    if (subtype == WCKProcessorTypeKeyNOOP) {
        debug(QStringLiteral("NOOP"));
    } else if (isSettingsless(subtype)) {
        debug(QStringLiteral("TEST"));
    } else if (!box || !m_panels.writeBack(subtype, *box)) {
        debug(cocoaFormat(QStringLiteral("UNKNOWN/UNHANDLED SUBTYPE:%@"), {subtype}));
    }
}

} // namespace

std::unique_ptr<KindPanel> makeProcessorPanel(EditSheet& sheet)
{
    return std::make_unique<ProcessorPanel>(sheet);
}
