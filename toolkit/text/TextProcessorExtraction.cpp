/*
 * Cuts, trims and rewrites text held as a QString, as Latin-1 bytes or as a PageText. Cutting
 * between two strings goes through one scanning template that reports ranges: the QString form
 * turns them into a list of copies, the page form scans twice and copies into a table sized
 * beforehand. Trimming is split the same way, with trimmedRange finding the bounds and its callers
 * applying them by copy or in place. The functions here keep no state between calls, but the
 * in-place ones write through the caller's string, and one of them runs events before it does so.
 */
#include "toolkit/text/TextProcessor.h"

#include "toolkit/foundation/CocoaFormat.h"
#include "toolkit/foundation/Console.h"
#include "toolkit/foundation/EventPump.h"
#include "toolkit/text/LineEndUnifier.h"
#include "toolkit/text/PageText.h"
#include "toolkit/text/TextProcessorInternal.h"
#include "toolkit/text/TextTable.h"

#include <algorithm>
#include <thread>
#include <utility>
#include <vector>

using namespace TextProcessorInternal;

namespace {

// Calls visit with each range of the text between the strings, found in text (a QString or
// the bytes of a page), the strings themselves included as asked.
template <typename Text, typename Visit>
void forEachTextBetween(const Text& text, const QString& startString, const QString& endString,
                        Qt::CaseSensitivity cs, bool includeStart, bool includeEnd,
                        const Visit& visit)
{
    // The scan resumes behind each closing string, so a string that closed one piece never opens
    // the next. With a bar as both start and end, |a|b|c| gives a and c: the first pair stands at
    // 0 and 2, p becomes 3, and the next start is the bar at 4. A start with no end after it
    // finishes the scan without a visit.
    qsizetype p = 0;
    while (p < text.size()) {
        const qsizetype start = indexOfText(text, startString, p, cs);
        if (start < 0)
            break;
        const qsizetype afterStart = start + startString.size();
        const qsizetype end = indexOfText(text, endString, afterStart, cs);
        if (end < 0)
            break;
        const qsizetype afterEnd = end + endString.size();
        // For a[b]c with the brackets as the two strings, start is 1, afterStart 2, end 3 and
        // afterEnd 4: the range is {2, 1} without the strings and {1, 3} with both. Strings that
        // touch, with neither included, still give a visit, of length 0.
        const qsizetype from = includeStart ? start : afterStart;
        const qsizetype to = includeEnd ? afterEnd : end;
        visit(TextRange{from, to - from});
        if (afterEnd <= p)
            break; // empty start and end strings would not move on
        p = afterEnd;
    }
}

std::vector<TextRange> textBetweenRanges(const QString& text, const QString& startString,
                                         const QString& endString, Qt::CaseSensitivity cs,
                                         bool includeStart, bool includeEnd)
{
    std::vector<TextRange> ranges;
    forEachTextBetween(text, startString, endString, cs, includeStart, includeEnd,
                       [&](const TextRange& range) { ranges.push_back(range); });
    return ranges;
}

// The pieces cut out of the ranges, the list sized once: growing a list of a few hundred
// thousand texts moves it again and again.
template <typename Cut>
QVariantList piecesOf(const std::vector<TextRange>& ranges, const Cut& cut)
{
    QVariantList pieces;
    pieces.reserve(qsizetype(ranges.size()));
    for (const TextRange& range : ranges)
        pieces.append(cut(range));
    return pieces;
}

} // namespace

QVariantList
TextProcessor::doGetArrayOfTextBetweenStringsStartStringEndStringIgnoringCaseIncludeStartIncludeEnd(
    const QString& text, const QString& startString, const QString& endString, bool ignoreCase,
    bool includeStart, bool includeEnd)
{
    return piecesOf(textBetweenRanges(text, startString, endString, caseOf(ignoreCase),
                                      includeStart, includeEnd),
                    [&](const TextRange& r) { return text.mid(r.location, r.length); });
}

