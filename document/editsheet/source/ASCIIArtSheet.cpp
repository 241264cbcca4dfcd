/*
 * Binds the form for ASCII art to the source box: a binding pairs a box value with the controls
 * that show it and the code that writes it back at OK. The font needs more than a plain row, so it
 * has two entries under one key: the first moves the name between box and popup, the second
 * supplies a name when the box still has none. The popup and that fallback draw on the same list
 * of fixed-width fonts.
 */
#include "document/editsheet/RowBindings.h"
#include "document/editsheet/SubtypeSheet.h"
#include "document/editsheet/source/PanelControls.h"
#include "engine/sources/BoxSourceObject.h"
#include "toolkit/foundation/Console.h"
#include "toolkit/logging/LogMessageSender.h"

#include "ui_WKLEditASCIIArtView.h"

namespace {

// A new box has no font yet: it gets the first fixed-width one at OK.
void giveFirstFixedWidthFont(BoxSourceObject& box)
{
    // A name already set is kept without asking whether such a font is installed; only an empty
    // one is replaced.
    if (!box.eggASCIIFontName().isEmpty())
        return;
    const QStringList fonts = PanelControls::fixedWidthFonts();
    if (!fonts.isEmpty()) {
        box.setEggASCIIFontName(fonts.first());
        return;
    }
    Console::log("WKLEditWindowController", "doHandleSourceObjectEdits",
                 QStringLiteral("ASCII ART:ERROR: System has no NSFixedPitchFontMask fonts!"));
    LogMessageSender::sendLogMessageWithPriority(
        QStringLiteral("SORRY! Your system has no Fixed-Width fonts available, please install "
                       "one and try again!"),
        LogPriority::Quiet);
}

// A page's image drawn in the characters of a fixed-width font.
class ASCIIArtSheet : public FormSheet<BoxSourceObject, Ui::WKLEditASCIIArtView>
{
public:
    explicit ASCIIArtSheet(EditSheet& sheet) : FormSheet(sheet)
    {
        // The titles must be in place before a box is shown, since the font binding selects among
        // them by name.
        m_form.WKLEditASCIIFontPopUpButton->addItems(PanelControls::fixedWidthFonts());
    }

    QList<FieldBinding<Box>> bindings() override
    {
        auto& aa = m_form;
        QComboBox* fonts = aa.WKLEditASCIIFontPopUpButton;
        return {Bind::row<Box>("eggASCIISourceURLString", aa.WKLEditASCIISourceURLField),
                Bind::row<Box>("eggASCIIConversionTable", aa.WKLEditASCIIConversionTableField),
                {"eggASCIIFontName",
                 {fonts},
                 [=](const Box& box) {
                     // A stored name the popup lacks falls back to the first font, and OK then
                     // writes the popup's choice. An empty name leaves the popup as it is.
                     if (!box.eggASCIIFontName().isEmpty()
                         && !PanelControls::selectTitle(fonts, box.eggASCIIFontName())
                         && fonts->count() > 0)
                         fonts->setCurrentIndex(0);
                 },
                 [=](Box& box) {
                     // With no fonts the popup has index -1, and the box keeps the name it had.
                     if (fonts->currentIndex() >= 0)
                         box.setEggASCIIFontName(fonts->currentText());
                 }},
                {"eggASCIIFontName", {}, {}, [](Box& box) { giveFirstFixedWidthFont(box); }},
                Bind::row<Box>("eggASCIIFontSize", aa.WKLEditASCIIFontSizeField),
                Bind::row<Box>("eggASCIIKerning", aa.WKLEditASCIIKerningField),
                Bind::row<Box>("eggASCIILeading", aa.WKLEditASCIILineHeightField),
                Bind::row<Box>("eggASCIIColumnWidth", aa.WKLEditASCIIOutputColumnWidthField),
                Bind::row<Box>("eggASCIIScrunch", aa.WKLEditASCIIScrunchPopUpButton),
                Bind::row<Box>("eggASCIIColorOutput", aa.WKLEditASCIIColorOutputCheckbox),
                Bind::row<Box>("eggASCIIBackgroundColor", aa.WKLEditASCIIBackgroundColorWell)};
    }
};

const SheetEntry<ASCIIArtSheet> asciiArtSheetEntry("WKLEditASCIIArtView");

} // namespace
