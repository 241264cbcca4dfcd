// MySQL exports through the mysql client.
#include "engine/exports/workers/MySQLExportWorker.h"

#include "engine/exports/BoxExportObject.h"
#include "engine/exports/ExportTypeKeys.h"
#include "engine/exports/workers/MySQLClientInput.h"
#include "engine/exports/workers/SqlValues.h"
#include "engine/BoxTypeKeys.h"

#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <utility>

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
#include "toolkit/text/TextTable.h"
#include "toolkit/foundation/StringEncodings.h"

using SqlValues::isPlainNumberOrNull;

namespace {

// The longest statement that still goes to the client as an argument.
constexpr qsizetype kMaxArgumentStatement = 8195;

struct ClientCharset
{
    QString name; // the client's --default-character-set
    unsigned long encoding; // the platform encoding the text is sent in
};

// The user's default encoding when the client has a character set for it, else UTF-8
// (the client cannot talk UTF-16, for one).
ClientCharset clientCharset()
{
    const auto encoding =
        (unsigned long)UserDefaults::standardUserDefaults().integerForKey(WKLDefaultStringEncoding);
    switch (encoding) {
    case 1: return {QStringLiteral("ascii"), 1};
    case 3: return {QStringLiteral("ujis"), 3};
    case 5: return {QStringLiteral("latin1"), 5};
    case 8: return {QStringLiteral("sjis"), 8};
    case 11: return {QStringLiteral("cp1251"), 11};
    case 12: return {QStringLiteral("latin1"), 12};
    case 30: return {QStringLiteral("macroman"), 30};
    default: return {QStringLiteral("utf8mb4"), 4};
    }
}

QString backtickQuoted(const QString& name)
{
    QString doubled = name;
    doubled.replace(u'`', QStringLiteral("``"));
    return u'`' + doubled + u'`';
}

QString delimiterFor(int method)
{
    switch (method) {
    case ExportMySQLDelimComma: return QStringLiteral(",");
    case ExportMySQLDelimTab: return QStringLiteral("\t");
    case ExportMySQLDelimLineEnd: return QStringLiteral("\r\n");
    default: return QString();
    }
}

// Several addresses or paths as one value; a null string when none can be made.
QString joinedList(const QStringList& items, int method, const char* what)
{
    if (items.isEmpty()) {
        Console::log("BoxExportObject", "handleMySQLExport:SingleEntry", Console::Error,
                     QStringLiteral("%1 count <= 0").arg(QLatin1String(what)));
        return QStringLiteral("");
    }
    if (items.size() == 1)
        return items.first();
    if (method == ExportMySQLDelimXMLData)
        return QStringLiteral("<data>") + items.join(QStringLiteral("</data><data>"))
            + QStringLiteral("</data>");
    const QString delimiter = delimiterFor(method);
    if (delimiter.isNull()) {
        Console::log("BoxExportObject", "handleMySQLExport:SingleEntry", Console::Error,
                     QStringLiteral("Unknown delimiter method for %1").arg(QLatin1String(what)));
        return QStringLiteral("");
    }
    return items.join(delimiter);
}

// Texts joined as a string list joins them (null when they come to nothing), sized first
// and without a list of them made: `visit(i, f)` calls f with a view of the i-th text.
template <typename Visit>
QString joinedTexts(qsizetype texts, const QString& delimiter, const Visit& visit)
{
    qsizetype length = texts > 1 ? delimiter.size() * (texts - 1) : 0;
    for (qsizetype i = 0; i < texts; ++i)
        length += visit(i, [](auto view) { return view.size(); });
    QString text;
    if (length == 0)
        return text;
    text.reserve(length);
    for (qsizetype i = 0; i < texts; ++i) {
        if (i > 0)
            text += delimiter;
        visit(i, [&](auto view) { text += view; });
    }
    return text;
}

QString joinedTexts(const QVariantList& items, const QString& delimiter)
{
    return joinedTexts(items.size(), delimiter, [&](qsizetype i, auto&& f) {
        return f(QStringView(items.at(i).toString()));
    });
}

// The same for a list held as one table, read from its buffer.
QString joinedTexts(const TextTable& list, const QString& delimiter)
{
    return joinedTexts(list.textCount(), delimiter,
                       [&](qsizetype i, auto&& f) { return list.visitText(i, f); });
}

// A piece of a single entry's statement. A value's piece is escaped on its way to the client,
// a slice at a time, rather than copied whole escaped first. A value that is a list of ASCII
// texts held as a table is joined on the way as well: its piece holds the list, and the
// delimiter as its text.
struct StatementPiece
{
    StatementPiece(QString text, bool escaped = false, std::optional<TextTable> list = {});
    QString text;
    bool escaped;
    std::optional<TextTable> list;
    // Of a list: its texts' length escaped, delimiters left out, and whether no byte of them
    // needs an escape (then they are copied as they are).
    qsizetype listLength = 0;
    bool listPlain = false;
};

// The length of a Latin-1 list's texts, delimiters left out: as they are, and escaped.
std::pair<qsizetype, qsizetype> lengthsOfTexts(const TextTable& list)
{
    qsizetype length = 0;
    qsizetype escaped = 0;
    list.visitLatin1Bytes([&](QLatin1StringView bytes) {
        length += bytes.size();
        escaped += MySQLMan::escapedLength(bytes);
    });
    return {length, escaped};
}

StatementPiece::StatementPiece(QString text, bool escaped, std::optional<TextTable> list)
    : text(std::move(text)), escaped(escaped), list(std::move(list))
{
    if (!this->list)
        return;
    const auto [length, escapedLength] = lengthsOfTexts(*this->list);
    listLength = escapedLength;
    listPlain = escapedLength == length;
}

// Units of a value escaped at a time: an escaped slice is a passing copy of a few pages.
constexpr qsizetype kEscapedSlice = 32 * 1024;

// Whether the list's texts can be joined on the way: ASCII, which every client encoding but
// the Japanese ones holds as it is.
bool joinsOnTheWay(const TextTable& list, const QString& delimiter, unsigned long encoding)
{
    if (encoding == StringEncodings::JapaneseEUC || encoding == StringEncodings::ShiftJIS
        || !list.isLatin1() || !QtPrivate::isAscii(QStringView(delimiter)))
        return false;
    bool ascii = true;
    list.visitLatin1Bytes(
        [&](QLatin1StringView bytes) { ascii = ascii && QtPrivate::isAscii(bytes); });
    return ascii;
}

qsizetype lengthOf(const StatementPiece& piece)
{
    if (!piece.escaped)
        return piece.text.size();
    if (!piece.list)
        return MySQLMan::escapedLength(piece.text);
    const qsizetype texts = piece.list->textCount();
    return piece.listLength + (texts > 1 ? MySQLMan::escapedLength(piece.text) * (texts - 1) : 0);
}

qsizetype lengthOf(const QList<StatementPiece>& pieces)
{
    qsizetype length = 0;
    for (const StatementPiece& piece : pieces)
        length += lengthOf(piece);
    return length;
}

// The bytes written at `out`; the end of what was written. Most texts and every delimiter
// are short: they are copied in two overlapping moves at most, where a call to memcpy would
// cost more than their bytes.
Q_ALWAYS_INLINE char* copiedBytes(char* out, QLatin1StringView bytes)
{
    const char* const from = bytes.data();
    const qsizetype size = bytes.size();
    if (size > 16) {
        std::memcpy(out, from, size_t(size));
    } else if (size >= 8) {
        std::memcpy(out, from, 8);
        std::memcpy(out + size - 8, from + size - 8, 8);
    } else if (size >= 4) {
        std::memcpy(out, from, 4);
        std::memcpy(out + size - 4, from + size - 4, 4);
    } else if (size > 0) {
        out[0] = from[0];
        out[size / 2] = from[size / 2];
        out[size - 1] = from[size - 1];
    }
    return out + size;
}

// The next slice of a list's ASCII texts joined by the delimiter, escaped, as bytes: whole
// texts and delimiters up to about kEscapedSlice bytes, a longer text in parts. `text` and
// `at` say where it goes on.
void appendEscapedJoinedSlice(const TextTable& list, bool plain, const QString& delimiter,
                              qsizetype& text, qsizetype& at, QByteArray& slice)
{
    const QByteArray delimiterBytes = delimiter.toLatin1();
    QByteArray escapedDelimiter(2 * delimiterBytes.size(), Qt::Uninitialized);
    escapedDelimiter.truncate(
        MySQLMan::writeEscaped(escapedDelimiter.data(), QLatin1StringView(delimiterBytes))
        - escapedDelimiter.constData());
    // Room for what is written while less than a slice is: every unit escaped.
    const qsizetype from = slice.size();
    slice.resize(from + 2 * kEscapedSlice + escapedDelimiter.size());
    char* const begin = slice.data() + from;
    char* out = begin;
    // A delimiter comes before every text but the first: `at` < 0 while it is still to come.
    // The texts need no escape when plain.
    list.visitLatin1From(text, [&](QLatin1StringView whole) {
        if (at < 0) {
            out = copiedBytes(out, QLatin1StringView(escapedDelimiter));
            at = 0;
        }
        const qsizetype units =
            std::clamp(kEscapedSlice - (out - begin), qsizetype(0), whole.size() - at);
        out = plain ? copiedBytes(out, whole.sliced(at, units))
                    : MySQLMan::writeEscaped(out, whole.sliced(at, units));
        at += units;
        if (at < whole.size())
            return false;
        ++text;
        at = -1;
        return out - begin < kEscapedSlice;
    });
    slice.resize(from + (out - begin));
}

MySQLClientInput::NextText escapedAsTheyGo(QList<StatementPiece> pieces)
{
    return [pieces = std::move(pieces), next = qsizetype(0), at = qsizetype(0),
            listText = qsizetype(0)](MySQLClientInput::Piece& out) mutable {
        QString& text = out.text;
        while (next < pieces.size()) {
            const StatementPiece& piece = pieces.at(next);
            if (!piece.escaped) {
                text = piece.text;
                ++next;
                break;
            }
            if (piece.list) {
                appendEscapedJoinedSlice(*piece.list, piece.listPlain, piece.text, listText, at,
                                         out.ascii);
                if (listText == piece.list->textCount()) {
                    listText = 0;
                    at = 0;
                    ++next;
                }
                if (out.ascii.isEmpty())
                    continue;
                break;
            }
            const qsizetype units = MySQLClientInput::unitsKeepingPairs(
                piece.text, at, std::min(kEscapedSlice, piece.text.size() - at));
            if (units > 0)
                text = MySQLMan::escapeSingleQuotes(QStringView(piece.text).sliced(at, units));
            at += units;
            if (at == piece.text.size()) {
                at = 0;
                ++next;
            }
            if (units > 0)
                break;
        }
        return next < pieces.size();
    };
}

// The rows of the inputs' columns by the mismatch method: padded with each column's last
// value, or trimmed to the shortest column. Otherwise a short column gets empty values
// where it has none, so that no value moves into the column before it.
QVariantList rowsKeepingColumns(QVariantList columns, int method)
{
    qsizetype longest = 0;
    qsizetype shortest = std::numeric_limits<qsizetype>::max();
    for (const QVariant& column : columns) {
        if (column.typeId() != QMetaType::QVariantList)
            continue;
        longest = std::max(longest, column.toList().size());
        shortest = std::min(shortest, column.toList().size());
    }
    const bool arrayDoesIt =
        method == ArrayMan::PadPad || (method == ArrayMan::PadTrim && shortest > 0);
    if (!arrayDoesIt) {
        for (QVariant& column : columns) {
            if (column.typeId() != QMetaType::QVariantList)
                continue;
            QVariantList cells = column.toList();
            while (cells.size() < longest)
                cells << QString(QLatin1String(""));
            column = cells;
        }
    }
    return ArrayMan::transposeColumnsToRowsPadMethod(columns, method);
}

// Once the overall time limit has passed, the statements left are not sent: each client
// would be stopped at once.
bool overallLimitPassed(const BoxExportObject& box, const MySQLClientRun::Limits& limits,
                        qsizetype left)
{
    if (limits.since.elapsed() < limits.overallMs)
        return false;
    LogMessageSender::sendLogMessageWithPriority(
        cocoaFormat(QStringLiteral("Export Object (%@):MySQL:ERROR:The overall time limit of %d "
                                   "seconds has passed; %d statements were not sent."),
                    {box.title(), limits.overallMs / 1000, left}),
        LogPriority::Error);
    return true;
}

// The rows of one source, kept until their statements are sent.
struct SourceRows
{
    QVariantList rows;
    QString fieldList;
    qsizetype fieldCount = 0;
};

// The statements of every source's rows in order, each made when it is sent, so that all of
// them are never held at once.
class StatementsOfRows
{
public:
    StatementsOfRows(const QList<SourceRows>& sources, const QString& table, bool quote)
        : m_sources(sources), m_table(table), m_quote(quote)
    {
    }