TextTable
TextProcessor::doGetArrayOfTextBetweenStringsStartStringEndStringIgnoringCaseIncludeStartIncludeEnd(
    const PageText& page, const QString& startString, const QString& endString, bool ignoreCase,
    bool includeStart, bool includeEnd)
{
    // Searched twice: first to size the table, then to fill it. A list of the ranges would
    // take as much again as the page for a page of short cells.
    const auto search = [&](const auto& visit) {
        // Ranges found here count bytes of the page, not characters of a decoded text, and they
        // are handed to appendTextTo in that form.
        forEachTextBetween(ByteText(page.bytes()), startString, endString, caseOf(ignoreCase),
                           includeStart, includeEnd, visit);
    };
    qsizetype count = 0;
    qsizetype bytes = 0;
    search([&](const TextRange& range) {
        ++count;
        bytes += range.length;
    });
    TextTable pieces;
    // Both searches run with the same arguments over the same bytes, so the counts cover exactly
    // the ranges the second one visits. A change to which ranges are appended has to be made in
    // the counting visit too.
    pieces.reserve(count, bytes);
    search(
        [&](const TextRange& range) { page.appendTextTo(pieces, range.location, range.length); });
    return pieces;
}

QVariantList TextProcessor::doGetArrayOfTextBetweenStringsStartStringEndStringIgnoringCase(
    const QString& text, const QString& startString, const QString& endString, bool ignoreCase)
{
    // Both strings are kept in the pieces, so a[b]c cut at the brackets gives [b] rather than b.
    return doGetArrayOfTextBetweenStringsStartStringEndStringIgnoringCaseIncludeStartIncludeEnd(
        text, startString, endString, ignoreCase, true, true);
}

QVariantList TextProcessor::OLDdoGetArrayOfTextBetweenStringsStartStringEndStringIgnoringCase(
    const QString& text, const QString& startString, const QString& endString, bool ignoreCase)
{
    // The platform's search option numbers: 1 case-insensitive, 2 literal.
    Console::log("TextProcessor", "doGetArrayOfTextBetweenStrings", Console::Debug,
                 cocoaFormat(QStringLiteral("optionsMask:%d"), {ignoreCase ? 1 : 2}));
    // Apart from the log line, the result is that of the current method.
    return doGetArrayOfTextBetweenStringsStartStringEndStringIgnoringCase(text, startString,
                                                                          endString, ignoreCase);
}

void TextProcessor::doGetTextBetweenStringsStartStringEndString(QString& text,
                                                                const QString& startString,
                                                                const QString& endString)
{
    // Takes only the first pair, matches case exactly and leaves both strings out of the result.
    // If either string is missing, the text stays as it was and only the log tells the caller. Two
    // strings that touch leave an empty text.
    const qsizetype start = text.indexOf(startString);
    if (start < 0) {
        Console::logRaw(QStringLiteral("doGetTextBetweenStrings ERROR startString wasn't found"));
        return;
    }
    const qsizetype from = start + startString.size();
    const qsizetype end = text.indexOf(endString, from);
    if (end < 0) {
        Console::logRaw(QStringLiteral("doGetTextBetweenStrings ERROR endString wasn't found"));
        return;
    }
    text = text.mid(from, end - from);
}

std::optional<QVariantList>
TextProcessor::textNearInStringWithinPositionedIgnoringCaseAllowingOverlap(
    const QString& needle, const QString& text, uint within, int positioned, bool ignoreCase,
    bool allowOverlap)
{
    // An unknown position gives no list at all, which callers can tell from the empty list that
    // means nothing was found.
    if (positioned < 0 || positioned > 2) {
        Console::log("TP", "textNear", Console::Error,
                     cocoaFormat(QStringLiteral("UNKNOWN whereFrom:%d"), {positioned}));
        return std::nullopt;
    }
    const Qt::CaseSensitivity cs = caseOf(ignoreCase);
    const qsizetype length = text.size();
    const qsizetype window = qsizetype(within);
    // Halving rounds down, so a window of 5 placed on both sides takes 2 characters before the
    // needle and 2 after.
    const qsizetype half = window / 2;
    QVariantList found;
    // An empty needle is found without moving the search on, so the loop below could repeat at one
    // place for ever.
    if (needle.isEmpty())
        return found;
    qsizetype p = 0;
    while (p < length) {
        const qsizetype at = text.indexOf(needle, p, cs);
        if (at < 0)
            break;
        const qsizetype end = at + needle.size();
        qsizetype from = at;
        qsizetype to = end;
        // Position 0 takes the window before the needle, 2 the window after it and 1 half on
        // either side. The window is clipped at the ends of the text, so an excerpt can be shorter
        // than asked.
        if (positioned == 0) {
            from = std::max<qsizetype>(0, at - window);
        } else if (positioned == 2) {
            to = std::min(length, end + window);
        } else {
            from = std::max<qsizetype>(0, at - half);
            to = std::min(length, end + half);
        }
        found.append(text.mid(from, to - from));
        // Without overlap the search goes on behind the excerpt, so a needle inside its tail gets
        // no excerpt of its own. For needle a in abab, window 2 and position 2, the first excerpt
        // is aba and the search resumes at 3, finding nothing; with overlap it resumes at 1 and
        // adds ab. Only the tail counts: at position 0 an excerpt may reach back into the one
        // before it, whatever allowOverlap says.
        p = allowOverlap ? end : to;
    }
    return found;
}

