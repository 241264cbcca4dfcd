// Postgres exports through the database plug-in.
#include "engine/exports/workers/PostgresExportWorker.h"

#include "engine/exports/BoxExportObject.h"
#include "engine/exports/workers/SqlValues.h"
#include "engine/BoxTypeKeys.h"

#include <QFileInfo>
#include <QRegularExpression>

#include <memory>

#include "toolkit/arrays/ArrayMan.h"
#include "toolkit/data/BoxDataObj.h"
#include "toolkit/foundation/CocoaFormat.h"
#include "toolkit/foundation/URLText.h"
#include "toolkit/foundation/Console.h"
#include "toolkit/foundation/EventPump.h"
#include "toolkit/foundation/PreferenceKeys.h"
#include "toolkit/foundation/UserDefaults.h"
#include "toolkit/plugins/AppControllerServices.h"
#include "toolkit/logging/LogMessageSender.h"
#include "toolkit/plugins/QUILPluginProtocol.h"
#include "toolkit/markup/TagMan.h"
#include "toolkit/sql/MySQLMan.h"
#include "toolkit/sql/MySQLOptionFile.h"
#include "toolkit/foundation/StringEncodings.h"
#include "toolkit/tasks/TaskMan.h"

using SqlValues::isPlainNumberOrNull;

namespace {

// Wraps a name for use as a Postgres identifier, doubling inner double quotes so that they stay
// part of the name: a"b becomes "a""b". Quoted identifiers keep their case in Postgres, so Items
// and items name different tables or columns here.
QString doubleQuotedIdentifier(const QString& name)
{
    QString doubled = name;
    doubled.replace(u'"', QStringLiteral("\"\""));
    return u'"' + doubled + u'"';
}

// Doubles the single quotes, so O'Brien becomes O''Brien. The enclosing quotes are not added here;
// the caller must put them around the result.
QString postgresLiteral(const QString& value)
{
    QString doubled = value;
    doubled.replace(u'\'', QStringLiteral("''"));
    return doubled;
}

} // namespace

// Makes one INSERT per source, with the inputs' names as columns. With quoting on, table
// shop.items and inputs id and name, a source with results 7 and Pen gives INSERT INTO
// "shop"."items" ("id","name") VALUES ('7','Pen');
QString PostgresExportWorker::buildInsertQueryFromResultsUsingSettings(const BoxExportObject& box,
                                                                       const QVariantMap& settings)
{
    const QString table = settings.value(QStringLiteral("table")).toString();
    if (table.isEmpty())
        LogMessageSender::sendLogMessageWithPriority(
            cocoaFormat(QStringLiteral("Export Object (%@):WARNING:No table name specified."),
                        {box.title()}),
            LogPriority::Quiet);
    // Both switches count as on only when the setting reads as the integer 1; a missing key reads
    // as 0 and so as off.
    const bool includeURL = settings.value(QStringLiteral("includeURL")).toInt() == 1;
    const bool quote = settings.value(QStringLiteral("shouldSingleQuote")).toInt() == 1;
    // Checked before anything is built, since the loops below dereference resultsMan() and pair
    // the results up by source.
    if (!box.resultsMan() || !box.resultsMan()->gridOfResultsBySourcesIsBalanced()) {
        LogMessageSender::sendLogMessageWithPriority(
            cocoaFormat(
                QStringLiteral(
                    "Export Object (%@):Postgres:VAZ:Inputs have mismatched numbers of items."),
                {box.title()}),
            LogPriority::Error);
        return QStringLiteral("");
    }
    // Each dot separates two identifiers, and each part is quoted on its own; quoting shop.items
    // as a whole would name a single table with a dot in it.
    QStringList tableParts;
    for (const QString& part : table.split(u'.'))
        tableParts << doubleQuotedIdentifier(part);
    QString out;
    for (const QString& source : box.resultsMan()->sources()) {
        QStringList names;
        QStringList values;
        // Appends to values only when it accepts the text. After a refusal names is one longer
        // than values, which is why a refused row must never reach the joins below.
        auto addValue = [&](const QString& raw) {
            if (quote) {
                values << u'\'' + postgresLiteral(raw) + u'\'';
                return true;
            }
            // Unquoted text becomes part of the SQL itself, so -3, 1.5e10 and null pass, while
            // abc, .5 and +1 are refused.
            if (!isPlainNumberOrNull(raw))
                return false;
            values << raw;
            return true;
        };
        bool refused = false;
        if (includeURL) {
            names << doubleQuotedIdentifier(settings.value(QStringLiteral("urlField")).toString());
            // With quoting off, a source that is not a plain number is refused here, so including
            // the URL then fails the export.
            refused |= !addValue(URLText::stringWithoutPassword(source));
        }
        for (const QString& input : box.resultsMan()->inputs()) {
            const QVariantList results = box.resultsMan()->resultsFromInputAndSource(input, source);
            // An input with no result or several results for this source is left out of its row,
            // so the column list can differ from one INSERT to the next.
            if (results.size() != 1)
                continue;
            names << doubleQuotedIdentifier(input);
            refused |= !addValue(BoxExportObject::formatBDObj(results.first()));
        }
        // One refused value ends the whole build: the INSERTs already gathered in out are dropped,
        // not sent in part.
        if (refused) {
            LogMessageSender::sendLogMessageWithPriority(
                cocoaFormat(
                    QStringLiteral("Export Object (%@):Postgres:ERROR:With quoting off only "
                                   "plain numbers and NULL can be inserted."),
                    {box.title()}),
                LogPriority::Error);
            return QStringLiteral("");
        }
        // Without columns the statement would read () VALUES (), which Postgres rejects. This
        // happens only with the URL off, when no input has exactly one result for the source.
        if (names.isEmpty())
            continue;
        out += QStringLiteral("INSERT INTO ") + tableParts.join(u'.') + QStringLiteral(" (")
            + names.join(u',') + QStringLiteral(") VALUES (") + values.join(u',')
            + QStringLiteral(");\n");
    }
    return out;
}