    // The statement at the index, counted over all sources; mostly asked for in order.
    QString at(qsizetype index)
    {
        if (index < m_firstOfSource) {
            m_source = 0;
            m_firstOfSource = 0;
        }
        while (index - m_firstOfSource >= m_sources.at(m_source).rows.size())
            m_firstOfSource += m_sources.at(m_source++).rows.size();
        const SourceRows& source = m_sources.at(m_source);
        return MySQLMan::insertForRow(source.rows.at(index - m_firstOfSource).toList(), m_table,
                                      source.fieldList, source.fieldCount, m_quote)
            .value_or(QString());
    }

private:
    const QList<SourceRows>& m_sources;
    const QString& m_table;
    bool m_quote;
    qsizetype m_source = 0;
    qsizetype m_firstOfSource = 0; // the index of its first row's statement
};

} // namespace

// The text as it will reach the server: a character the encoding lacks is replaced now, so
// that escaping afterwards sees the final characters and no later conversion can undo it.
QString MySQLExportWorker::inClientEncoding(BoxExportObject& box, const QString& text,
                                            unsigned long encoding)
{
    // Every client encoding but the Japanese ones holds ASCII as it is: such a text is
    // shared, not copied.
    if (encoding != StringEncodings::JapaneseEUC && encoding != StringEncodings::ShiftJIS
        && QtPrivate::isAscii(QStringView(text)))
        return text;
    bool ok = false;
    StringEncodings::encode(text, encoding, false, &ok);
    if (!ok)
        box.reportLossyConversion(encoding);
    const QByteArray bytes = StringEncodings::encode(text, encoding, true, &ok);
    if (!ok)
        return QStringLiteral("");
    const QString back = StringEncodings::decode(bytes, encoding, &ok);
    return ok ? back : QStringLiteral("");
}

