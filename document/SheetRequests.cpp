// The sheets a document asks its window for (the edit sheet, the presets sheet) and the
// presets that the menus and the presets sheet change: requests to the views, not the model.
#include "document/MyDocument.h"

#include "document/DocumentPresets.h"

void MyDocument::doStartEditSheet()
{
    for (const BoxPtr& box : BoxList(m_boxes))
        if (box->selected())
            NEWraiseEditWindow(box);
}

void MyDocument::NEWraiseEditWindow(const BoxPtr& box)
{
    Q_EMIT editSheetRequested(box, false);
}

void MyDocument::raiseEditSheetOnWindow()
{
    Q_EMIT editSheetRequested(curBoxObj(), true);
}

void MyDocument::doHandleAddToPresetsRequest()
{
    if (DocumentPresets::add(curBoxObj()))
        Q_EMIT presetsChanged();
}

void MyDocument::doHandleEditPresetsRequest()
{
    Q_EMIT presetsSheetRequested();
}

QStringList MyDocument::doHandleDeletePresetRequest(int row)
{
    const QStringList found = DocumentPresets::deleteRow(row);
    if (!found.isEmpty())
        Q_EMIT presetsChanged();
    return found;
}
