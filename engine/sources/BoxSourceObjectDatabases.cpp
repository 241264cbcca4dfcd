// Source workers that query databases, run scripts, draw ASCII art or call plug-ins.
#include "engine/sources/BoxSourceObject.h"

#include "engine/BoxTypeKeys.h"
#include "toolkit/data/BoxDataObj.h"
#include "toolkit/foundation/Console.h"
#include "toolkit/foundation/PreferenceKeys.h"
#include "toolkit/foundation/UserDefaults.h"
#include "toolkit/markup/DesktopHooks.h"
#include "toolkit/plugins/AppControllerServices.h"
#include "toolkit/logging/LogMessageSender.h"
#include "toolkit/plugins/QUILPluginProtocol.h"
#include "toolkit/scripting/ScriptMan.h"
#include "toolkit/sql/MySQLOptionFile.h"
#include "toolkit/tasks/TaskMan.h"
#include "toolkit/foundation/CocoaFormat.h"

namespace {

constexpr int kMadeBySource = 1;

void consoleLine(const char* method, const char* level, const QString& text)
{
    Console::log(QStringLiteral("BoxSourceObject"), QString::fromLatin1(method),
                 QString::fromLatin1(level), text);
}

void append(QVariantList& values, const QVariant& payload, const QString& sourceURL)
{
    values << BoxDataObj::toVariant(
        BoxDataObj::initWithDataOfTypeFromSourceURL(payload, kMadeBySource, sourceURL));
}

// Every line one row, every row split at tabs; a final line feed leaves a row of one
// empty string.
QVariantList rowsOfFields(const QString& output)
{
    QVariantList rows;
    // The text a, tab, b, line feed, c, line feed gives three rows: [a, b], [c] and [""]. Empty
    // text still gives one row holding one empty string, because split() keeps empty parts.
    for (const QString& line : output.split(u'\n')) {
        QVariantList row;
        for (const QString& field : line.split(u'\t'))
            row << field;
        // The QVariant wrapper keeps the row as one entry; streaming the bare list would append
        // its fields one by one and lose the row boundaries.
        rows << QVariant(row);
    }
    return rows;
}

} // namespace

// Runs the configured MySQL client as a subprocess and takes its text output as the box's value.
// The checks come first, so an empty query or a refused value ends the worker before the option
// file is written or the client is started.
void BoxSourceObject::doSubprocessMySQLQuery()
{
    if (mysqlQuery().isEmpty()) {
        consoleLine("doSubprocessMySQLQuery", "ERROR/WARNING",
                    QStringLiteral("No MySQL Query entered"));
        setHasError(true);
        return;
    }
    // A document's value beginning with "-" would reach the client as an option of its own.
    const std::pair<const char*, QString> connection[] = {
        {"user", mysqlUser()}, {"host", mysqlHost()}, {"socket", mysqlSocket()}};
    for (const auto& [what, value] : connection) {
        if (value.startsWith(u'-')) {
            LogMessageSender::sendLogMessageWithPriority(
                cocoaFormat(
                    QStringLiteral("Source Object (%@):MySQL:ERROR:The %@ \"%@\" begins with \"-\" "
                                   "and is refused."),
                    {title(), QString::fromLatin1(what), value}),
                5);
            setHasError(true);
            return;
        }
    }

    QStringList arguments;
    MySQLOptionFile optionFile; // removed when this worker returns, after the client ended
    const QString password = mysqlPassword();
    // A missing password isn't an error: the worker logs a warning and runs the client without an
    // option file.
    if (!password.isEmpty()) {
        if (!optionFile.create(password)) {
            LogMessageSender::sendLogMessageWithPriority(
                cocoaFormat(
                    QStringLiteral("Source Object (%@):MySQL:ERROR:Unable to write the client's "
                                   "option file."),
                    {title()}),
                5);
            setHasError(true);
            return;
        }
        // First in the list on purpose: the MySQL client accepts an option-file argument only
        // ahead of its other options, so anything added before it would break the call.
        arguments << optionFile.argument();
    } else {
        LogMessageSender::sendLogMessageWithPriority(
            cocoaFormat(QStringLiteral("Warning: No password set for MySQL query!"), {}), 4);
    }
    const std::pair<const char*, QString> options[] = {
        {"-u", mysqlUser()}, {"-h", mysqlHost()}, {"-P", mysqlPort()}, {"-S", mysqlSocket()}};
    // An empty setting adds neither option nor value, which leaves that choice to the client's own
    // defaults. User ann, no host, port 3307 and no socket give -u ann -P 3307.
    for (const auto& [option, value] : options)
        if (!value.isEmpty())
            arguments << QString::fromLatin1(option) << value;
    // The query is one list entry whatever spaces or quotes it holds. -e makes the client run it
    // and exit instead of waiting for input, and -n makes it flush after each query.
    arguments << QStringLiteral("-e") << mysqlQuery() << QStringLiteral("-n");

    const QString client =
        UserDefaults::standardUserDefaults().stringForKey(QUILPrefKeyMySQLClientLocation);
    const QString output = TaskMan().runCommandWithArguments(client, arguments);
    // Null and empty differ here: null fails the source, while an empty but non-null output goes
    // on as a value, as one row of one empty string when an array is asked for.
    if (output.isNull()) {
        consoleLine("doSubprocessMySQLQuery", "ERROR/WARNING",
                    QStringLiteral("MySQL task result NIL"));
        setHasError(true);
        return;
    }
    append(valueArray(), mysqlReturnArray() ? QVariant(rowsOfFields(output)) : QVariant(output),
           client);
}

