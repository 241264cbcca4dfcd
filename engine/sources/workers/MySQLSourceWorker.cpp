#include "engine/sources/workers/MySQLSourceWorker.h"

#include "engine/sources/BoxSourceObject.h"
#include "engine/sources/workers/SourceWorkerSupport.h"
#include "toolkit/foundation/CocoaFormat.h"
#include "toolkit/foundation/PreferenceKeys.h"
#include "toolkit/foundation/UserDefaults.h"
#include "toolkit/logging/LogMessageSender.h"
#include "toolkit/foundation/StringEncodings.h"
#include "toolkit/sql/MySQLClientRun.h"
#include "toolkit/sql/MySQLOptionFile.h"

namespace {

// The client's batch output writes a backslash, a line feed, a tab and a NUL inside a value
// as "\\", "\n", "\t" and "\0"; the value as stored comes back from those.
QString unescapedBatchText(const QString& text)
{
    if (!text.contains(u'\\'))
        return text;
    QString plain;
    plain.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c != u'\\' || i + 1 == text.size()) {
            plain += c;
            continue;
        }
        switch (text.at(i + 1).unicode()) {
        case u'\\': plain += u'\\'; break;
        case u'n': plain += u'\n'; break;
        case u't': plain += u'\t'; break;
        case u'0': plain += QChar(0); break;
        default: plain += c; continue;
        }
        ++i;
    }
    return plain;
}

// Every line one row, every row split at tabs. The line feed that ends the client's last
// line ends that row; it starts no empty one, and no output is no rows.
QVariantList rowsOfFields(const QString& output, bool unescape)
{
    if (output.isEmpty())
        return {};
    QStringList lines = output.split(u'\n');
    if (output.endsWith(u'\n'))
        lines.removeLast();
    QVariantList rows;
    for (const QString& line : lines) {
        QVariantList row;
        for (const QString& field : line.split(u'\t'))
            row << (unescape ? unescapedBatchText(field) : field);
        rows << QVariant(row);
    }
    return rows;
}

void logFailure(const BoxSourceObject& box, const QString& problem)
{
    LogMessageSender::sendLogMessageWithPriority(
        cocoaFormat(QStringLiteral("Source Object (%@):MySQL:ERROR:%@"), {box.title(), problem}),
        LogPriority::Error);
}

} // namespace

void MySQLSourceWorker::start(BoxSourceObject& box) const
{
    if (box.mysqlQuery().isEmpty()) {
        Console::log("BoxSourceObject", "doSubprocessMySQLQuery",
                     QStringLiteral("ERROR/WARNING:No MySQL Query entered"));
        box.setHasError(true);
        return;
    }
    // A document's value beginning with "-" would reach the client as an option of its own.
    const std::pair<const char*, QString> connection[] = {
        {"user", box.mysqlUser()}, {"host", box.mysqlHost()}, {"socket", box.mysqlSocket()}};
    for (const auto& [what, value] : connection) {
        if (value.startsWith(u'-')) {
            LogMessageSender::sendLogMessageWithPriority(
                cocoaFormat(
                    QStringLiteral("Source Object (%@):MySQL:ERROR:The %@ \"%@\" begins with \"-\" "
                                   "and is refused."),
                    {box.title(), QString::fromLatin1(what), value}),
                LogPriority::Error);
            box.setHasError(true);
            return;
        }
    }

    QStringList arguments;
    MySQLOptionFile optionFile; // removed when this worker returns, after the client ended
    const QString password = box.mysqlPassword();
    if (!password.isEmpty()) {
        if (!optionFile.create(password)) {
            LogMessageSender::sendLogMessageWithPriority(
                cocoaFormat(
                    QStringLiteral("Source Object (%@):MySQL:ERROR:Unable to write the client's "
                                   "option file."),
                    {box.title()}),
                LogPriority::Error);
            box.setHasError(true);
            return;
        }
        arguments << optionFile.argument();
    } else {
        LogMessageSender::sendLogMessageWithPriority(
            cocoaFormat(QStringLiteral("Warning: No password set for MySQL query!"), {}),
            LogPriority::Quiet);
    }
    const std::pair<const char*, QString> options[] = {{"-u", box.mysqlUser()},
                                                       {"-h", box.mysqlHost()},
                                                       {"-P", box.mysqlPort()},
                                                       {"-S", box.mysqlSocket()}};
    for (const auto& [option, value] : options)
        if (!value.isEmpty())
            arguments << QString::fromLatin1(option) << value;
    // The client writes its results in the character set it is told, and they are read back
    // in that one.
    arguments << QStringLiteral("-e") << box.mysqlQuery() << QStringLiteral("-n")
              << QStringLiteral("--default-character-set=utf8mb4");
    const MySQLClientRun::Limits limits = MySQLClientRun::Limits::fromDefaults();
    arguments << MySQLClientRun::limitArguments(limits);

    const QString client =
        UserDefaults::standardUserDefaults().stringForKey(QUILPrefKeyMySQLClientLocation);
    const MySQLClientRun ran =
        MySQLClientRun::run(client, arguments, {}, StringEncodings::UTF8, limits);
    if (ran.failure == MySQLClientRun::Failure::NotStarted)
        Console::log("BoxSourceObject", "doSubprocessMySQLQuery",
                     QStringLiteral("ERROR/WARNING:MySQL task result NIL"));
    if (ran.failure != MySQLClientRun::Failure::None) {
        logFailure(box, ran.problem());
        box.setHasError(true);
        return;
    }
    if (!ran.exitedZero) {
        // The client's complaint (a missing table, a refused connection) is no result.
        logFailure(box, ran.problem());
        box.setHasError(true);
        if (ran.output.isNull() || !SourceWorkerSupport::errorsTravelAsData())
            return;
        addData(box,
                box.mysqlReturnArray() ? QVariant(rowsOfFields(ran.output, false))
                                       : QVariant(ran.output),
                client);
        return;
    }
    // A query whose result has no rows writes nothing, not even the header line: an
    // empty result, handed on as no rows or as empty text.
    const QString output = ran.output.isNull() ? QStringLiteral("") : ran.output;
    // Rows and cells are split first: an escaped tab or line feed belongs to its value.
    addData(box,
            box.mysqlReturnArray() ? QVariant(rowsOfFields(output, true))
                                   : QVariant(unescapedBatchText(output)),
            client);
}