QString MySQLExportWorker::mysqlClientPath(BoxExportObject& box)
{
    const QString path =
        UserDefaults::standardUserDefaults().stringForKey(QUILPrefKeyMySQLClientLocation);
    const QFileInfo info(path);
    if (path.isEmpty() || !info.isFile() || !info.isExecutable()) {
        LogMessageSender::sendLogMessageWithPriority(
            cocoaFormat(QStringLiteral("Export Object (%@):MySQL:ERROR:The mysql client \"%@\" is "
                                       "missing or cannot be run."),
                        {box.title(), path}),
            LogPriority::Error);
        return QString();
    }
    return path;
}

QString MySQLExportWorker::runMySQLClient(BoxExportObject& box,
                                          const MySQLClientInput::NextText& statement,
                                          qsizetype length, bool connectionWithoutUser,
                                          bool forceStdin, const MySQLClientRun::Limits& limits,
                                          bool& ok)
{
    ok = false;
    const QString client = mysqlClientPath(box);
    if (client.isNull())
        return QString();
    QStringList args;
    MySQLOptionFile optionFile; // kept alive until the client has ended
    const bool hasUser = !box.exportMySQLUser().isEmpty();
    if (hasUser) {
        const QString password = box.exportMySQLPassword();
        if (password.contains(u'\n') || password.contains(u'\r')) {
            LogMessageSender::sendLogMessageWithPriority(
                cocoaFormat(QStringLiteral("Export Object (%@):MySQL:ERROR:A password holding a "
                                           "line break cannot be passed to the client."),
                            {box.title()}),
                LogPriority::Error);
            return QString();
        }
        if (!password.isEmpty()) {
            if (!optionFile.create(password)) {
                LogMessageSender::sendLogMessageWithPriority(
                    cocoaFormat(QStringLiteral("Export Object (%@):MySQL:ERROR:Unable to write the "
                                               "client's option file."),
                                {box.title()}),
                    LogPriority::Error);
                return QString();
            }
            args << optionFile.argument();
        } else if (!connectionWithoutUser) {
            LogMessageSender::sendLogMessageWithPriority(
                cocoaFormat(
                    QStringLiteral(
                        "Export Object (%@):MySQL:DEBUG:Username present, but No Password Set"),
                    {box.title()}),
                LogPriority::Info);
        }
        args << QStringLiteral("-u") << box.exportMySQLUser();
    }
    if (hasUser || connectionWithoutUser) {
        if (!box.exportMySQLHost().isEmpty())
            args << QStringLiteral("-h") << box.exportMySQLHost();
        if (!box.exportMySQLPort().isEmpty())
            args << QStringLiteral("-P") << box.exportMySQLPort();
        if (!box.exportMySQLSocket().isEmpty())
            args << QStringLiteral("-S") << box.exportMySQLSocket();
    }
    const ClientCharset charset = clientCharset();
    const bool viaArgument = !forceStdin && length <= kMaxArgumentStatement;
    // Arguments always reach the client as UTF-8; only standard input is in the encoding.
    args << QStringLiteral("--default-character-set=")
            + (viaArgument ? QStringLiteral("utf8mb4") : charset.name)
         << QStringLiteral("--init-command=SET SESSION "
                           "sql_mode=REPLACE(@@SESSION.sql_mode,'NO_BACKSLASH_ESCAPES','')")
         << MySQLClientRun::limitArguments(limits);
    MySQLClientRun run;
    if (viaArgument) {
        args << QStringLiteral("-e") << MySQLClientInput::whole(statement);
        run = MySQLClientRun::run(client, args, QByteArray(), charset.encoding, limits);
    } else {
        // Made and encoded as the client reads it, never held whole.
        run = MySQLClientRun::runPieceByPiece(client, args,
                                              MySQLClientInput(charset.encoding, statement),
                                              charset.encoding, limits, pumpOnePendingEvent);
    }
    ok = true;
    if (run.failure != MySQLClientRun::Failure::None)
        return run.problem();
    if (!run.output.isEmpty())
        return run.output;
    return run.problem();
}

