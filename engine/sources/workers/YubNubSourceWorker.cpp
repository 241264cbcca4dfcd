/*
 * Sends the box's command to a web-command service as one query value and hands the answer to the
 * box as data. The command is escaped first, then the request is built from settings that fall
 * back to registered values. A command that cannot be escaped or an empty answer sets the error
 * flag and ends the run without data.
 */
#include "engine/sources/workers/YubNubSourceWorker.h"

#include "engine/sources/BoxSourceObject.h"
#include "toolkit/foundation/CocoaFormat.h"
#include "toolkit/foundation/PreferenceKeys.h"
#include "toolkit/foundation/StringTable.h"
#include "toolkit/foundation/UserDefaults.h"
#include "toolkit/logging/LogMessageSender.h"
#include "toolkit/network/CURLMan.h"
#include "toolkit/network/URLMan.h"

namespace {

// A web-command setting; the registered value when the store has none (after a reset).
QString webCommandSetting(const QString& key, const QString& registered)
{
    // An empty stored value counts as none, so neither the service's URL nor its name can be
    // blanked through the settings.
    const QString value = UserDefaults::standardUserDefaults().stringForKey(key);
    return value.isEmpty() ? registered : value;
}

} // namespace

void YubNubSourceWorker::start(BoxSourceObject& box) const
{
    // The command itself stays unescaped for the messages and the label. In the copy, percent
    // signs go first because the later steps add their own: "5%&1" becomes "5%25&1" and then
    // "5%25%261", where the reverse order would escape the new signs again.
    const QString command = box.sourceYubNubCommand();
    // Every "%" of the command is its own text, never an escape already written.
    QString escaped =
        URLMan::stringByAddingPercentEscapes(QString(command).replace(u'%', QStringLiteral("%25")));
    if (escaped.isNull()) {
        LogMessageSender::sendLogMessageWithPriority(
            cocoaFormat(
                QStringLiteral("Source Object (%@):YubNub:ERROR:The command holds characters that "
                               "cannot be sent:%@"),
                {box.title(), command}),
            LogPriority::Error);
        box.setHasError(true);
        return;
    }
    // The command is one query value: these would end it, start a fragment or become a blank.
    escaped.replace(u'&', QStringLiteral("%26"))
        .replace(u'#', QStringLiteral("%23"))
        .replace(u'+', QStringLiteral("%2B"));

    // FormData is a list of name and value pairs, here a single pair whose value is already
    // escaped.
    const QVariantMap curl{
        {QStringLiteral("URL"),
         webCommandSetting(QUILPrefKeyWebCommandParserURL, QUILDefaultWebCommandParserURL)},
        {QStringLiteral("DataReturned"), 0},
        {QStringLiteral("ShouldFollow"), QStringLiteral("YES")},
        {QStringLiteral("User-Agent"),
         StringTable::localizedString(QStringLiteral("QUILUserAgent"))},
        {QStringLiteral("POST"), QStringLiteral("NO")},
        {QStringLiteral("FormData"),
         QVariantList{QVariantList{QStringLiteral("command"), escaped}}}};
    const QString output = CURLMan::doCURL(curl);
    // An empty answer counts as a failure here, unlike the empty output of a UNIX command.
    if (output.isEmpty()) {
        LogMessageSender::sendLogMessageWithPriority(
            cocoaFormat(
                QStringLiteral("Source Object (%@):YubNub:Loaded 0 bytes from YubNub command:%@"),
                {box.title(), command}),
            LogPriority::Quiet);
        box.setHasError(true);
        return;
    }
    // With a service named "S" and the command "g cats" the label reads "S Command: g cats".
    const QString label =
        webCommandSetting(QUILPrefKeyWebCommandServiceName, QUILDefaultWebCommandServiceName)
        + QStringLiteral(" Command: ") + command;
    addData(box, output, label);
    LogMessageSender::sendLogMessageWithPriority(
        cocoaFormat(
            QStringLiteral("Source Object (%@):YubNub:Loaded %d bytes from YubNub command:%@"),
            {box.title(), output.size(), command}),
        LogPriority::Verbose);
}
