/*
 * Binds a command field, a method popup and two tidy checkboxes to four keys of the box. The rows
 * are independent: ticking one tidy option leaves the other as it is. A static entry registers the
 * sheet under the name of its view.
 */
#include "document/editsheet/RowBindings.h"
#include "document/editsheet/SubtypeSheet.h"
#include "engine/processors/BoxProcessorObject.h"

#include "ui_QUILEditXPathProcessorView.h"

namespace {

// The nodes a path finds in the text read as a document.
class XPathSheet : public FormSheet<BoxProcessorObject, Ui::QUILEditXPathProcessorView>
{
public:
    using FormSheet::FormSheet;

    QList<FieldBinding<Box>> bindings() override
    {
        auto& xp = m_form;
        return {Bind::row<Box>("xpathCommandString", xp.QUILEditXPathCommandField),
                Bind::row<Box>("xpathCommandStringMethod", xp.QUILEditXpathStringMethodPopUp),
                Bind::row<Box>("xpathTidyXML", xp.QUILEditXpathTidyXMLCheckbox),
                Bind::row<Box>("xpathTidyHTML", xp.QUILEditXpathTidyHTMLCheckbox)};
    }
};

const SheetEntry<XPathSheet> xPathSheetEntry("QUILEditXPathProcessorView");

} // namespace
