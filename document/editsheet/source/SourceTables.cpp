#include "document/editsheet/source/SourcePanel.h"

void SourcePanel::connectTables()
{
}

void SourcePanel::reloadTable(QTableView*)
{
}