bool MySQLExportWorker::handleMySQLExport(BoxExportObject& box)
{
    UserDefaults& defaults = UserDefaults::standardUserDefaults();
    if (defaults.stringForKey(WKLPrefKeyMySQLClientAvailable) == QLatin1String("NO")) {
        LogMessageSender::sendLogMessageWithPriority(
            cocoaFormat(QStringLiteral("Export Object (%@):MySQL Export:ERROR:No MySQL Available."),
                        {box.title()}),
            LogPriority::Error);
        return false;
    }
    const BoxList inputs = box.inConnections();
    if (inputs.isEmpty()) {
        Console::log("BoxExportObject", "handleMySQLExport", Console::Error,
                     QStringLiteral(" There are no values from inputs to insert."));
        return false;
    }
    // The overall time limit counts from the start of the box's end-of-run work.
    const MySQLClientRun::Limits limits = MySQLClientRun::Limits::fromDefaults();
    const unsigned long encoding = clientCharset().encoding;
    const bool quote =
        box.QUILExportObjectSettings().value(QUILExportObjSettingsKeyMySQLQuoteValues).toString()
        == QLatin1String("YES");
    const int method = box.exportMySQLSingleDelimMethod();

    QStringList names;
    for (const BoxPtr& inputBox : inputs)
        names << backtickQuoted(inClientEncoding(box, inputBox->title(), encoding));
    if (box.exportMySQLIncludeURL())
        names << backtickQuoted(inClientEncoding(box, box.exportMySQLIncludeURLField(), encoding));
    if (box.exportMySQLIncludeProcPath())
        names << backtickQuoted(
            inClientEncoding(box, box.exportMySQLIncludeProcPathField(), encoding));

    // The values as pieces of the statement, the commas between them included: a large value
    // is not copied again to be quoted or joined.
    QList<StatementPiece> values;
    QStringList sourceURLs;
    QStringList procPaths;
    bool refused = false;
    auto addPiece = [&](StatementPiece piece) {
        if (!values.isEmpty())
            values << StatementPiece{QStringLiteral(",")};
        if (quote)
            values << StatementPiece{QStringLiteral("'")} << std::move(piece)
                   << StatementPiece{QStringLiteral("'")};
        else
            values << StatementPiece{piece.text};
    };
    auto addValue = [&](const QString& raw) {
        const QString value = inClientEncoding(box, raw, encoding);
        if (!quote && !isPlainNumberOrNull(value)) {
            refused = true;
            return;
        }
        addPiece(StatementPiece{value, true});
    };
    for (const BoxPtr& inputBox : inputs) {
        QStringList texts;
        // A lone list held as a table is kept whole until it is known to be the only text,
        // then joined on the way to the client where it can be.
        std::optional<TextTable> loneList;
        const auto joinLoneList = [&] {
            if (!loneList)
                return;
            const QString text = joinedTexts(*loneList, delimiterFor(method));
            if (!text.isNull())
                texts << text;
            loneList.reset();
        };
        if (inputBox->valueArray().isEmpty())
            LogMessageSender::sendLogMessageWithPriority(
                cocoaFormat(QStringLiteral("BoxExportObject:handleMySQLExport:SingleEntry:WARNING:"
                                           "Input (%@) had no values, inserting blank"),
                            {inputBox->title()}),
                LogPriority::Minimum);
        for (const QVariant& element : inputBox->valueArray()) {
            const auto object = BoxDataObj::fromVariant(element);
            if (!object) {
                Console::log("Export Object", "handleMySQLExport", Console::Error,
                             QStringLiteral("aBoxDataObj is not a Box Data Object."));
                continue;
            }
            // A list held as a table is joined from its buffer, without its texts made.
            const TextTable* table = object->textTablePayload();
            const bool joinTable = table && !table->isEmpty()
                && table->shape() == TextTable::Shape::List && method != ExportMySQLDelimXMLData
                && !delimiterFor(method).isNull();
            const QVariant payload = joinTable ? QVariant() : object->boxDataObject();
            QString text;
            joinLoneList();
            if (joinTable && texts.isEmpty()) {
                loneList = *table;
            } else if (joinTable) {
                text = joinedTexts(*table, delimiterFor(method));
            } else if (payload.typeId() == QMetaType::QString) {
                text = payload.toString();
            } else if (payload.typeId() == QMetaType::QByteArray) {
                bool ok = false;
                text = StringEncodings::decode(payload.toByteArray(), StringEncodings::UTF8, &ok);
                if (!ok)
                    text = QString();
            } else if (payload.typeId() == QMetaType::QVariantList) {
                if (method == ExportMySQLDelimXMLData) {
                    ArrayMan shape(payload.toList());
                    if (shape.arrayContainsOnlyStrings())
                        text = TagMan::tag1DArrayOfStrings(payload.toList());
                    else if (shape.arrayIs2D())
                        text = TagMan::tag2DArrayOfStrings(payload.toList());
                } else {
                    const QVariant collapsed = ArrayMan(payload.toList()).collapsedArray();
                    if (!collapsed.isValid()) {
                        Console::log("BoxExportObject", "handleMySQLExport:SingleEntry",
                                     Console::Error, QStringLiteral("Couldn't Collapse Array"));
                    } else if (delimiterFor(method).isNull()) {
                        Console::log(
                            "BoxExportObject", "handleMySQLExport", Console::Error,
                            cocoaFormat(QStringLiteral("Unknown delimiter method:%d"), {method}));
                    } else {
                        text = joinedTexts(collapsed.toList(), delimiterFor(method));
                    }
                }
            } else {
                Console::log("BoxExportObject", "handleMySQLExport:SingleEntry", Console::Error,
                             cocoaFormat(QStringLiteral("Unknown kind of thisVAEData class:%@"),
                                         {QString::fromLatin1(payload.typeName())}));
            }
            const QString sourceURL = URLText::stringWithoutPassword(object->boxSourceURL());
            if (!sourceURLs.contains(sourceURL))
                sourceURLs << sourceURL;
            if (!text.isNull())
                texts << text;
        }
        if (!procPaths.contains(inputBox->procPathName()))
            procPaths << inputBox->procPathName();
        if (loneList && quote && !loneList->isEmpty()
            && joinsOnTheWay(*loneList, delimiterFor(method), encoding)) {
            addPiece(StatementPiece{delimiterFor(method), true, std::move(loneList)});
            continue;
        }
        joinLoneList();
        QString value;
        if (method == ExportMySQLDelimXMLData) {
            QStringList wrapped;
            for (const QString& text : texts)
                wrapped << QStringLiteral("<data>") + text + QStringLiteral("</data>");
            value = wrapped.join(u'\n');
        } else if (texts.size() == 1 && !texts.first().isEmpty()) {
            value = texts.first(); // shared, not joined into a copy
        } else if (!delimiterFor(method).isNull()) {
            value = texts.join(delimiterFor(method));
        } else if (!texts.isEmpty()) {
            for (int i = 0; i + 1 < texts.size(); ++i)
                Console::log("BoxExportObject", "handleMySQLExport:SingleEntry", Console::Error,
                             QStringLiteral("Unknown delimiter method"));
            value = texts.last();
        }
        addValue(value);
    }
    if (box.exportMySQLIncludeURL())
        addValue(joinedList(sourceURLs, method, "sourceURLs"));
    if (box.exportMySQLIncludeProcPath())
        addValue(joinedList(procPaths, method, "procPaths"));
    if (refused) {
        LogMessageSender::sendLogMessageWithPriority(
            cocoaFormat(QStringLiteral("Export Object (%@):MySQL:ERROR:With quoting off only plain "
                                       "numbers and NULL can be inserted; nothing was sent."),
                        {box.title()}),
            LogPriority::Error);
        box.setHasError(true);
        return false;
    }
    QList<StatementPiece> statement{
        {QStringLiteral("INSERT INTO ")
         + backtickQuoted(inClientEncoding(box, box.exportMySQLDB(), encoding)) + u'.'
         + backtickQuoted(inClientEncoding(box, box.exportMySQLTable(), encoding))
         + QStringLiteral(" (") + names.join(u',') + QStringLiteral(") VALUES (")}};
    statement << values << StatementPiece{QStringLiteral(")")};
    bool ran = false;
    const QString output = runMySQLClient(box, escapedAsTheyGo(statement), lengthOf(statement),
                                          false, false, limits, ran);
    if (!ran) {
        box.setHasError(true);
        return false;
    }
    if (!output.isEmpty()) {
        LogMessageSender::sendLogMessageWithPriority(
            cocoaFormat(QStringLiteral(
                            "Export Object (%@):ERROR:MySQL Client Process Reported a Problem:%@"),
                        {box.title(), output}),
            LogPriority::Error);
        LogMessageSender::sendLogMessageWithPriority(
            cocoaFormat(QStringLiteral("Export Object:ERROR:MySQL Query:%@"),
                        {MySQLClientInput::whole(escapedAsTheyGo(statement))}),
            LogPriority::Error);
        box.setHasError(true);
        return false;
    }
    return true;
}