std::optional<QVariantList> TextProcessor::textNearInStringWithinPositionedIgnoringCase(
    const QString& needle, const QString& text, uint within, int positioned, bool ignoreCase)
{
    return textNearInStringWithinPositionedIgnoringCaseAllowingOverlap(
        needle, text, within, positioned, ignoreCase, false);
}

QString TextProcessor::excerptStartingAtEndingAt(const QString& text, int start, int end)
{
    // Both ends are inclusive from 0 up, and negative values count from the back. For abcdef,
    // start 1 and end 3 give bcd. Start -3 becomes 6 - 3 + 1 = 4, so with end -1, the end of the
    // text, the result is ef. End -2 makes stop 6 - 2 = 4, so with start 0 the result is abcd.
    const qsizetype length = text.size();
    qsizetype first = start;
    if (start == -1)
        first = 0;
    else if (start < -1)
        first = length + start + 1;
    qsizetype stop = 0; // one past the last character taken
    if (end >= 0)
        stop = qsizetype(end) + 1;
    else if (end == -1)
        stop = length;
    else
        stop = length + end;
    const qsizetype count = stop - first;
    // Tested before the bounds, so a span at least as long as the text gives the whole text even
    // when it runs past the end: start 0 and end 100 on six characters is accepted. A shorter span
    // that runs over, such as start 2 and end 6, gives a null string.
    if (count >= length)
        return text;
    if (first < 0 || first >= length || stop > length || stop <= first)
        return QString();
    return text.mid(first, count);
}

namespace {

// NUL and vertical tab are trimmed along with tab, LF, CR and space. The set for blank lines below
// lacks those two, so a line holding only a NUL counts as content although trimming would empty
// it.
bool inTrimSet(QChar c)
{
    const char16_t u = c.unicode();
    return u == 0 || u == 9 || u == 10 || u == 11 || u == 13 || u == 32;
}

bool inBlankLineSet(QChar c)
{
    const char16_t u = c.unicode();
    return u == 9 || u == 10 || u == 13 || u == 32;
}

} // namespace

std::pair<qsizetype, qsizetype> TextProcessorInternal::trimmedRange(const QString& text, bool front,
                                                                    bool back)
{
    // The result is the half-open range [first, last). A text made up wholly of trimmed characters
    // gives first == last, which is what callers test for; the inner bounds keep the two ends from
    // crossing.
    qsizetype first = 0;
    qsizetype last = text.size();
    if (front) {
        while (first < last && inTrimSet(text.at(first)))
            ++first;
    }
    if (back) {
        while (last > first && inTrimSet(text.at(last - 1)))
            --last;
    }
    return {first, last};
}

std::pair<qsizetype, qsizetype> TextProcessorInternal::trimmedRange(QByteArrayView latin1Text)
{
    qsizetype first = 0;
    qsizetype last = latin1Text.size();
    // The cast to uchar keeps bytes from 0x80 up in the range 128 to 255, where none is in the
    // trim set, instead of letting a signed char turn negative.
    while (first < last && inTrimSet(QChar(uchar(latin1Text[first]))))
        ++first;
    while (last > first && inTrimSet(QChar(uchar(latin1Text[last - 1]))))
        --last;
    return {first, last};
}

QString TextProcessor::trimStringFrontAndBack(const QString& text, bool front, bool back)
{
    const auto [first, last] = trimmedRange(text, front, back);
    // A null text stays null and a text trimmed to nothing becomes empty but not null, so callers
    // can still tell the two apart.
    if (first == last)
        return text.isNull() ? QString() : QStringLiteral("");
    return text.mid(first, last - first);
}

