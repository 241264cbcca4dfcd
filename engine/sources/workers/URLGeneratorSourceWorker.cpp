/*
 * Builds a list of URLs by putting different values into one marked range of a pattern. The values
 * are either the integers from a start to an end, zero-padded if wanted, or the lines of a text
 * file. The range is checked first, since every URL is made by replacing it. Failures go through
 * one shared exit that logs, flags the box and returns no list; the base class's start() then
 * stops without loading.
 */
#include "engine/sources/workers/URLGeneratorSourceWorker.h"

#include <QFileInfo>
#include <QRegularExpression>

#include "engine/sources/BoxSourceObject.h"
#include "engine/sources/workers/SourceWorkerSupport.h"
#include "toolkit/foundation/CocoaFormat.h"
#include "toolkit/foundation/Console.h"
#include "toolkit/logging/LogMessageSender.h"

namespace {

// The leading integer of a text (after blanks), 0 when there is none.
qint64 leadingInteger(const QString& text)
{
    // The pattern is anchored at the start only, so "12abc" gives 12 and "abc" gives 0. A number
    // too large for 64 bits gives 0 as well, as toLongLong() does on overflow.
    static const QRegularExpression number(QStringLiteral("^\\s*([+-]?\\d+)"));
    const QRegularExpressionMatch match = number.match(text);
    return match.hasMatch() ? match.captured(1).toLongLong() : 0;
}

// Lines ending in LF, CR, CR LF, U+2028 or U+2029; a final line end starts no new line.
QStringList splitValueLines(const QString& text)
{
    QStringList lines;
    QString current;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == u'\r' || c == u'\n' || c == QChar(0x2028) || c == QChar(0x2029)) {
            // CR LF counts as one line end; without this skip "a\r\nb" would give an empty line
            // between a and b.
            if (c == u'\r' && i + 1 < text.size() && text.at(i + 1) == u'\n')
                ++i;
            lines << current;
            current.clear();
        } else {
            current += c;
        }
    }
    // Only text after the last line end is added here, so "a\nb" and "a\nb\n" both give two lines.
    // Empty lines in between are kept: "a\n\nb" gives three.
    if (!current.isEmpty())
        lines << current;
    return lines;
}

// Generated lists larger than this would only exhaust memory and the network.
constexpr qint64 kMaxGeneratedURLs = 1000000;

} // namespace

