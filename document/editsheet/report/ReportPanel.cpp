#include <QTableView>
#include <QWidget>

#include "document/editsheet/EditSheet.h"
#include "document/editsheet/KindPanel.h"
#include "document/editsheet/RowBindings.h"
#include "document/editsheet/processor/SheetControls.h"
#include "document/editsheet/source/PanelControls.h"
#include "document/editsheet/tables/ReportInputsTableModel.h"
#include "engine/reports/BoxReportObject.h"
#include "engine/reports/ReportTypeKeys.h"
#include "toolkit/foundation/CocoaFormat.h"
#include "toolkit/foundation/Console.h"

#include "ui_QUILEditReportConditionalView.h"
#include "ui_WKLEditReportBasicView.h"
#include "ui_WKLEditReportTemplateView.h"

using namespace SheetControls;

namespace {

using Box = BoxReportObject;
using Binding = FieldBinding<Box>;

const QStringList conditionalInputs = {QStringLiteral("Input One"), QStringLiteral("Input Two"),
                                       QStringLiteral("Input Three")};

// What the conditional-data panel would offer for the chosen data type; it offers the
// same controls for every type, so only the diagnostic remains.
void doSetupConditionalOptions(const QVariant& sender)
{
    Console::log("WKLEditWindowController", "doSetupConditionalOptions",
                 cocoaFormat(QStringLiteral("sender:%@"), {sender}));
}

// The report kind has no registry of subtypes: its panels are named here.
QString panelOf(const QString& subtype)
{
    if (subtype == WCKReportObjTypeKeyBasic)
        return QStringLiteral("WKLEditReportBasicView");
    if (subtype == WCKReportObjTypeKeyTemplate)
        return QStringLiteral("WKLEditReportTemplateView");
    if (subtype == QUILReportObjTypeKeyConditional)
        return QStringLiteral("QUILEditReportConditionalView");
    return {};
}

class ReportPanel : public KindPanel
{
public:
    explicit ReportPanel(EditSheet& sheet);

    void fill(BoxBaseObj& copy) override;
    void writeBack(BoxBaseObj& copy) override;
    QStringList boundKeys(const QString& subtype) const override { return m_panels.keys(subtype); }

private:
    void addConditionalPanel();

    EditSheet& m_sheet;
    SubtypePanels<Box> m_panels;
    ReportInputsTableModel* m_inputs = nullptr;

