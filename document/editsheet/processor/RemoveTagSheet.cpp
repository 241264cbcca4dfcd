/*
 * Edits which tag a processor box removes and how. Unlike the two radio rows, the tag pop-up has a
 * hand-written binding, because its items come from the application controller and are loaded
 * again at each fill. Filling first refreshes the items and then selects the box's tag, while
 * writing back stores the text of the current item.
 */
#include <optional>

#include "document/editsheet/RowBindings.h"
#include "document/editsheet/SubtypeSheet.h"
#include "document/editsheet/processor/SheetControls.h"
#include "engine/processors/BoxProcessorObject.h"
#include "toolkit/foundation/CocoaFormat.h"
#include "toolkit/foundation/Console.h"
#include "toolkit/plugins/AppControllerServices.h"

#include "ui_QUILEditRemoveTagView.h"

namespace {

// A tag, chosen from the application's list, taken out with or without its content.
class RemoveTagSheet : public FormSheet<BoxProcessorObject, Ui::QUILEditRemoveTagView>
{
public:
    using FormSheet::FormSheet;

    QList<FieldBinding<Box>> bindings() override
    {
        auto& rt = m_form;
        return {
            tagList(),
            Bind::row<Box>("removeTagShouldRemoveTagOnly", rt.QUILRemoveTagRadioButtons, {.on = 1}),
            Bind::row<Box>("filterTagFilterType", rt.QUILFilterTagFilterTypeButtons)};
    }

private:
    // The lambdas copy the two pointers and not this, so the pop-up and the sheet must outlive the
    // binding.
    FieldBinding<Box> tagList()
    {
        QComboBox* popUp = m_form.QUILRemoveTagPopUp;
        EditSheet* sheet = &m_sheet;
        return {
            "removeTagChosenTagString",
            {popUp},
            [=](const Box& box) {
                AppControllerServices* controller = SheetControls::appController(*sheet);
                // An empty optional means that no controller answered, which differs from a
                // controller with an empty list: the first keeps the old items, the second clears
                // them.
                const std::optional<QStringList> tags =
                    controller ? std::optional(controller->listOfTagsToRemove()) : std::nullopt;
                const auto report = [](const QString& text) {
                    Console::log("Edit Window Controller", "Handle Edit Processor", Console::Error,
                                 QStringLiteral("QUILProcessorTypeKeyFilterTag:") + text);
                };
                if (tags) {
                    // Cleared first, since addItems appends and a second fill would otherwise
                    // double the list.
                    popUp->clear();
                    popUp->addItems(*tags);
                } else {
                    report(QStringLiteral("removeTagList NIL!"));
                }
                const QString chosen = box.removeTagChosenTagString();
                // With the tags b and i, a chosen i selects position 1. An empty choice takes the
                // first item, and a tag outside the list is only logged.
                if (tags && tags->contains(chosen)) {
                    SheetControls::selectTitle(popUp, chosen);
                } else if (chosen.isEmpty()) {
                    SheetControls::selectPosition(popUp, 0);
                } else {
                    report(QStringLiteral("removeTagList does not contain removeTagChosenString"));
                    report(cocoaFormat(QStringLiteral("removeTagList:%@"),
                                       {tags ? QVariant(*tags) : QVariant()}));
                    report(cocoaFormat(QStringLiteral("removeTagChosenString:%@"), {chosen}));
                }
            },
            [=](Box& box) { box.setRemoveTagChosenTagString(popUp->currentText()); }};
    }
};

const SheetEntry<RemoveTagSheet> removeTagSheetEntry("QUILEditRemoveTagView");

} // namespace