bool MySQLExportWorker::doMySQLQuery(BoxExportObject& box,
                                     const MySQLClientInput::NextText& statements,
                                     const MySQLClientRun::Limits& limits)
{
    bool ran = false;
    const QString output = runMySQLClient(box, statements, -1, true, true, limits, ran);
    if (!ran || !output.isEmpty()) {
        LogMessageSender::sendLogMessageWithPriority(
            cocoaFormat(QStringLiteral("Export Object (%@):ERROR Exporting to MySQL:%@"),
                        {box.title(), output}),
            LogPriority::Error);
        box.setHasError(true);
        return false;
    }
    MySQLMan::incrementMySQLQueryLifetimeCount();
    return true;
}

bool MySQLExportWorker::handleMySQLExportMultiple(BoxExportObject& box)
{
    if (UserDefaults::standardUserDefaults().stringForKey(WKLPrefKeyMySQLClientAvailable)
        == QLatin1String("NO")) {
        LogMessageSender::sendLogMessageWithPriority(
            cocoaFormat(
                QStringLiteral(
                    "Export Object (%@):MySQL Export Multiple:ERROR!:Sorry, No MySQL Available."),
                {box.title()}),
            LogPriority::Error);
        return false;
    }
    const bool quote =
        box.QUILExportObjectSettings().value(QUILExportObjSettingsKeyMySQLQuoteValues).toString()
        == QLatin1String("YES");
    if (!box.resultsMan() || !box.resultsMan()->gridOfResultsBySourcesIsBalanced()) {
        LogMessageSender::sendLogMessageWithPriority(
            cocoaFormat(QStringLiteral("Export Object (%@):MySQL Mutliple:ERROR:There were an "
                                       "unbalanced number of results to work with."),
                        {box.title()}),
            LogPriority::Error);
        box.setHasError(true);
        return false;
    }
    const MySQLClientRun::Limits limits = MySQLClientRun::Limits::fromDefaults();
    const unsigned long encoding = clientCharset().encoding;
    const QString table = backtickQuoted(inClientEncoding(box, box.exportMySQLDB(), encoding))
        + u'.' + backtickQuoted(inClientEncoding(box, box.exportMySQLTable(), encoding));
    QList<SourceRows> sourceRows;
    qsizetype total = 0;
    for (const QString& source : box.resultsMan()->sources()) {
        QStringList fields;
        QVariantList columns;
        if (box.exportMySQLIncludeURL())
            fields << inClientEncoding(box, box.exportMySQLIncludeURLField(), encoding);
        if (box.exportMySQLIncludeProcPath())
            Console::log("Export Object", "MySQL Export Multiple",
                         QStringLiteral("VAZ:ProcPath unavailable in this source loop."));
        for (const QString& input : box.resultsMan()->inputs()) {
            const QVariantList results = box.resultsMan()->resultsFromInputAndSource(input, source);
            if (results.isEmpty())
                continue;
            const auto object = BoxDataObj::fromVariant(results.first());
            const QVariant contents = object ? object->boxDataObject() : results.first();
            QVariant column;
            if (contents.typeId() == QMetaType::QVariantList) {
                const QVariantList list = contents.toList();
                if (list.size() > 1) {
                    column = list;
                } else if (list.size() == 1) {
                    const QVariant only = list.first();
                    if (only.typeId() == QMetaType::QVariantList
                        || only.typeId() == QMetaType::QString)
                        column = only;
                    else
                        Console::log(
                            "BoxExportObject", "handleMySQLExportMutliple",
                            cocoaFormat(QStringLiteral("thisResultsContents unknown:%@"), {only}));
                } else {
                    LogMessageSender::sendLogMessageWithPriority(
                        cocoaFormat(
                            QStringLiteral(
                                "Export Object (%@):Empty Array for Input %@ from Source %@"),
                            {box.title(), input, source}),
                        LogPriority::Error);
                }
            } else if (contents.typeId() == QMetaType::QString) {
                column = QVariantList{contents};
            } else {
                Console::log(
                    "BoxExportObject", "handleMySQLExportMultiple",
                    cocoaFormat(
                        QStringLiteral("resultsMan:gridIsBalanced:Unknown resultsContainer:%@"),
                        {contents}));
            }
            if (!column.isValid())
                continue;
            // Every cell in the client's encoding before the SQL text escapes it; the list is
            // copied only when a cell changes.
            if (column.typeId() == QMetaType::QVariantList) {
                QVariantList cells = column.toList();
                for (qsizetype i = 0; i < cells.size(); ++i) {
                    const QVariant& cell = std::as_const(cells).at(i);
                    if (cell.typeId() != QMetaType::QString)
                        continue;
                    const QString text = cell.toString();
                    QString converted = inClientEncoding(box, text, encoding);
                    if (!converted.isSharedWith(text))
                        cells[i] = std::move(converted);
                }
                column = cells;
            } else {
                column = inClientEncoding(box, column.toString(), encoding);
            }
            columns << column;
            fields << inClientEncoding(box, input, encoding);
        }
        QVariantList rows = rowsKeepingColumns(columns, box.exportMySQLMultipleMismatchMethod());
        // Every row of a source carries its address, however many rows its columns make.
        if (box.exportMySQLIncludeURL()) {
            const QString url =
                inClientEncoding(box, URLText::stringWithoutPassword(source), encoding);
            for (QVariant& row : rows) {
                QVariantList cells = row.toList();
                cells.prepend(url);
                row = cells;
            }
        }
        SourceRows made{rows, MySQLMan::sqlFieldNamesFromArray(fields), fields.size()};
        // Unquoted values are checked before anything is sent: a source with a value that may
        // not stand bare sends none of its rows.
        bool allowed = true;
        for (qsizetype i = 0; !quote && allowed && i < made.rows.size(); ++i)
            allowed = MySQLMan::insertForRow(made.rows.at(i).toList(), table, made.fieldList,
                                             made.fieldCount, quote)
                          .has_value();
        if (!allowed)
            continue;
        total += made.rows.size();
        sourceRows << std::move(made);
    }
    StatementsOfRows statements(sourceRows, table, quote);
    if (total == 0) {
        LogMessageSender::sendLogMessageWithPriority(
            QStringLiteral("Export Object:ERROR:No MySQL Queries were executed."),
            LogPriority::Error);
        return false;
    }
    bool allOK = true;
    if (box.exportMySQLBatchSize() <= 1) {
        int successes = 0;
        for (qsizetype i = 0; i < total; ++i) {
            if (overallLimitPassed(box, limits, total - i))
                return false;
            const QString statement = statements.at(i);
            pumpOnePendingEvent();
            if (doMySQLQuery(box, MySQLClientInput::ofPieces({statement}), limits)) {
                ++successes;
                LogMessageSender::sendLogMessageWithPriority(
                    cocoaFormat(
                        QStringLiteral(
                            "Export Object (%@):SUCCESS on MySQL multiple export, query %d of %d."),
                        {box.title(), successes, int(total)}),
                    LogPriority::Verbose);
            } else {
                LogMessageSender::sendLogMessageWithPriority(
                    cocoaFormat(QStringLiteral("Export Object (%@):MySQL Query Failed:%@"),
                                {box.title(), statement}),
                    LogPriority::Error);
                allOK = false;
            }
        }
        return allOK;
    }
    const int size = box.exportMySQLBatchSize();
    const int batches = int((total + size - 1) / size);
    LogMessageSender::sendLogMessageWithPriority(
        cocoaFormat(QStringLiteral("Export Object (%@):Export MySQL Multiple:%d queries split into "
                                   "%d batches to run."),
                    {box.title(), int(total), batches}),
        LogPriority::Verbose);
    for (int k = 0; k < batches; ++k) {
        const qsizetype first = qsizetype(k) * size;
        if (overallLimitPassed(box, limits, total - first))
            return false;
        const qsizetype count = std::min<qsizetype>(size, total - first);
        // One transaction: the client stops at a failing statement and ends the session
        // before COMMIT, so the server rolls the batch back rather than keeping its start.
        // The statements are joined by ';' as they are made.
        qsizetype made = -1;
        const auto batch = [&](MySQLClientInput::Piece& piece) {
            QString& text = piece.text;
            if (made < 0) {
                text = QStringLiteral("START TRANSACTION;");
            } else if (made < count) {
                text = statements.at(first + made);
                if (made + 1 < count)
                    text += u';';
            } else {
                text = QStringLiteral("COMMIT;");
                return false;
            }
            ++made;
            return true;
        };
        if (doMySQLQuery(box, batch, limits)) {
            LogMessageSender::sendLogMessageWithPriority(
                cocoaFormat(
                    QStringLiteral("Export Object (%@):Export MySQL Multiple:Batch #%d with "
                                   "%d queries ran successfully."),
                    {box.title(), k + 1, int(count)}),
                LogPriority::Info);
        } else {
            LogMessageSender::sendLogMessageWithPriority(
                cocoaFormat(
                    QStringLiteral("Export Object (%@):Export MySQL Multiple:Batch #%d with "
                                   "%d queries had error."),
                    {box.title(), k + 1, int(count)}),
                LogPriority::Error);
            LogMessageSender::sendLogMessageWithPriority(
                cocoaFormat(
                    QStringLiteral(
                        "Export Object (%@):Export MySQL Multiple:Batch #%d was rolled back."),
                    {box.title(), k + 1}),
                LogPriority::Error);
            allOK = false;
        }
    }
    return allOK;
}