void BoxSourceObject::doSubprocessPostgresSource()
{
    LogMessageSender* sender = LogMessageSender::sharedLogMessageSender();
    // The note goes out before the controller is asked for. appControllerHandle() keeps the same
    // order but sends it only when no controller is set.
    sender->sendDocUpdateNote();
    AppControllerServices* controller = sender->appController();
    // No controller, no plug-in of that name and an object without the plug-in interface all end
    // in the one error branch below, because qobject_cast gives null for a null pointer as well as
    // for a wrong type.
    QObject* instance =
        controller ? controller->pluginWithName(QUILPostgresPluginClassName) : nullptr;
    QUILPlugin_Protocol* plugin = qobject_cast<QUILPlugin_Protocol*>(instance);
    if (!plugin) {
        consoleLine("doSubprocessPostgresSource", "ERROR",
                    QStringLiteral("QUILExportObjTypeKeyPostgres:NO PLUGIN"));
        setHasError(true);
        return;
    }
    const QVariant answer = plugin->doPlugin(sourcePostgresSettings());
    // Only an invalid QVariant counts as failure; a valid answer that holds an empty text or list
    // is passed on.
    if (!answer.isValid()) {
        consoleLine("doSubprocessPostgresSource", "DEBUG",
                    QStringLiteral("QUILExportObjTypeKeyPostgres:result was nil"));
        setHasError(true);
        return;
    }
    append(valueArray(), answer, QUILSourceObjTypeKeyPostgres);
}

void BoxSourceObject::doSubprocessAppleScript()
{
    // A null result ends the worker with no value and no error flag. An error text isn't null: it
    // is added as a value first and then sets the flag, so the box both hands on data and reports
    // failure.
    const QString result = ScriptMan::doAppleScript(sourceAppleScript());
    if (result.isNull())
        return;
    append(valueArray(), result, title());
    // The error text travels on as data, as a script's answer would; the box shows it failed.
    if (result.startsWith(QStringLiteral("AppleScript Error ("))) {
        LogMessageSender::sendLogMessageWithPriority(
            cocoaFormat(QStringLiteral("Source Object (%@):AppleScript:ERROR:%@"),
                        {title(), result}),
            5);
        setHasError(true);
    }
}

void BoxSourceObject::doSubprocessEasterEgg()
{
    LogMessageSender::sendLogMessageWithPriority(
        cocoaFormat(QStringLiteral("Source Object:Easter Egg:Start subprocess..."), {}), 1);
    const QVariantMap settings{
        {QStringLiteral("sourceURL"), eggASCIISourceURLString()},
        {QStringLiteral("conversionTable"), eggASCIIConversionTable()},
        {QStringLiteral("fontName"), eggASCIIFontName()},
        {QStringLiteral("fontSize"), double(eggASCIIFontSize())},
        {QStringLiteral("kerning"), double(eggASCIIKerning())},
        {QStringLiteral("leading"), double(eggASCIILeading())},
        {QStringLiteral("outputColumns"), eggASCIIColumnWidth()},
        {QStringLiteral("scrunch"), double(eggASCIIScrunch())},
        {QStringLiteral("colorOutput"),
         eggASCIIColorOutput() ? QStringLiteral("YES") : QStringLiteral("NO")},
        {QStringLiteral("backgroundColor"), QVariant::fromValue(eggASCIIBackgroundColor())},
    };
    // Drawing the image takes the graphics library, which only the desktop side loads.
    const auto draw = DesktopHooks::installed().imageToStyledText;
    // Without a renderer art stays empty, so this line is followed by the finish line with 0
    // characters and then by the general error below, which sets the flag.
    if (!draw)
        consoleLine("doSubprocessEasterEgg", "ERROR",
                    QStringLiteral("no image renderer is installed (the desktop program has one)"));
    const std::optional<StyledText> art = draw ? draw(settings) : std::nullopt;
    LogMessageSender::sendLogMessageWithPriority(
        cocoaFormat(
            QStringLiteral("Source Object:Easter Egg:Finish subprocess, result is %d characters."),
            {art ? art->string().size() : 0}),
        1);
    if (!art) {
        consoleLine("doSubprocessEasterEgg", "ERROR", QStringLiteral("result == NIL"));
        setHasError(true);
        return;
    }
    append(valueArray(), QVariant::fromValue(*art), eggASCIISourceURLString());
}

void BoxSourceObject::doSubprocessPlugin(QObject* instance)
{
    // A null instance or one without the interface becomes an invalid answer, so it shares the
    // error branch with a plug-in that returned nothing.
    QUILPlugin_Protocol* plugin = qobject_cast<QUILPlugin_Protocol*>(instance);
    // Without an entry of its own the plug-in is called with no settings.
    const QVariant answer =
        plugin ? plugin->doPlugin(baseSettingsDict().value(subtype()).toMap()) : QVariant();
    if (!answer.isValid()) {
        LogMessageSender::sendLogMessageWithPriority(
            cocoaFormat(QStringLiteral("Source Object (%@):Plugin:ERROR:Plugin %@ result was nil."),
                        {title(), subtype()}),
            5);
        setHasError(true);
        return;
    }
    const auto object = BoxDataObj::initWithDataOfTypeFromSourceURL(answer, kMadeBySource, title());
    valueArray() << BoxDataObj::toVariant(object);
    LogMessageSender::sendLogMessageWithPriority(
        cocoaFormat(QStringLiteral("Source Object (%@):Plugin %@ returned %d bytes of data."),
                    {title(), subtype(), object->boxDataSize()}),
        1);
}