void TextProcessor::trimStringFrontAndBackInPlace(QString& text, bool front, bool back)
{
    const auto [first, last] = trimmedRange(text, front, back);
    if (first == last) {
        if (!text.isNull())
            text = QStringLiteral("");
        return;
    }
    // The back has to go first, because last is an offset into the untrimmed text. For two spaces,
    // ab and one space, the range is {2, 4}: cutting at 4 and then removing 2 leaves ab.
    text.truncate(last);
    text.remove(0, first);
}

void TextProcessor::trimLatin1InPlace(QByteArray& text)
{
    const auto [first, last] = trimmedRange(text);
    // No separate case is needed for a text of nothing but trimmed characters: first equals the
    // size, so the removal takes everything.
    text.truncate(last);
    text.remove(0, first);
}

void TextProcessor::removeLatin1CharactersInPlace(QByteArray& text, QByteArrayView characters)
{
    // The text is rewritten only if it holds at least one of the characters, and then in a single
    // pass for all of them together.
    if (std::any_of(characters.begin(), characters.end(), [&](char c) { return text.contains(c); }))
        text.removeIf([&](char c) { return characters.contains(c); });
}

QString TextProcessor::convertToControlChars(const QString& text)
{
    if (text.isNull())
        return QString();
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        // A backslash and the character after it are consumed as a pair, so the second of two
        // backslashes cannot start an escape: two backslashes and an n come out unchanged. Unknown
        // pairs are kept whole, and a lone backslash at the end is copied as it is.
        if (c == u'\\' && i + 1 < text.size()) {
            const QChar next = text.at(i + 1);
            if (next == u'n')
                out.append(u'\n');
            else if (next == u'r')
                out.append(u'\r');
            else if (next == u't')
                out.append(u'\t');
            else
                out.append(c).append(next);
            ++i;
        } else {
            out.append(c);
        }
    }
    return out;
}

QString TextProcessor::convertFromControlChars(const QString& text)
{
    if (text.isNull())
        return QString();
    QString out;
    out.reserve(text.size() + text.size() / 8);
    // Backslashes already in the text are not doubled, so a backslash followed by n in the input
    // comes back from convertToControlChars as a real linefeed.
    for (const QChar c : text) {
        if (c == u'\n')
            out.append(u"\\n");
        else if (c == u'\r')
            out.append(u"\\r");
        else if (c == u'\t')
            out.append(u"\\t");
        else
            out.append(c);
    }
    return out;
}

QString TextProcessor::unifyLinefeedsTo(const QString& text, const QString& lineEnd)
{
    if (text.isNull())
        return QString();
    return LineEndUnifier::unified(text, lineEnd);
}

QString TextProcessor::doRot13WithCharSet(const QString& text, const QString& /*charSetName*/)
{
    QString out = text;
    // Iterating over the non-const copy detaches it, so the caller's text is not touched. The two
    // halves of the alphabet swap, C (67) becoming P (80) and P becoming C, so a second call
    // restores the text.
    for (QChar& c : out) {
        const char16_t u = c.unicode();
        if ((u >= u'A' && u <= u'M') || (u >= u'a' && u <= u'm'))
            c = QChar(char16_t(u + 13));
        else if ((u >= u'N' && u <= u'Z') || (u >= u'n' && u <= u'z'))
            c = QChar(char16_t(u - 13));
    }
    return out;
}

void TextProcessor::doTestCharactersFactory(const QString& text)
{
    if (text.isEmpty()) {
        Console::logRaw(QStringLiteral("in doTestCharacters, error: inString empty!"));
        return;
    }
    Console::logRaw(cocoaFormat(QStringLiteral("doTestCharacters: %d"), {qint64(text.size())}));
    // Walks UTF-16 code units, so a character outside the basic plane is logged as two surrogates.
    for (qsizetype i = 0; i < text.size(); ++i) {
        const int code = text.at(i).unicode();
        Console::logRaw(
            cocoaFormat(QStringLiteral("%d: %d ( %c )"), {qint64(i), code, QString(text.at(i))}));
    }
}

void TextProcessor::doTestCharacters(const QString& text)
{
    doTestCharactersFactory(text);
}