bool MySQLExportWorker::readsInputValuesAtEnd(const BoxExportObject& box) const
{
    return box.exportMySQLEntryMethod() == ExportMySQLSingleEntry;
}

void MySQLExportWorker::atEnd(BoxExportObject& box) const
{
    if (box.exportMySQLEntryMethod() == ExportMySQLMultipleEntries) {
        if (handleMySQLExportMultiple(box)) {
            LogMessageSender::sendLogMessageWithPriority(
                cocoaFormat(QStringLiteral("Export Object(%@):MySQL Export Multiple SUCCESS!"),
                            {box.title()}),
                LogPriority::Info);
        } else {
            LogMessageSender::sendLogMessageWithPriority(
                QStringLiteral(
                    "Export Object:Process Finishing:ERROR:MySQL Export Multiple Failed!"),
                LogPriority::Error);
            box.setHasError(true);
        }
    } else if (box.exportMySQLEntryMethod() == ExportMySQLSingleEntry) {
        if (handleMySQLExport(box)) {
            LogMessageSender::sendLogMessageWithPriority(
                QStringLiteral("BoxExportObject:handleDocumentDidEndProcessing:INFO:Deferred "
                               "Single Entry MySQL Export SUCCESS!"),
                LogPriority::Info);
        } else {
            LogMessageSender::sendLogMessageWithPriority(
                QStringLiteral("Export Object:ERROR:Deferred Single Entry MySQL Export Failed!"),
                LogPriority::Error);
            box.setHasError(true);
        }
    }
}
