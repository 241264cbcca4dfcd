#include "document/editsheet/SubtypeSheet.h"
#include "engine/sources/BoxSourceObject.h"
#include "toolkit/foundation/CocoaFormat.h"
#include "toolkit/foundation/StringTable.h"

#include "ui_QUILEditSourceLoadIfChangedView.h"

namespace {

// A page loaded only when it changed since the last run, and what that run saw of it.
class LoadIfChangedSheet : public FormSheet<BoxSourceObject, Ui::QUILEditSourceLoadIfChangedView>
{
public:
    using FormSheet::FormSheet;

    QList<FieldBinding<Box>> bindings() override
    {
        QLineEdit* changedURL = m_form.QUILEditSourceLoadIfChangedURLField;
        QLabel* information = m_form.QUILEditSourceLoadIfChangedInformationField;
        // Written at every OK: only the URL is kept, so the next run treats the page as
        // changed.
        return {
            {"sourceLoadIfChangedSettings",
             {},
             [=](const Box& box) {
                 const QVariantMap settings = box.sourceLoadIfChangedSettings();
                 const QString url = settings.value(QStringLiteral("url")).toString();
                 const QString header = settings.value(QStringLiteral("header")).toString();
                 changedURL->setText(url);
                 QString text =
                     cocoaFormat(QStringLiteral("%@:\n"),
                                 {StringTable::localizedString(QStringLiteral("LastLoadedInfo"))});
                 if (!url.isEmpty() && !header.isEmpty())
                     text += header;
                 information->setText(text);
             },
             [=](Box& box) {
                 box.setSourceLoadIfChangedSettings({{QStringLiteral("url"), changedURL->text()}});
             }}};
    }
};

const SheetEntry<LoadIfChangedSheet> loadIfChangedSheetEntry("QUILEditSourceLoadIfChangedView");

} // namespace