QString TextProcessor::doStripThisUnicharFromThisString(char16_t character, const QString& text)
{
    if (text.isEmpty())
        return text;
    QString out = text;
    out.remove(QChar(character));
    return out;
}

void TextProcessor::doStripThisUnicharFromThisStringInPlace(char16_t character, QString& text)
{
    const qsizetype total = text.count(QChar(character));
    if (total == 0)
        return;
    // Built apart and put in place at the end, so an event handled meanwhile never sees a
    // half-changed text. An event is dispatched after the 1st, 26th, 51st... deletion that
    // leaves another occurrence behind.
    const QString source = text;
    QString out;
    out.reserve(source.size() - total);
    qsizetype deletions = 0;
    EventPumpThrottle events;
    for (const QChar c : source) {
        if (c.unicode() != character) {
            out.append(c);
            continue;
        }
        // With 30 occurrences the pump is called at deletions 0 and 25; with 26 only at 0, since
        // 25 + 1 is not below 26. A single occurrence never pumps.
        if (deletions % 25 == 0 && deletions + 1 < total)
            events.pump();
        ++deletions;
    }
    text = out;
}

void TextProcessor::OLDdoStripThisUnicharFromThisStringInPlace(char16_t character, QString& text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : std::as_const(text)) {
        // The older form paused a microsecond for every character it examined.
        std::this_thread::sleep_for(std::chrono::microseconds(1));
        if (c.unicode() != character)
            out.append(c);
    }
    text = out;
}

QString TextProcessor::doStripThisCharacterFromThisString(char character, const QString& text)
{
    Console::log("TextProcessor", "doStripThisCharacter", Console::Warning,
                 QStringLiteral("Deprecated method, should use Unicode variant."));
    if (text.isEmpty())
        return QString();
    // The kept characters go back as 8-bit characters: read leniently as Latin-1.
    const QByteArray bytes = text.toLatin1();
    QByteArray kept;
    kept.reserve(bytes.size());
    for (const char b : bytes) {
        if (b != character)
            kept.append(b);
    }
    return QString::fromLatin1(kept);
}

void TextProcessor::doStripThisCharacterFromThisStringInPlace(char character, QString& text)
{
    Console::log("TextProcessor", "doStripThisCharacter", Console::Warning,
                 QStringLiteral("Deprecated, use Unichar method instead."));
    // Going through uchar keeps the code in Latin-1: where char is signed, the byte 0xE9 would
    // otherwise widen to 0xFFE9 and match nothing meant.
    text.remove(QChar(char16_t(uchar(character))));
}

void TextProcessor::doStripBlankLinesInPlace(QString& text)
{
    QString out;
    out.reserve(text.size());
    qsizetype lineStart = 0;
    const qsizetype length = text.size();
    // Each turn takes one line with its terminator and either copies both or drops both, so the
    // line ends that remain keep their own style. For a, CR LF, space, tab, CR LF, b, the lines
    // are [0, 3), [3, 7) and [7, 8); the middle one is dropped.
    while (lineStart < length) {
        // A line runs through LF, CR, CR LF, or a line or paragraph separator.
        qsizetype contentEnd = lineStart;
        while (contentEnd < length) {
            const char16_t u = text.at(contentEnd).unicode();
            if (u == u'\n' || u == u'\r' || u == 0x2028 || u == 0x2029)
                break;
            ++contentEnd;
        }
        qsizetype lineEnd = contentEnd;
        if (lineEnd < length) {
            // CR LF has to count as one terminator. Taken apart, the LF would look like an empty
            // line of its own and be dropped, turning the line end into a bare CR.
            if (text.at(lineEnd) == u'\r' && lineEnd + 1 < length && text.at(lineEnd + 1) == u'\n')
                lineEnd += 2;
            else
                lineEnd += 1;
        }
        const QStringView content = QStringView(text).mid(lineStart, contentEnd - lineStart);
        if (!stringContainsOnlyCRLFSPTAB(content.toString()))
            out.append(QStringView(text).mid(lineStart, lineEnd - lineStart));
        lineStart = lineEnd;
    }
    text = out;
}

bool TextProcessor::stringContainsOnlyCRLFSPTAB(const QString& text)
{
    // An empty text passes, which is how a line with nothing before its terminator counts as
    // blank.
    for (const QChar c : text) {
        if (!inBlankLineSet(c))
            return false;
    }
    return true;
}
