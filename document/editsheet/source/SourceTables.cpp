/*
 * Gives the tables of the source panels their models and keeps them showing the copy under edit.
 * connectTables installs the models, showCopyInTables hands the current copy to those that read
 * their rows from it, and reloadTable refreshes one table after its list was changed in code.
 * Until connectTables has run the tables have no model, so the casts in the other two give null
 * and they do nothing.
 */
#include "document/editsheet/source/SourcePanel.h"

#include <QHeaderView>
#include <QItemSelectionModel>

#include "document/editsheet/source/SoapParametersTableModel.h"
#include "document/editsheet/tables/CURLFormDataTableModel.h"
#include "document/editsheet/tables/CURLHeaderLinesTableModel.h"
#include "document/editsheet/tables/ExpertURLArgsTableModel.h"
#include "document/editsheet/tables/SourceArgsTableModel.h"
#include "document/editsheet/tables/URLListTableModel.h"

void SourcePanel::connectTables()
{
    // The panels' Ui objects must already exist when this runs.
    QTableView* urls = m_urlList->WKLEditSourceTypeURLListTableView;
    // The sheet itself prepares the drops and the cell-edit guard of the URL list.
    urls->setModel(new URLListTableModel(urls));
    QTableView* expertArgs = m_expertURL->WKLEditSourceTypeExpertURLArgsTableView;
    expertArgs->setModel(new ExpertURLArgsTableModel(expertArgs));
    QTableView* commandArgs = m_unixCommand->WKLEditSourceTypeUNIXCommandArgsTableView;
    commandArgs->setModel(new SourceArgsTableModel(commandArgs));
    QTableView* headerLines = m_curl->WKLEditSourceTypeCURLHeaderLinesTable;
    headerLines->setModel(new CURLHeaderLinesTableModel(headerLines));
    QTableView* formData = m_curl->WKLEditSourceTypeCURLFormDataTable;
    // setModel takes no ownership, so the table is passed as the model's parent, which deletes the
    // model with it.
    formData->setModel(new CURLFormDataTableModel(formData));
    QTableView* soap = m_soap->QUILEditSourceTypeSOAPParametersTableView;
    // This model works on the sheet's own m_soapParameters, not on the box, which is why
    // showCopyInTables leaves it out.
    soap->setModel(new SoapParametersTableModel(m_soapParameters, soap));
    for (QTableView* table : {urls, expertArgs, commandArgs, headerLines, formData, soap})
        table->horizontalHeader()->setStretchLastSection(true);
}

void SourcePanel::showCopyInTables(const BoxPtr& copy)
{
    for (QTableView* table : {m_urlList->WKLEditSourceTypeURLListTableView,
                              m_expertURL->WKLEditSourceTypeExpertURLArgsTableView,
                              m_unixCommand->WKLEditSourceTypeUNIXCommandArgsTableView,
                              m_curl->WKLEditSourceTypeCURLHeaderLinesTable,
                              m_curl->WKLEditSourceTypeCURLFormDataTable})
        if (auto* model = qobject_cast<EditSheetTableModel*>(table->model()))
            model->setObjectToEdit(copy);
}

void SourcePanel::reloadTable(QTableView* table)
{
    // The SOAP model is not an EditSheetTableModel, so it needs a cast of its own.
    if (auto* model = qobject_cast<EditSheetTableModel*>(table->model()))
        model->reload();
    else if (auto* parameters = qobject_cast<SoapParametersTableModel*>(table->model()))
        parameters->reload();
}