std::optional<QVariantList> URLGeneratorSourceWorker::urls(BoxSourceObject& box) const
{
    // Callers log the specific cause first and then return this result, which adds the general
    // line and the error flag.
    const auto fail = [&box]() -> std::optional<QVariantList> {
        LogMessageSender::sendLogMessageWithPriority(
            cocoaFormat(QStringLiteral("Source Object \"%@\":URL Generator:Returning no results."),
                        {box.title()}),
            LogPriority::Error);
        box.setHasError(true);
        return std::nullopt;
    };
    // The range to replace, "{location, length}"; it must lie within the pattern.
    static const QRegularExpression integer(QStringLiteral("-?\\d+"));
    // The first two integers in the text are taken, whatever stands around them: "{12, 3}" gives
    // location 12 and length 3. Minus signs are matched so that a negative part reaches the range
    // check instead of passing as positive.
    QList<qint64> rangeParts;
    for (auto it = integer.globalMatch(box.urlgenReplaceRangeString());
         it.hasNext() && rangeParts.size() < 2;)
        rangeParts << it.next().captured().toLongLong();
    // Missing parts become 0, so "{12}" replaces nothing and inserts at 12, and an empty text
    // inserts at the front of the pattern.
    while (rangeParts.size() < 2)
        rangeParts << 0;
    const QString pattern = box.urlgenBaseURLField();
    const qint64 location = rangeParts.at(0);
    const qint64 length = rangeParts.at(1);
    // The range may end exactly at the end of the pattern: with 20 characters, {18, 2} passes and
    // {18, 3} is refused.
    if (location < 0 || length < 0 || location + length > pattern.size()) {
        LogMessageSender::sendLogMessageWithPriority(
            cocoaFormat(
                QStringLiteral("Source Object \"%@\":URL Generator:Replace range %@ lies outside "
                               "the URL pattern %@."),
                {box.title(), box.urlgenReplaceRangeString(), pattern}),
            LogPriority::Error);
        return fail();
    }
    // Each call works on a fresh copy, so location and length stay right for the next value even
    // when the values differ in length. With "img00.png" and {3, 2}, the value "7" gives
    // "img7.png".
    const auto makeURL = [&](const QString& value) {
        return QString(pattern).replace(location, length, value);
    };
    QVariantList urls;
    if (box.urlgenMethod() == UrlgenFromRange) {
        if (box.urlgenStartField().isEmpty() || box.urlgenEndField().isEmpty()) {
            Console::log("BoxSourceObject", "doSubprocessURLGeneratorSource:MethodNumeric",
                         Console::Error,
                         QStringLiteral("Both Start and End fields must be supplied!!!"));
            return fail();
        }
        const qint64 first = leadingInteger(box.urlgenStartField());
        const qint64 last = leadingInteger(box.urlgenEndField());
        // A reversed range only logs and leaves the list empty; that empty list is returned, and
        // the base class raises the error flag for it. The difference below is taken unsigned
        // because it may not fit a signed 64-bit integer when the ends have opposite signs. It is
        // one less than the number of URLs: 999999 makes exactly a million and is allowed, 1000000
        // is refused.
        if (first > last) {
            Console::log("BoxSourceObject", "doSubprocessURLGeneratorSource:MethodNumeric",
                         Console::Error, QStringLiteral("START is after END!!!"));
        } else if (static_cast<quint64>(last) - static_cast<quint64>(first)
                   >= static_cast<quint64>(kMaxGeneratedURLs)) {
            LogMessageSender::sendLogMessageWithPriority(
                cocoaFormat(
                    QStringLiteral("Source Object \"%@\":URL Generator:The range %@ to %@ would "
                                   "make more than %@ URLs."),
                    {box.title(), QString::number(first), QString::number(last),
                     QString::number(kMaxGeneratedURLs)}),
                LogPriority::Error);
            return fail();
        } else {
            // The end is tested inside the body, before the increment, so a last value equal to
            // the largest 64-bit integer ends the loop without overflow. Equal start and end give
            // one URL.
            for (qint64 n = first;; ++n) {
                QString digits = QString::number(n);
                // The width to fill is the length of the replaced range: with length 3, 7 becomes
                // "007", while 1234 is already longer and goes in whole.
                if (box.urlgenShouldPad() && digits.size() < length)
                    digits.prepend(QString(length - digits.size(), u'0'));
                urls << makeURL(digits);
                if (n == last)
                    break;
            }
        }
    } else if (box.urlgenMethod() == UrlgenFromFile) {
        const QString path = box.urlgenFilePath();
        if (path.isEmpty()) {
            LogMessageSender::sendLogMessageWithPriority(
                cocoaFormat(
                    QStringLiteral("Source Object (%@):URL Generator List File method was chosen, "
                                   "but no file specified."),
                    {box.title()}),
                LogPriority::Error);
            return fail();
        }
        // A directory fails this test just as a missing path does.
        if (!QFileInfo(path).isFile()) {
            LogMessageSender::sendLogMessageWithPriority(
                cocoaFormat(
                    QStringLiteral("Source Object \"%@\":URL Generator:Unable to access the "
                                   "specified URL List File (does %@ exist?)."),
                    {box.title(), path}),
                LogPriority::Error);
            return fail();
        }
        const QString text = SourceWorkerSupport::readTextFile(path);
        // This only logs. Empty text, whether from an empty file or a failed read, yields no
        // lines, so the next test ends the run.
        if (text.isEmpty())
            Console::log("BoxSourceObject", "doSubprocessURLGeneratorSource", Console::Error,
                         cocoaFormat(QStringLiteral("urlgenFileData length == 0 for %@"), {path}));
        const QStringList values = splitValueLines(text);
        if (values.isEmpty()) {
            Console::log("BoxSourceObject", "doSubprocessURLGeneratorSource:URLGenMethodList",
                         Console::Error, QStringLiteral("urlgenFileArray count == 0!!!"));
            return fail();
        }
        // Lines go in as they stand, untrimmed and without padding. An empty line gives the
        // pattern with its range cut out.
        for (const QString& value : values)
            urls << makeURL(value);
    } else {
        Console::log("BoxSourceObject", "doSubprocessURLGeneratorSource", Console::Error,
                     cocoaFormat(QStringLiteral("UNKNOWN urlgenMethod:%d"), {box.urlgenMethod()}));
        return fail();
    }
    LogMessageSender::sendLogMessageWithPriority(
        cocoaFormat(QStringLiteral("Source Object \"%@\":URL Generator:Generated URLs:%@"),
                    {box.title(), urls}),
        LogPriority::Verbose);
    return urls;
}