    Ui::WKLEditReportBasicView m_basic;
    Ui::WKLEditReportTemplateView m_template;
    Ui::QUILEditReportConditionalView m_conditional;
};

ReportPanel::ReportPanel(EditSheet& sheet) : m_sheet(sheet), m_panels(panelOf)
{
    auto& ba = installForm(m_sheet, m_basic);
    // The sheet sets the table up for dragging rows when its window loads.
    m_inputs = new ReportInputsTableModel(ba.WKLEditReportTypeBasicTableView);
    ba.WKLEditReportTypeBasicTableView->setModel(m_inputs);
    m_panels.add(
        {QStringLiteral("WKLEditReportBasicView"),
         {Bind::row<Box>("boxReportBasicShowSource", ba.WKLEditReportTypeBasicShowSourceCheckbox),
          Bind::row<Box>("boxReportBasicShowSourceAsLink",
                         ba.WKLEditReportTypeBasicShowSourceAsLinkCheckbox),
          Bind::row<Box>("boxReportBasicHeader", ba.WKLEditReportTypeBasicHeaderField),
          Bind::row<Box>("boxReportBasicFooter", ba.WKLEditReportTypeBasicFooterField)}});

    auto& te = installForm(m_sheet, m_template);
    QComboBox* type = te.WKLEditReportTypeTemplateTypePopUp;
    m_panels.add({QStringLiteral("WKLEditReportTemplateView"),
                  {{"boxReportTemplateType",
                    {type},
                    [=](const Box& box) {
                        // A type past the items shows the last item.
                        selectPosition(type,
                                       std::min(box.boxReportTemplateType(), type->count() - 1));
                    },
                    [=](Box& box) { box.setBoxReportTemplateType(selectedPosition(type)); }},
                   Bind::row<Box>("boxReportTemplate", te.WKLEditReportTypeTemplateURLField)}});

    addConditionalPanel();
}

void ReportPanel::addConditionalPanel()
{
    auto& co = installForm(m_sheet, m_conditional);
    QComboBox* passBlock = co.QUILEditReportTypeConditionalPassBlockPopUp;
    QComboBox* inputs = co.QUILEditReportTypeConditionalInputsPopUp;
    QComboBox* types = co.QUILEditReportTypeConditionalTypesPopUp;
    QLineEdit* quantity = co.QUILEditReportTypeConditionalMatchQuanTextField;
    m_panels.add(
        {QStringLiteral("QUILEditReportConditionalView"),
         {{QString(),
           {},
           [=](const Box&) {
               Console::log("WKLEditWindowController", "doHandleEditReport",
                            QStringLiteral("QUILReportObjTypeKeyConditional"));
           },
           [=](Box&) {
               Console::log("WKLEditWindowController",
                            "QUILEditReportTypeConditionalPassBlockPopUp",
                            cocoaFormat(QStringLiteral("%d"), {selectedTag(passBlock)}));
               Console::log("WKLEditWindowController", "QUILEditReportTypeConditionalInputsPopUp",
                            cocoaFormat(QStringLiteral("title:%@"), {inputs->currentText()}));
               Console::log("WKLEditWindowController", "QUILEditReportTypeConditionalTypesPopUp",
                            cocoaFormat(QStringLiteral("%d"), {selectedTag(types)}));
           }},
          Bind::row<Box>("quilReportConditionalPassBlock", passBlock),
          {"quilReportConditionalWhichInput",
           {inputs},
           [=](const Box& box) {
               inputs->clear();
               inputs->addItems(conditionalInputs);
               if (!selectTitle(inputs, box.quilReportConditionalWhichInput()))
                   selectPosition(inputs, 0);
           },
           [=](Box& box) { box.setQuilReportConditionalWhichInput(inputs->currentText()); }},
          Bind::row<Box>("quilReportConditionalDataType", types),
          {QString(),
           {},
           [=](const Box& box) {
               Console::log("WKLEditWindowController", "doHandleEditReport",
                            cocoaFormat(QStringLiteral("quilReportConditionalDataType:%d"),
                                        {box.quilReportConditionalDataType()}));
               doSetupConditionalOptions(QVariant());
           },
           {}},
          Bind::row<Box>("quilReportConditionalCondition",
                         co.QUILEditReportTypeConditionalConditionPopUp),
          Bind::row<Box>("quilReportConditionalMatchModifier",
                         co.QUILEditReportTypeConditionalMatchModifierPopUp),
          Bind::row<Box>("quilReportConditionalMatchUnits",
                         co.QUILEditReportTypeConditionalMatchModUnitsPopUp),
          Bind::row<Box>("quilReportConditionalModifierType",
                         co.QUILEditReportTypeConditionalMatchTypeRadioButtons),
          {"quilReportConditionalMatchQuantity",
           {quantity},
           [=](const Box& box) {
               quantity->setText(box.quilReportConditionalMatchQuantity().toString());
           },
           [=](Box& box) {
               box.setQuilReportConditionalMatchQuantity(
                   PanelControls::leadingDouble(quantity->text()));
           }},
          Bind::row<Box>("quilReportConditionalMatchText",
                         co.QUILEditReportTypeConditionalMatchTextField)}});
}

void ReportPanel::fill(BoxBaseObj& copy)
{
    m_inputs->setDocument(m_sheet.creatorDoc());
    m_inputs->setEditedBox(m_sheet.inObjectToEditPointer());
    m_inputs->setObjectToEdit(copy.weak_from_this().lock());
    auto* box = dynamic_cast<Box*>(&copy);
    const QString subtype = copy.subtype();
    if (!box || !m_panels.fill(subtype, *box)) {
        // The panel box keeps what it showed.
        Console::log("WKLEditWindowController", "doHandleEditReport", Console::Error,
                     cocoaFormat(QStringLiteral("UNKNOWN/UNHANDLED SUBTYPE:%@"), {subtype}));
        return;
    }
    m_sheet.showPanel(m_panels.find(subtype)->viewName);
}

void ReportPanel::writeBack(BoxBaseObj& copy)
{
    auto* box = dynamic_cast<Box*>(&copy);
    const QString subtype = copy.subtype();
    if (!box || !m_panels.writeBack(subtype, *box)) {
        Console::log("WKLEditWindowController", "doHandleReportObjectEdits", Console::Debug,
                     cocoaFormat(QStringLiteral("UNKNOWN/UNHANDLED SUBTYPE:%@"), {subtype}));
    }
}

} // namespace

std::unique_ptr<KindPanel> makeReportPanel(EditSheet& sheet)
{
    return std::make_unique<ReportPanel>(sheet);
}