// Finds the plug-in, builds the statements and hands them over in one request. Each way of failing
// logs an error and returns false, which atEnd turns into the box's error flag.
bool PostgresExportWorker::handlePostgresExport(BoxExportObject& box)
{
    LogMessageSender* sender = LogMessageSender::sharedLogMessageSender();
    sender->sendDocUpdateNote();
    AppControllerServices* controller = sender->appController();
    QObject* plugin =
        controller ? controller->pluginWithName(QUILPostgresPluginClassName) : nullptr;
    if (!plugin) {
        LogMessageSender::sendLogMessageWithPriority(
            cocoaFormat(QStringLiteral("Export Object (%@):No Postgres Plugin Found."),
                        {box.title()}),
            LogPriority::Error);
        return false;
    }
    const QString statements =
        buildInsertQueryFromResultsUsingSettings(box, box.exportPostgresSettings());
    // Besides the builder's refusals, this catches a run that yielded no rows at all, which
    // therefore counts as a failed export.
    if (statements.isEmpty()) {
        LogMessageSender::sendLogMessageWithPriority(
            cocoaFormat(QStringLiteral("Export Object (%@):Postgres:%@"),
                        {box.title(), QStringLiteral("No statement could be made.")}),
            LogPriority::Error);
        return false;
    }
    // The request is a copy, so removing the password and adding the statements leaves the box's
    // own settings as they were. The other settings go along unchanged.
    QVariantMap request = box.exportPostgresSettings();
    request.remove(QStringLiteral("password"));
    request.insert(QStringLiteral("insertQuery"), statements);
    QUILPlugin_Protocol* protocol = qobject_cast<QUILPlugin_Protocol*>(plugin);
    const bool called = protocol != nullptr;
    const QVariant answer = called ? protocol->doPlugin(request) : QVariant();
    // The type test matters because an invalid QVariant also converts to an empty string; without
    // it, a plug-in that gave no answer would be logged as a success.
    if (called && answer.typeId() == QMetaType::QString && answer.toString().isEmpty()) {
        LogMessageSender::sendLogMessageWithPriority(
            cocoaFormat(QStringLiteral("Export Object (%@):Postgres:Export Query SUCCESS!"),
                        {box.title()}),
            LogPriority::Info);
        return true;
    }
    const QString error = !called
        ? QStringLiteral("The plug-in does not adopt the plug-in protocol.")
        : answer.isValid() ? answer.toString()
                           : QStringLiteral("(no answer)");
    LogMessageSender::sendLogMessageWithPriority(
        cocoaFormat(QStringLiteral("Export Object (%@):Postgres:%@"), {box.title(), error}),
        LogPriority::Error);
    return false;
}

void PostgresExportWorker::atEnd(BoxExportObject& box) const
{
    if (!handlePostgresExport(box))
        box.setHasError(true);
}
