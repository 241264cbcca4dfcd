/*
 * Edits the line end that a processor box writes, kept in the box as the literal text and in the
 * form as a pop-up item. A fixed list translates between the two: filling looks up the text's
 * index, and writing back looks up the text by item tag. Values outside the list are logged and
 * leave their target unchanged.
 */
#include "document/editsheet/SubtypeSheet.h"
#include "document/editsheet/processor/SheetControls.h"
#include "engine/processors/BoxProcessorObject.h"
#include "toolkit/foundation/CocoaFormat.h"
#include "toolkit/foundation/Console.h"
#include "toolkit/logging/LogMessageSender.h"

#include "ui_WKLEditUnifyLinefeedsView.h"

namespace {

// The line ends of the pop-up, by item tag.
const QStringList unifiedLineEnds = {QStringLiteral("\n"),     QStringLiteral("\r"),
                                     QStringLiteral("\r\n"),   QStringLiteral("<BR>\n"),
                                     QStringLiteral("<br>\n"), QStringLiteral("<br />")};

// Every line end made one of a choice.
class UnifyLinefeedsSheet : public FormSheet<BoxProcessorObject, Ui::WKLEditUnifyLinefeedsView>
{
public:
    using FormSheet::FormSheet;

    QList<FieldBinding<Box>> bindings() override
    {
        QComboBox* popUp = m_form.WKLEditUnifyLineFeedsPopUp;
        EditSheet* sheet = &m_sheet;
        return {{"unifyLFSetting",
                 {popUp},
                 [=](const Box& box) {
                     const QString setting = box.unifyLFSetting();
                     // An empty setting isn't an error; the pop-up just keeps its present item.
                     if (setting.isEmpty())
                         return;
                     // The comparison is case-sensitive, which keeps the upper-case and lower-case
                     // break tags apart at 3 and 4. A carriage return with a newline is found at
                     // 2, and tag 2 writes the same pair back.
                     const int position = int(unifiedLineEnds.indexOf(setting));
                     if (position < 0) {
                         Console::log(
                             "WKLEditWindowController", "doHandleEditProcessor", Console::Error,
                             cocoaFormat(QStringLiteral("Unknown unifyLFSetting:%@"), {setting}));
                         return;
                     }
                     SheetControls::selectPosition(popUp, position);
                 },
                 [=](Box& box) {
                     const int tag = SheetControls::selectedTag(popUp);
                     // With no item selected the tag is -1, so this test also protects the list
                     // access, and the box keeps its earlier setting.
                     if (tag >= 0 && tag < unifiedLineEnds.size()) {
                         box.setUnifyLFSetting(unifiedLineEnds.at(tag));
                         return;
                     }
                     Console::log(
                         "WKLEditWindowController", "doHandleProcessorObjectEdits", Console::Error,
                         cocoaFormat(QStringLiteral("Unknown Unify Linefeed Menu Selection:%@"),
                                     {popUp->currentText()}));
                     // Beyond the console, the failure is also sent to the sheet's own log sender,
                     // or the shared one.
                     SheetControls::logger(*sheet).sendLogMessageWithPriority(
                         QStringLiteral("ERROR: Unknown Unify Linefeed Menu Selection"),
                         LogPriority::Quiet);
                 }}};
    }
};

const SheetEntry<UnifyLinefeedsSheet> unifyLinefeedsSheetEntry("WKLEditUnifyLinefeedsView");

} // namespace
