#include <QUrl>

#include "document/dialogs/UrlOpener.h"
#include "document/editsheet/RowBindings.h"
#include "document/editsheet/SubtypeSheet.h"
#include "engine/sources/BoxSourceObject.h"
#include "toolkit/foundation/UserDefaults.h"

#include "ui_QUILEditSourceYubNubView.h"

namespace {

// Where the help page of the web-command service is read from, and its address when the
// user set none.
const QString QUILPrefKeyWebCommandHelpURL = QStringLiteral("QUIL Pref Key Web Command Help URL");
const QString QUILDefaultWebCommandHelpURL =
    QStringLiteral("http://yubnub.org/kernel/most_used_commands");

// What the web-command source shows before a command is typed.
QString webCommandHelpCommand()
{
    return QStringLiteral("help");
}

// A command of the web-command service; its help page opens from the panel.
class YubNubSheet : public FormSheet<BoxSourceObject, Ui::QUILEditSourceYubNubView>
{
public:
    explicit YubNubSheet(EditSheet& sheet) : FormSheet(sheet)
    {
        QObject::connect(m_form.QUILEditSourceYubNubHelpButton, &QAbstractButton::clicked,
                         m_form.QUILEditSourceYubNubHelpButton, [] {
                             QString address = UserDefaults::standardUserDefaults().stringForKey(
                                 QUILPrefKeyWebCommandHelpURL);
                             if (address.isEmpty())
                                 address = QUILDefaultWebCommandHelpURL;
                             UrlOpener::shared().open(QUrl(address));
                         });
    }

    QList<FieldBinding<Box>> bindings() override
    {
        return {Bind::row<Box>("sourceYubNubCommand", m_form.QUILEditSourceYubNubCommandField,
                               {.empty = webCommandHelpCommand})};
    }
};

const SheetEntry<YubNubSheet> yubNubSheetEntry("QUILEditSourceYubNubView");

} // namespace
