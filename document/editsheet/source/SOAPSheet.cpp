/*
 * Edits a SOAP source whose settings are stored as one dictionary. fill() spreads the dictionary
 * over the controls and copies its parameter list into the sheet; writeBack() gathers both into a
 * new dictionary. In between, the table model edits the sheet's list in place by reference, and
 * the add and remove buttons change the same list through parameterClicked(). Code that changes
 * the list outside the model must call the model's reload() afterwards.
 */
#include <QTableView>

#include "document/editsheet/SubtypeSheet.h"
#include "document/editsheet/source/PanelControls.h"
#include "document/editsheet/source/SoapParametersTableModel.h"
#include "engine/sources/BoxSourceObject.h"

#include "ui_QUILEditSourceSOAPView.h"

namespace {

// A call of a web service: its endpoint, method and named parameters.
class SOAPSheet : public FormSheet<BoxSourceObject, Ui::QUILEditSourceSOAPView>
{
public:
    explicit SOAPSheet(EditSheet& sheet) : FormSheet(sheet)
    {
        // The call style's items carry their protocol numbers as tags.
        for (int tag = 0; tag < m_form.QUILEditSourceTypeSOAPCallStylePopUp->count(); ++tag)
            m_form.QUILEditSourceTypeSOAPCallStylePopUp->setItemData(tag, tag);
        QTableView* table = m_form.QUILEditSourceTypeSOAPParametersTableView;
        // The model keeps a reference to m_parameters rather than a copy, so table edits land
        // directly in the list that writeBack() stores. The table is the model's parent and
        // deletes it.
        m_parameterRows = new SoapParametersTableModel(m_parameters, table);
        PanelControls::setTableModel(table, m_parameterRows);
        PanelControls::onClicks({m_form.QUILEditSourceTypeSOAPParametersAddButton,
                                 m_form.QUILEditSourceTypeSOAPParametersRemoveButton},
                                [this](QAbstractButton* sender) { parameterClicked(sender); });
    }

    QList<FieldBinding<Box>> bindings() override
    {
        // The parameters live in the sheet, not in a control: the dictionary is written at
        // every OK.
        return {{"sourceSOAPSettings",
                 {},
                 [this](const Box& box) { fill(box); },
                 [this](Box& box) { writeBack(box); }}};
    }

private:
    void fill(const BoxSourceObject& box)
    {
        auto& so = m_form;
        const QVariantMap soap = box.sourceSOAPSettings();
        so.QUILEditSourceTypeSOAPEndpointField->setText(
            soap.value(QStringLiteral("endpoint")).toString());
        so.QUILEditSourceTypeSOAPNamespaceField->setText(
            soap.value(QStringLiteral("namespace")).toString());
        so.QUILEditSourceTypeSOAPActionField->setText(
            soap.value(QStringLiteral("action")).toString());
        so.QUILEditSourceTypeSOAPMethodNameField->setText(
            soap.value(QStringLiteral("methodname")).toString());
        // A missing protocol reads as 0. A number without an item, such as 9 in a pop-up of three,
        // selects nothing, and the second call then falls back to tag 0.
        if (!PanelControls::selectTag(so.QUILEditSourceTypeSOAPCallStylePopUp,
                                      soap.value(QStringLiteral("protocol")).toInt()))
            PanelControls::selectTag(so.QUILEditSourceTypeSOAPCallStylePopUp, 0);
        if (!PanelControls::selectCell(so.QUILEditSourceTypeSOAPResultsTypeSelector,
                                       soap.value(QStringLiteral("resultstype")).toInt()))
            PanelControls::selectCell(so.QUILEditSourceTypeSOAPResultsTypeSelector, 0);
        // The list is replaced behind the model's back, so the reload must follow or the table
        // would go on with the rows of the previous box.
        m_parameters = soap.value(QStringLiteral("parameters")).toList();
        m_parameterRows->reload();
    }

    void writeBack(BoxSourceObject& box)
    {
        auto& so = m_form;
        // Starting from an empty dictionary drops keys this panel does not write. A cleared text
        // field leaves its key out, which fill() later reads as empty text.
        QVariantMap soap;
        const auto putIfNotEmpty = [&soap](const char* key, const QString& text) {
            if (!text.isEmpty())
                soap.insert(QLatin1String(key), text);
        };
        putIfNotEmpty("endpoint", so.QUILEditSourceTypeSOAPEndpointField->text());
        putIfNotEmpty("namespace", so.QUILEditSourceTypeSOAPNamespaceField->text());
        putIfNotEmpty("action", so.QUILEditSourceTypeSOAPActionField->text());
        putIfNotEmpty("methodname", so.QUILEditSourceTypeSOAPMethodNameField->text());
        soap.insert(QStringLiteral("protocol"),
                    so.QUILEditSourceTypeSOAPCallStylePopUp->currentData().toInt());
        // With no cell checked, selectedCell() answers -1; this stores 0 instead, the same default
        // that fill() uses.
        soap.insert(
            QStringLiteral("resultstype"),
            qMax(0, PanelControls::selectedCell(so.QUILEditSourceTypeSOAPResultsTypeSelector)));
        soap.insert(QStringLiteral("parameters"), m_parameters);
        box.setSourceSOAPSettings(soap);
    }

    void parameterClicked(QAbstractButton* sender)
    {
        // Between edits there is no copy to receive the list, so clicks are ignored.
        if (!copyUnderEdit())
            return;
        const QVariantMap added{{QStringLiteral("name"), PanelControls::EmptyRow},
                                {QStringLiteral("value"), PanelControls::EmptyRow}};
        // The button's title picks the action, so the two buttons must be titled "+" and "-";
        // another title changes nothing.
        PanelControls::applyListButton(
            m_parameters, sender->text(), added,
            PanelControls::selectedTableRow(m_form.QUILEditSourceTypeSOAPParametersTableView));
        // The reset also clears the table's selection, so removing a second row needs a new
        // selection first.
        m_parameterRows->reload();
    }

    // The parameters under edit ({"name", "value"} dictionaries): the one value of the panel
    // that lives in the sheet rather than in the controls or the copy.
    QVariantList m_parameters;
    // Set in the constructor and owned by the table.
    SoapParametersTableModel* m_parameterRows = nullptr;
};

const SheetEntry<SOAPSheet> soapSheetEntry("QUILEditSourceSOAPView");

} // namespace
