/*
 * Edits a base address, the range in it to be replaced, and what replaces it. The range travels as
 * text in its own field: the range button builds that text from the selection in the base URL
 * field, and the binding carries it to and from the box. Both the button and the filling of the
 * panel end in showSelection, which repeats the address in a separate view with the range in red.
 */
#include <QTextCharFormat>
#include <QTextCursor>

#include "document/editsheet/RowBindings.h"
#include "document/editsheet/SubtypeSheet.h"
#include "document/editsheet/source/PanelControls.h"
#include "engine/sources/BoxSourceObject.h"

#include "ui_WKLEditSourceURLGeneratorView.h"

namespace {

// Addresses made from a base address whose marked range is replaced by numbers or by the
// lines of a file.
class URLGeneratorSheet : public FormSheet<BoxSourceObject, Ui::WKLEditSourceURLGeneratorView>
{
public:
    explicit URLGeneratorSheet(EditSheet& sheet) : FormSheet(sheet)
    {
        QObject::connect(m_form.WKLEditSourceTypeURLGenListFileButton, &QAbstractButton::clicked,
                         m_form.WKLEditSourceTypeURLGenListFileButton, [this] {
                             PanelControls::choosePathInto(
                                 m_form.WKLEditSourceTypeURLGenListFileField, false,
                                 "LogVerboseSetURLGenListFilePathCancel",
                                 "LogVerboseSetURLGenListFilePath", m_sheet.sheetWindow());
                         });
        // The button serves as context object too, so the connection ends when the button is
        // destroyed.
        QObject::connect(m_form.WKLEditSourceTypeURLGenRangeButton, &QAbstractButton::clicked,
                         m_form.WKLEditSourceTypeURLGenRangeButton,
                         [this] { setRangeFromSelection(); });
    }

    QList<FieldBinding<Box>> bindings() override
    {
        auto& ug = m_form;
        QLineEdit* range = ug.WKLEditSourceTypeURLGenRangeInfoField;
        // The range binding is written out by hand because filling it also draws the preview. Its
        // lambdas outlive this call, so they capture the local pointer range by value.
        return {
            Bind::row<Box>("urlgenBaseURLField", ug.WKLEditSourceTypeURLGenBaseURLField),
            {"urlgenReplaceRangeString",
             {range},
             [=, this](const Box& box) {
                 range->setText(box.urlgenReplaceRangeString());
                 int location = 0;
                 int length = 0;
                 // The address comes from the box and not from the field, so the preview does not
                 // depend on the base URL binding having been filled first. Text that is no range,
                 // or a range of length 0, draws nothing.
                 if (PanelControls::parseRange(box.urlgenReplaceRangeString(), &location, &length)
                     && length > 0)
                     showSelection(box.urlgenBaseURLField(), location, length);
             },
             [=](Box& box) { box.setUrlgenReplaceRangeString(range->text()); }},
            Bind::row<Box>("urlgenMethod", ug.WKLEditSourceTypeURLGenMethodSelector),
            Bind::row<Box>("urlgenStartField", ug.WKLEditSourceTypeURLGenStartField),
            Bind::row<Box>("urlgenEndField", ug.WKLEditSourceTypeURLGenEndField),
            Bind::row<Box>("urlgenShouldPad", ug.WKLEditSourceTypeURLGenShouldPadSelector),
            Bind::row<Box>("urlgenFilePath", ug.WKLEditSourceTypeURLGenListFileField)};
    }

private:
    void setRangeFromSelection()
    {
        // The base URL field is its own editor: its selection is the range the user marked.
        const QLineEdit* base = m_form.WKLEditSourceTypeURLGenBaseURLField;
        // selectionStart is -1 without a selection, so the cursor position stands in for it. A
        // cursor at 4 with nothing selected gives location 4 and length 0.
        const int location =
            base->hasSelectedText() ? base->selectionStart() : base->cursorPosition();
        const int length = int(base->selectedText().size());
        // Only the field changes here; the box receives the range when the binding writes the
        // field back.
        m_form.WKLEditSourceTypeURLGenRangeInfoField->setText(
            PanelControls::rangeText(location, length));
        showSelection(base->text(), location, length);
    }

    void showSelection(const QString& baseURL, int location, int length)
    {
        QTextEdit* view = m_form.WKLEditSourceTypeURLGenURLSelectionView;
        // The text is set first because the positions below index into it.
        view->setPlainText(baseURL);
        // Both ends are clamped, as a stored range may not fit the address and setPosition needs a
        // position inside the document. In "page01.html" (11 characters) location 4 and length 2
        // give 4 to 6, colouring "01"; location 9 and length 5 give 9 to 11; location 20 gives 11
        // to 11, which colours nothing.
        const int start = qBound(0, location, int(baseURL.size()));
        const int end = qBound(start, location + length, int(baseURL.size()));
        QTextCursor cursor(view->document());
        cursor.setPosition(start);
        // KeepAnchor leaves the anchor at start, which makes the selection that the red format is
        // merged into.
        cursor.setPosition(end, QTextCursor::KeepAnchor);
        QTextCharFormat red;
        red.setForeground(Qt::red);
        cursor.mergeCharFormat(red);
    }
};

const SheetEntry<URLGeneratorSheet> urlGeneratorSheetEntry("WKLEditSourceURLGeneratorView");

} // namespace
