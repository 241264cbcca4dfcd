/*
 * Edits one nested map inside the box's baseSettingsDict, which holds the stylesheet text and the
 * chosen options. Text and checkboxes share a single binding because they are stored together.
 * Filling resets the controls and then applies the map; writing back builds a new map from the
 * controls and puts it into the dictionary.
 */
#include <QAbstractButton>

#include "document/editsheet/SubtypeSheet.h"
#include "document/editsheet/processor/SheetControls.h"
#include "engine/processors/BoxProcessorObject.h"

#include "ui_QUILEditXSLTView.h"

namespace {

// The option keys, by checkbox tag.
const QStringList xsltOptionKeys = {
    QStringLiteral("NSXMLDocumentTidyXML"), QStringLiteral("NSXMLDocumentValidate"),
    QStringLiteral("NSXMLDocumentTidyHTML"), QStringLiteral("NSXMLDocumentXInclude")};

// The text transformed by a stylesheet, with the reading options of the document.
class XSLTSheet : public FormSheet<BoxProcessorObject, Ui::QUILEditXSLTView>
{
public:
    using FormSheet::FormSheet;

    QList<FieldBinding<Box>> bindings() override
    {
        QPlainTextEdit* text = m_form.QUILEditXSLTTextView;
        QWidget* options = m_form.QUILEditXSLTCheckboxMatrix;
        QList<QWidget*> controls{text};
        for (QAbstractButton* cell : SheetControls::cells(options))
            controls << cell;
        return {
            {QStringLiteral("baseSettingsDict"), controls,
             [=](const Box& box) {
                 // The loop over the tags below only ticks boxes, so one left on by an earlier
                 // fill has to be cleared first.
                 for (QAbstractButton* cell : SheetControls::cells(options))
                     cell->setChecked(false);
                 const QVariantMap base = box.baseSettingsDict();
                 if (!base.contains(QUILProcessorObjKeyXSLTSettings)) {
                     text->clear();
                     return;
                 }
                 const QVariantMap settings = base.value(QUILProcessorObjKeyXSLTSettings).toMap();
                 text->setPlainText(settings.value(QUILProcessorObjKeyXSLTStylesheet).toString());
                 for (int tag = 0; tag < xsltOptionKeys.size(); ++tag) {
                     // The presence of the key is what counts, not its value; writing back leaves
                     // out the keys of unticked boxes. Tag 2, for example, stands for
                     // NSXMLDocumentTidyHTML.
                     if (settings.contains(xsltOptionKeys.at(tag)))
                         SheetControls::selectCellTag(options, tag);
                 }
             },
             [=](Box& box) {
                 QVariantMap settings{{QUILProcessorObjKeyXSLTStylesheet, text->toPlainText()}};
                 for (QAbstractButton* cell : SheetControls::cells(options)) {
                     const int tag = SheetControls::cellTag(cell);
                     // A cell with a tag outside 0 to 3 has no key in the list and is skipped.
                     if (cell->isChecked() && tag >= 0 && tag < xsltOptionKeys.size())
                         settings.insert(xsltOptionKeys.at(tag), QStringLiteral("YES"));
                 }
                 // The dictionary is read, changed and set as a whole so that its other keys
                 // survive.
                 QVariantMap base = box.baseSettingsDict();
                 base.insert(QUILProcessorObjKeyXSLTSettings, settings);
                 box.setBaseSettingsDict(base);
             }}};
    }
};

const SheetEntry<XSLTSheet> xsltSheetEntry("QUILEditXSLTView");

} // namespace
