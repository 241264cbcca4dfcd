/*
 * Finds, strips and takes apart HTML elements by scanning for tag text, without building a
 * document tree. Closings are paired with the latest unpaired opening on a stack, and the results
 * are ranges of the scanned text, so only what a caller keeps is copied. A table goes from its
 * range to row ranges and then to cell ranges, each relative to the one around it. Pages are
 * scanned as bytes by a direct path that turns down tables holding other tables; those belong to
 * htmlTableRows, which works on decoded text, swaps the nested tables for markers, parses, and
 * puts them back into the cells.
 */
#include "toolkit/text/TextProcessor.h"

#include "toolkit/foundation/CocoaFormat.h"
#include "toolkit/foundation/Console.h"
#include "toolkit/text/PageText.h"
#include "toolkit/text/TextTable.h"
#include "toolkit/text/TextProcessorInternal.h"
#include "toolkit/logging/LogMessageSender.h"

#include <algorithm>
#include <limits>
#include <vector>

using namespace TextProcessorInternal;

namespace {

// Stands in for a nested table while the rows around it are parsed. After its "<" it begins with
// Tq, which matches none of the TR, TH and TD tags searched for, so the parser passes over it; a
// replacement has to keep that property.
const QString kTableMarker = QStringLiteral("TqWmKxRvcNpLE7hGB2917603652k8071");
// Built from the same text as tableMarker writes, because restoring searches for this lead.
const QString kTableMarkerLead = u'<' + kTableMarker;
const QString kTableOpen = QStringLiteral("<table");
const QString kTableClose = QStringLiteral("</table>");

QString tableMarker(qsizetype index)
{
    return cocoaFormat(QStringLiteral("<%@=%d>"), {kTableMarker, qint64(index)});
}

bool isVoidTag(const QString& tag)
{
    // The comparison is case-sensitive, although tags in the HTML are matched in either case, so
    // callers pass these names in lower case to have them treated as void.
    static const QStringList voidTags = {QStringLiteral("area"),  QStringLiteral("br"),
                                         QStringLiteral("hr"),    QStringLiteral("img"),
                                         QStringLiteral("input"), QStringLiteral("link"),
                                         QStringLiteral("meta"),  QStringLiteral("!--")};
    return voidTags.contains(tag);
}

bool rangeInside(const TextRange& range, qsizetype length)
{
    // An end equal to the length is still inside; one past it is not, which is how a tag without
    // its ">" is recognised.
    return range.location >= 0 && range.length >= 0 && range.end() <= length;
}

// The index k of a marker "<marker=k>" (written as tableMarker writes it) standing at
// position, or -1.
qsizetype markerIndexAt(QStringView text, qsizetype position, qsizetype& markerLength)
{
    // The caller has already matched the lead at position, so only the equals sign, the digits and
    // the closing ">" remain to be checked. markerLength is set only on success.
    const qsizetype digitsFrom = position + kTableMarkerLead.size() + 1;
    if (digitsFrom >= text.size() || text.at(digitsFrom - 1) != u'=')
        return -1;
    qsizetype index = 0;
    qsizetype at = digitsFrom;
    for (; at < text.size() && text.at(at) >= u'0' && text.at(at) <= u'9'; ++at) {
        // At most 18 digits are read, which keeps the index below 10^18 and so within 64 bits. A
        // single 0 is accepted, 07 is not.
        if (at - digitsFrom >= 18 || (at > digitsFrom && index == 0))
            return -1; // too long, or a leading zero: not a marker tableMarker writes
        index = index * 10 + (text.at(at).unicode() - u'0');
    }
    if (at == digitsFrom || at >= text.size() || text.at(at) != u'>')
        return -1;
    markerLength = at + 1 - position;
    return index;
}

// Every marker in the text replaced by its hidden table, in one pass: the tables put back
// are not searched again.
QString restoreHiddenTables(const QString& text, const QStringList& hidden)
{
    QString out;
    qsizetype copied = 0;
    for (qsizetype at = text.indexOf(kTableMarkerLead); at >= 0;
         at = text.indexOf(kTableMarkerLead, at + 1)) {
        qsizetype markerLength = 0;
        const qsizetype index = markerIndexAt(text, at, markerLength);
        // A marker whose number has no hidden table is ordinary text and stays as it is; the
        // search moves on by one character.
        if (index < 0 || index >= hidden.size())
            continue;
        out.append(QStringView(text).mid(copied, at - copied));
        out.append(hidden.at(index));
        copied = at + markerLength;
        // The loop adds one, so the next search starts right behind the marker just replaced.
        at = copied - 1;
    }
    // A replaced marker always moves copied past 0, so 0 means that nothing was replaced and the
    // text can be returned without a copy.
    if (copied == 0)
        return text;
    out.append(QStringView(text).mid(copied));
    return out;
}

// The nesting depth of the elements that a stack of openings pairs: an element holds every
// element that closed after its opening, and one without an opening (it runs from the start
// of the text) holds every element before it.
class ElementNesting
{
public:
    // Has to be called together with each push onto the caller's stack of openings, as closed()
    // takes the latest entry off its own.
    void opened() { m_deepestInside.push_back(0); }
    // The depth of the element that closes now; its opening, if any, is the latest one.
    int closed()
    {
        // With no opening left the element reaches back to the start, so it is one deeper than the
        // deepest element closed so far outside any open one.
        if (m_deepestInside.empty())
            return m_deepestOutside = m_deepestOutside + 1;
        const int depth = m_deepestInside.back() + 1;
        m_deepestInside.pop_back();
        // The depth goes to the element still open around this one, or to the outside if there is
        // none. Two openings followed by two closings give depth 1, which is passed to the outer
        // entry, and then depth 2.
        int& holder = m_deepestInside.empty() ? m_deepestOutside : m_deepestInside.back();
        holder = std::max(holder, depth);
        return depth;
    }
    // An element at exactly the maximum depth is still accepted.
    static bool tooDeep(int depth) { return depth > TextProcessor::MaximumElementNesting; }

private:
    std::vector<int> m_deepestInside;
    int m_deepestOutside = 0;
};

void logNestingRefusal(const QString& tag, qsizetype position)
{
    LogMessageSender::sendLogMessageWithPriority(
        cocoaFormat(QStringLiteral("HTML elements <%@> are nested more than %d deep; "
                                   "the text was parsed only up to position %d."),
                    {tag, TextProcessor::MaximumElementNesting, qint64(position)}),
        LogPriority::Quiet);
}

} // namespace

namespace {

// Writes the characters of [from, end) that lie outside tags to out, which may be the start
// of the same buffer: what is kept never overtakes what is still to be read. Returns the end
// of what was written.
template <typename Char>
Char* writeOutsideTags(const Char* from, const Char* end, Char* out)
{
    // A ">" outside a tag is dropped too, and an unclosed "<" drops everything after it. Both
    // callers' guards therefore matter: a text without any ">" never gets here.
    bool inTag = false;
    for (const Char* c = from; c < end; ++c) {
        if (*c == u'<')
            inTag = true;
        else if (*c == u'>')
            inTag = false;
        else if (!inTag)
            *out++ = *c;
    }
    return out;
}

// text becomes text[first, last) without its tags. A text of its own is changed in its own
// buffer; a shared one (the input of a worker) is read once into a new buffer rather than
// copied whole and then rewritten. A large page gives back the room the tags took.
void keepOutsideTags(QString& text, qsizetype first, qsizetype last)
{
    QString out;
    QChar* begin = nullptr;
    const QChar* from = text.constData() + first;
    // A string that is not shared can be rewritten where it lies, and from is taken again after
    // data() so that both pointers refer to the same buffer. In the other case text is left alone
    // until the writing is done, which keeps the pointer into its shared buffer valid.
    if (text.isDetached()) {
        begin = text.data();
        from = begin + first;
    } else {
        out = QString(last - first, Qt::Uninitialized);
        adviseHugePages(out);
        begin = out.data();
    }
    const qsizetype kept = writeOutsideTags(from, from + (last - first), begin) - begin;
    // Only the branch for shared text fills out, so a null out means the result already lies in
    // text.
    if (!out.isNull())
        text = std::move(out);
    const qsizetype room = text.size() - kept;
    text.truncate(kept);
    // Giving back room means a reallocation, so a small saving is left as spare capacity.
    if (room >= 4096)
        text.squeeze();
}

} // namespace

void TextProcessor::doStripTagsInPlace(QString& text)
{
    // A text without ">" is left alone, so a comparison such as a < b survives instead of losing
    // everything from the "<" on.
    if (text.contains(u'>'))
        keepOutsideTags(text, 0, text.size());
}

void TextProcessor::doTrimAndStripTagsInPlace(QString& text)
{
    // The trimming is done on the text with its tags, so white space that only the stripping
    // uncovers stays: bold tags around a padded word leave the padding in place.
    const auto [first, last] = trimmedRange(text, true, true);
    if (first == last || !text.contains(u'>')) {
        trimStringFrontAndBackInPlace(text, true, true);
        return;
    }
    keepOutsideTags(text, first, last);
}

void TextProcessor::stripTagsLatin1InPlace(QByteArray& text, bool trimFirst)
{
    const auto [first, last] =
        trimFirst ? trimmedRange(text) : std::pair<qsizetype, qsizetype>(0, text.size());
    // An empty range or a text without ">" needs no stripping, but the trim asked for still has to
    // be applied.
    if (first == last || !text.contains('>')) {
        if (trimFirst)
            trimLatin1InPlace(text);
        return;
    }
    // In the text's own buffer: what is kept never overtakes what is still to be read.
    char* const begin = text.data();
    const qsizetype kept = writeOutsideTags<char>(begin + first, begin + last, begin) - begin;
    const qsizetype room = text.size() - kept;
    text.truncate(kept);
    if (room >= 4096)
        text.squeeze();
}

namespace {

// The stack parse as ranges of html, appended to elements; callers copy out only the texts
// they keep. Elements nested too deep end the walk with a log line.
template <typename View>
void stackParseRanges(const QString& tag, View html, bool omittingTheTag,
                      std::vector<TextRange>& elements, bool logging = true)
{
    // The opening text has no ">", so tags with attributes match as well; the closing text has to
    // match whole.
    const QString open = u'<' + tag;
    const QString close = QStringLiteral("</") + tag + u'>';
    // Behind this position no closing text fits, and an opening without a closing yields nothing.
    // It is negative for a text shorter than the closing, and then the loop does not run.
    const qsizetype last = html.size() - close.size();
    std::vector<qsizetype> starts;
    ElementNesting nesting;
    // Both the opening and the closing text begin with "<", so only those positions count.
    for (qsizetype p = html.indexOf(u'<'); p >= 0 && p <= last; p = html.indexOf(u'<', p + 1)) {
        if (occursAt(html, p, open, Qt::CaseInsensitive)) {
            starts.push_back(p);
            nesting.opened();
            continue;
        }
        if (!occursAt(html, p, close, Qt::CaseInsensitive))
            continue;
        // The walk stops before the element is recorded. What was collected up to here stays in
        // elements, and openings still on the stack are dropped.
        if (ElementNesting::tooDeep(nesting.closed())) {
            if (logging)
                logNestingRefusal(tag, p);
            return;
        }
        // A closing without an opening makes an element that runs from the start of the text.
        qsizetype s = 0;
        if (!starts.empty()) {
            s = starts.back();
            starts.pop_back();
        }
        if (!omittingTheTag) {
            // Elements are recorded as they close, so an inner one comes before the one around it.
            elements.push_back({s, p + close.size() - s});
            continue;
        }
        // The content begins behind the first ">" after the opening. For a td at 0 holding the
        // letter a, gt is 3 and the closing stands at 5, giving {4, 1}. If no ">" comes before the
        // closing, there is no content to cut out and the element is skipped.
        const qsizetype gt = html.indexOf(u'>', s);
        if (gt < 0 || gt >= p) {
            if (!logging)
                continue;
            Console::logRaw(
                cocoaFormat(QStringLiteral("TextProcessor:Stack Parse Tag, omitting tag "
                                           "(%@):ERROR:Result substring was nil for "
                                           "{ %d, %d }"),
                            {tag, qint64(s), qint64(p - s)}));
            continue;
        }
        // An empty cell gives a range of length 0 and is kept, so the cells after it do not move
        // up a column.
        elements.push_back({gt + 1, p - gt - 1});
    }
}

// The rows of a table, and the heading and data cells of a row, as htmlTableToArray finds
// them.
template <typename View>
std::vector<TextRange> tableRowRanges(View table, bool logging = true)
{
    std::vector<TextRange> rows;
    // Rows keep their own tags, and their ranges are relative to the table passed in.
    if (!table.isEmpty())
        stackParseRanges(QStringLiteral("TR"), table, false, rows, logging);
    return rows;
}

template <typename View>
void rowCellRanges(View row, std::vector<TextRange>& cells, bool logging = true)
{
    // Cleared rather than made anew, so one vector serves all rows of a table.
    cells.clear();
    if (row.isEmpty())
        return;
    // Headings are collected before data cells, whatever their order in the row: a row of a data
    // cell A followed by a heading B gives B, A.
    stackParseRanges(QStringLiteral("TH"), row, true, cells, logging);
    stackParseRanges(QStringLiteral("TD"), row, true, cells, logging);
}

} // namespace

QVariantList TextProcessor::doStackParseThisTagInThisHTMLOmittingTheTag(const QString& tag,
                                                                        const QString& html,
                                                                        bool omittingTheTag)
{
    QVariantList elements;
    if (html.isEmpty())
        return elements;
    std::vector<TextRange> ranges;
    // Elements come in the order they close, and a text nested too deep gives those found up to
    // that point.
    stackParseRanges(tag, html, omittingTheTag, ranges);
    elements.reserve(qsizetype(ranges.size()));
    for (const TextRange& range : ranges)
        elements.append(html.mid(range.location, range.length));
    return elements;
}

QString TextProcessor::removeTagFromThisHTMLOmittingTagContentsReturningTags(
    const QString& tag, const QString& html, bool omittingTagContents, bool returningTags)
{
    const qsizetype length = html.size();
    if (length == 0) {
        Console::log("TextProcessor", "removeTag", Console::Debug,
                     QStringLiteral("inHTMLLength was 0"));
        return QString();
    }
    const bool voidTag = isVoidTag(tag);
    const QString open = u'<' + tag;
    const QString close = QStringLiteral("</") + tag + u'>';
    // Openings wait in starts until a closing takes the latest one. pending tells that an opening
    // has been seen since the last closing, lastOpen is where it stands, and nestedSkip notes that
    // an opening came while another was pending.
    std::vector<qsizetype> starts;
    bool pending = false;
    bool nestedSkip = false;
    qsizetype lastOpen = 0;
    QList<TextRange> ranges;
    auto openingTagRange = [&](qsizetype s) -> TextRange {
        const qsizetype gt = html.indexOf(u'>', s);
        // No ">" gives a range past the end, which is skipped below.
        return gt < 0 ? TextRange{s, length - s + 1} : TextRange{s, gt - s + 1};
    };

    // Openings are looked for up to the very end, so a tag that ends the text is found.
    for (qsizetype p = html.indexOf(u'<'); p >= 0; p = html.indexOf(u'<', p + 1)) {
        if (occursAt(html, p, close, Qt::CaseInsensitive)) {
            qsizetype s = 0;
            if (!starts.empty()) {
                s = starts.back();
                starts.pop_back();
            }
            if (!omittingTagContents) {
                // When the contents are to stay, the opening and the closing tag are recorded as
                // two separate ranges.
                ranges.append(openingTagRange(s));
                ranges.append({p, close.size()});
            } else if (nestedSkip) {
                // The inner element of a nested pair is not recorded, since the outer one will
                // cover it. With openings at 0 and 4 and four-character closings at 8 and 13, the
                // closing at 8 only clears the flag, and the one at 13 records {0, 17}.
                nestedSkip = false;
            } else {
                ranges.append({s, p + close.size() - s});
            }
            pending = false;
        } else if (occursAt(html, p, open, Qt::CaseInsensitive)) {
            starts.push_back(p);
            // A second opening with no closing between them. For a void tag, or when tags are to
            // be returned, the earlier opening is recorded by itself, since no closing need follow
            // it; otherwise it is taken as nesting.
            if (pending) {
                const qsizetype gt = html.indexOf(u'>', lastOpen);
                if (gt < 0)
                    Console::log("TP", "removeTag",
                                 cocoaFormat(QStringLiteral("(%@):DEBUG:no close to this tag?:%@"),
                                             {tag, html.mid(lastOpen, 64)}));
                else if (voidTag || returningTags)
                    ranges.append({lastOpen, gt - lastOpen + 1});
                else
                    nestedSkip = true;
            }
            lastOpen = p;
            pending = true;
        }
    }
    // The loop records a void tag only when the next one turns up, so the last has to be added
    // here. For a, br, b, br, c, the range {1, 4} is recorded on reaching the second br and {6, 4}
    // here, leaving abc. Any other tag still pending has no closing; the message leaves out
    // one-letter tags, whose opening text is also the start of longer tag names.
    if (pending) {
        if (voidTag)
            ranges.append(openingTagRange(lastOpen));
        else if (tag.size() > 1)
            LogMessageSender::sendLogMessageWithPriority(
                cocoaFormat(QStringLiteral("Found possibly unbalanced tag (%@) while processing."),
                            {tag}),
                LogPriority::Verbose);
    }

    auto reportRangeError = [&]() {
        if (nestedSkip)
            return;
        if (returningTags)
            Console::logRaw(QStringLiteral("Range Error during TextProcessor tag removal "
                                           "(saving), and not an apparent case of nested tags..."));
        else
            LogMessageSender::sendLogMessageWithPriority(
                cocoaFormat(QStringLiteral("A range error occurred while processing "
                                           "tag <%@> (possibly unbalanced tags in "
                                           "input?)"),
                            {tag}),
                LogPriority::Info);
    };

    // Returning tags leaves the HTML aside: the recorded pieces are joined in the order they were
    // recorded, not sorted by place, and a null string means that there were none.
    if (returningTags) {
        QStringList found;
        for (const TextRange& range : std::as_const(ranges)) {
            if (rangeInside(range, length))
                found.append(html.mid(range.location, range.length));
            else
                reportRangeError();
        }
        if (found.isEmpty())
            return QString();
        return found.join(defaultDelimiter());
    }

    if (ranges.isEmpty())
        return html;
    // The single pass below needs ascending locations. Ranges that start at the same place may
    // come in either order, because copied only moves forward.
    std::sort(ranges.begin(), ranges.end(),
              [](const TextRange& a, const TextRange& b) { return rangeSort(a, b) < 0; });
    // Deleting the union of the ranges in one pass; overlapping ranges delete each character
    // once.
    QString out;
    out.reserve(length);
    qsizetype copied = 0;
    for (const TextRange& range : std::as_const(ranges)) {
        if (!rangeInside(range, length)) {
            reportRangeError();
            continue;
        }
        if (range.location > copied)
            out.append(QStringView(html).mid(copied, range.location - copied));
        // Taking the larger end keeps a range nested in an earlier one from moving back. After {2,
        // 10} copied is 12; a following {4, 3} ends at 7, so nothing is added and copied stays 12.
        copied = std::max(copied, range.end());
    }
    out.append(QStringView(html).mid(copied));
    return out;
}

QString TextProcessor::removeTagFromThisHTMLOmittingTagContents(const QString& tag,
                                                                const QString& html,
                                                                bool omittingTagContents)
{
    return removeTagFromThisHTMLOmittingTagContentsReturningTags(tag, html, omittingTagContents,
                                                                 false);
}

namespace {

template <typename View>
int countInText(View text, QStringView needle)
{
    // An empty needle would never move the search on.
    if (needle.isEmpty())
        return 0;
    int count = 0;
    // Counts in either case and without overlap, as the search resumes behind each match.
    for (qsizetype at = indexOfText(text, needle, 0, Qt::CaseInsensitive); at >= 0;
         at = indexOfText(text, needle, at + needle.size(), Qt::CaseInsensitive))
        ++count;
    return count;
}

} // namespace

int TextProcessor::doSubstr_CountInString(const QString& needle, const QString& text)
{
    return countInText(QStringView(text), needle);
}

template <typename View>
std::vector<TextRange> TextProcessor::parseHTMLTableRanges(View html)
{
    // The opening text is matched without its ">", so tables with attributes count. The number of
    // openings is also the most pairs there can be, and the walk below uses it to stop early.
    const int openings = countInText(html, kTableOpen);
    const int closings = countInText(html, kTableClose);
    if (openings != closings)
        setLastError(cocoaFormat(
            QStringLiteral(
                "TextProcessor:doParseHTMLTables:WARNING:UNBALANCED TABLE TAGS:starts:%d "
                "ends:%d"),
            {openings, closings}));
    std::vector<TextRange> tables;
    if (openings == 0) {
        setLastError(cocoaFormat(
            QStringLiteral("TextProcessor:doParseHTMLTables:WARNING:NO START TAGS in %d bytes of "
                           "input"),
            {qint64(html.size())}));
        return tables;
    }
    std::vector<qsizetype> starts;
    ElementNesting nesting;
    int pairs = 0;
    for (qsizetype p = html.indexOf(u'<'); p >= 0; p = html.indexOf(u'<', p + 1)) {
        if (occursAt(html, p, kTableOpen, Qt::CaseInsensitive)) {
            starts.push_back(p);
            nesting.opened();
            continue;
        }
        if (!occursAt(html, p, kTableClose, Qt::CaseInsensitive))
            continue;
        // Unlike stackParseRanges, a table without an opening is not stretched back to the start
        // of the text. The check also comes before closed(), so a stray closing does not add to
        // the nesting depth.
        if (starts.empty()) {
            // A stray closing tag: noted and passed over, so the tables after it still pair.
            setLastError(QStringLiteral("TextProcessor:doParseHTMLTables:ERROR:Stack Underflow"));
            continue;
        }
        ++pairs;
        if (pairs > openings) {
            setLastError(cocoaFormat(
                QStringLiteral("TextProcessor:doParseHTMLTables:ERROR:Pair count greater than "
                               "number of tables (pairCount:%d numTables:%d curPos:%d "
                               "lastStart:%d)"),
                {pairs, openings, qint64(p), qint64(starts.back())}));
            break;
        }
        // Tables recorded before the limit was passed are still returned.
        if (ElementNesting::tooDeep(nesting.closed())) {
            setLastError(cocoaFormat(QStringLiteral("TextProcessor:doParseHTMLTables:ERROR:Tables "
                                                    "nested more than %d deep (curPos:%d)"),
                                     {MaximumElementNesting, qint64(p)}));
            logNestingRefusal(QStringLiteral("table"), p);
            break;
        }
        const qsizetype s = starts.back();
        starts.pop_back();
        // Recorded at the closing, so nested tables come before the table that holds them, and
        // both are in the result.
        tables.push_back({s, p + kTableClose.size() - s});
        // Every opening has its closing now, so the rest of the text can add no table.
        if (qsizetype(tables.size()) == openings)
            break;
    }
    return tables;
}

QVariantList TextProcessor::doParseHTMLTables(const QString& html)
{
    QVariantList tables;
    // The ranges were found in this same string, so they can be cut from it directly.
    for (const TextRange& range : parseHTMLTableRanges(QStringView(html)))
        tables.append(html.mid(range.location, range.length));
    return tables;
}

std::vector<TextRange> TextProcessor::doParseHTMLTableRanges(const PageText& page)
{
    // The ranges are byte offsets into the page and must not be applied to its decoded text, where
    // the same table can stand elsewhere.
    return parseHTMLTableRanges(ByteText(page.bytes()));
}

std::vector<TextRange> TextProcessor::doStackParseRangesOfThisTagInThisPage(const QString& tag,
                                                                            const PageText& page)
{
    std::vector<TextRange> ranges;
    if (!page.isEmpty())
        stackParseRanges(tag, ByteText(page.bytes()), false, ranges);
    // Ranges cover whole elements with their tags, in bytes of the page; an empty page gives none.
    return ranges;
}

std::vector<TextRange> TextProcessor::doStackParseRangesOfThisTagInThisHTML(const QString& tag,
                                                                            const QString& html)
{
    std::vector<TextRange> ranges;
    if (!html.isEmpty())
        stackParseRanges(tag, QStringView(html), false, ranges);
    return ranges;
}

// Both lists have to be in ascending order, with each end standing behind its closing tag. Starts
// 5 and 20 with ends 40 and 60 give {20, 20} first and then {5, 55}: the pairs come in the order
// of their ends.
QList<TextRange> TextProcessor::doSortTheseTablesEnds(const QList<qsizetype>& starts,
                                                      const QList<qsizetype>& ends)
{
    // Each end takes the latest unpaired start before it; an end with none is dropped, so
    // unbalanced tags cannot stall the pairing. Both lists ascend, so the unpaired starts
    // before the current end form a stack.
    QList<TextRange> ranges;
    std::vector<qsizetype> open;
    qsizetype next = 0;
    for (const qsizetype end : ends) {
        while (next < starts.size() && starts.at(next) < end)
            open.push_back(starts.at(next++));
        if (open.empty())
            continue;
        ranges.append({open.back(), end - open.back()});
        open.pop_back();
    }
    return ranges;
}

QList<TextRange> TextProcessor::doGetOutermostNests(const QList<TextRange>& ranges)
{
    // A range is inside another when one starts strictly before it and ends strictly after
    // it: in order of location, compare with the furthest end of the earlier locations.
    std::vector<qsizetype> order(size_t(ranges.size()));
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = qsizetype(i);
    const auto byLocation = [&](qsizetype a, qsizetype b) {
        return ranges.at(a).location < ranges.at(b).location;
    };
    // Sibling tables come in order already.
    if (!std::is_sorted(order.begin(), order.end(), byLocation))
        std::stable_sort(order.begin(), order.end(), byLocation);
    std::vector<bool> inside(order.size(), false);
    // The lowest value there is, so no range of the first location can count as inside another.
    qsizetype furthestBefore = std::numeric_limits<qsizetype>::min();
    for (size_t i = 0; i < order.size();) {
        const qsizetype location = ranges.at(order[i]).location;
        // Ranges that share a location are all judged before any of them raises furthestBefore, so
        // they never hide one another. For {20, 20} and {5, 55}, location 5 comes first and raises
        // the end to 60; the range at 20 ends at 40 and is inside.
        size_t group = i;
        for (; group < order.size() && ranges.at(order[group]).location == location; ++group)
            inside[size_t(order[group])] = furthestBefore > ranges.at(order[group]).end();
        for (; i < group; ++i)
            furthestBefore = std::max(furthestBefore, ranges.at(order[i]).end());
    }
    QList<TextRange> outermost;
    // The result keeps the order of the input, not that of the locations.
    for (qsizetype i = 0; i < ranges.size(); ++i) {
        if (!inside[size_t(i)])
            outermost.append(ranges.at(i));
    }
    return outermost;
}

// Compares locations only, so ranges of different length at one place are equal. Negative, zero
// and positive mean before, same and after.
int TextProcessor::rangeSort(const TextRange& a, const TextRange& b)
{
    if (a.location < b.location)
        return -1;
    if (a.location > b.location)
        return 1;
    return 0;
}

void TextProcessor::testThisArray(const QVariantList& array)
{
    Console::log("TextProcessor", "testThisArray",
                 cocoaFormat(QStringLiteral("inArray count %d"), {qint64(array.size())}));
    for (const QVariant& element : array)
        Console::logRaw(cocoaFormat(QStringLiteral("%@"), {element}));
}

void TextProcessor::testThisRangeArray(const QList<TextRange>& ranges)
{
    Console::log("TextProcessor", "testThisArray",
                 cocoaFormat(QStringLiteral("inArray count %d"), {qint64(ranges.size())}));
    for (const TextRange& range : ranges)
        Console::logRaw(cocoaFormat(QStringLiteral("{%d, %d}"),
                                    {qint64(range.location), qint64(range.length)}));
}

namespace {

TextProcessor::TableSize sizeOfTableRows(const ByteText& table,
                                         const std::vector<TextRange>& rowRanges)
{
    TextProcessor::TableSize size;
    std::vector<TextRange> cellRanges;
    for (const TextRange& rowRange : rowRanges) {
        // Quiet, because appendTableRows walks the same rows again and logs what it meets.
        rowCellRanges(table.mid(rowRange.location, rowRange.length), cellRanges, false);
        ++size.rows;
        // These counts have to follow what appendTableRows writes: one text for each cell, and a
        // row even when it has no cells.
        size.texts += qsizetype(cellRanges.size());
        for (const TextRange& cell : cellRanges)
            size.characters += cell.length;
    }
    return size;
}

void appendTableRows(const PageText& page, const TextRange& range, const ByteText& table,
                     const std::vector<TextRange>& rowRanges, TextTable& rows)
{
    std::vector<TextRange> cellRanges;
    for (const TextRange& rowRange : rowRanges) {
        rowCellRanges(table.mid(rowRange.location, rowRange.length), cellRanges);
        if (cellRanges.empty())
            Console::log(
                "TextProcessor", "htmlTableToArray",
                QStringLiteral(
                    "ERROR no heading or cell elements in results from doStackParseTag:TR"));
        // Three relative offsets add up to a place in the page: a table at 1000, a row at 20 in it
        // and a cell at 8 in the row give 1028.
        for (const TextRange& cell : cellRanges)
            page.appendTextTo(rows, range.location + rowRange.location + cell.location,
                              cell.length);
        // Ended for a row without cells as well, so the rows of the table stay in step with those
        // of the HTML.
        rows.endRow();
    }
}

} // namespace

bool TextProcessor::htmlTableHoldsTables(const PageText& page, const TextRange& range)
{
    // The range is expected to hold the table's own opening tag, so only a second one means a
    // nested table.
    return countInText(ByteText(page.bytesAt(range.location, range.length)), kTableOpen) > 1;
}

std::optional<TextProcessor::TableSize> TextProcessor::htmlTableSize(const PageText& page,
                                                                     const TextRange& range)
{
    // No size is given for a table with nested ones, matching appendHTMLTableRows, which declines
    // the same tables.
    if (htmlTableHoldsTables(page, range))
        return std::nullopt;
    const ByteText table(page.bytesAt(range.location, range.length));
    return sizeOfTableRows(table, tableRowRanges(table, false));
}

bool TextProcessor::appendHTMLTableRows(const PageText& page, const TextRange& range,
                                        TextTable& rows)
{
    // False means that nothing was appended and the table needs the path over decoded text. A
    // table without rows is no refusal: it sets the last error and returns true.
    if (htmlTableHoldsTables(page, range))
        return false;
    const ByteText table(page.bytesAt(range.location, range.length));
    const std::vector<TextRange> rowRanges = tableRowRanges(table);
    if (rowRanges.empty())
        setLastError(
            QStringLiteral("Text Processor:ERROR:Didn't extract any rows from input HTML."));
    // Adds behind whatever rows already holds, so several tables can be collected in one.
    appendTableRows(page, range, table, rowRanges, rows);
    return true;
}

bool TextProcessor::htmlTableToTable(const PageText& page, const TextRange& range, TextTable& rows)
{
    // Nested tables are hidden and restored by htmlTableRows, on the decoded text.
    if (htmlTableHoldsTables(page, range))
        return false;
    const ByteText table(page.bytesAt(range.location, range.length));
    const std::vector<TextRange> rowRanges = tableRowRanges(table);
    if (rowRanges.empty()) {
        setLastError(
            QStringLiteral("Text Processor:ERROR:Didn't extract any rows from input HTML."));
        // Handled, but rows is left as the caller passed it; it is replaced only once rows have
        // been found.
        return true;
    }
    // Two walks over the rows, a quiet one to size the table and one to fill it: a table
    // grown cell by cell would move its buffers again and again.
    const TableSize size = sizeOfTableRows(table, rowRanges);
    rows = TextTable(TextTable::Shape::Rows);
    rows.reserve(size.texts, size.characters, size.rows);
    appendTableRows(page, range, table, rowRanges, rows);
    return true;
}

QVariantList TextProcessor::htmlTableRows(QString& table, bool tracing)
{
    const int openings = doSubstr_CountInString(kTableOpen, table);
    const int closings = doSubstr_CountInString(kTableClose, table);
    if (tracing && openings != closings)
        Console::log("TextProcessor", "htmlTableToArray",
                     QStringLiteral("WARNING unbalanced start and end table tags"));

    QStringList hidden;
    // Nested tables have to be out of the way before parsing, or their rows and cells would be
    // taken for those of the outer table. One opening is the table itself.
    if (openings > 1) {
        QList<qsizetype> starts;
        QList<qsizetype> ends;
        for (qsizetype p = table.indexOf(u'<'); p >= 0; p = table.indexOf(u'<', p + 1)) {
            if (occursAt(table, p, kTableOpen, Qt::CaseInsensitive))
                starts.append(p);
            else if (occursAt(table, p, kTableClose, Qt::CaseInsensitive))
                ends.append(p + kTableClose.size());
        }
        bool hide = true;
        // For an outer table whose only cell holds another, starts might be 0 and 15 and ends 31
        // and 49. Dropping the first start and the last end leaves 15 and 31, the nested table
        // {15, 16}.
        if (!starts.isEmpty() && starts.first() == 0) {
            // The text is itself a table: its own tags are not nested ones.
            starts.removeFirst();
            if (!ends.isEmpty())
                ends.removeLast();
        } else if (tracing) {
            Console::log(
                "TextProcessor", "htmlTableToArray",
                QStringLiteral(
                    "startPositions objectAtIndex:0 intValue != 0 WARNING: No Action Taken"));
            // For a text that does not begin with a table, the traced call leaves all tables in
            // place, while the untraced one goes on and hides the outermost ones.
            hide = false;
        }
        if (hide) {
            // Only the outermost nests are hidden, each with everything inside it, so one
            // restoring pass is enough. They do not overlap and come in the order of their ends,
            // so they also ascend by location, as the copying below needs.
            const QList<TextRange> nests = doGetOutermostNests(doSortTheseTablesEnds(starts, ends));
            QString marked;
            marked.reserve(table.size());
            qsizetype copied = 0;
            for (const TextRange& nest : nests) {
                const QStringView nested = QStringView(table).mid(nest.location, nest.length);
                // Searched from copied on, so a second nested table with the same text is not
                // matched to the first one again.
                const qsizetype at = table.indexOf(nested, copied);
                if (at < 0)
                    continue;
                marked.append(QStringView(table).mid(copied, at - copied));
                // The number is the index the table is about to get in hidden, so the marker has
                // to be written before the append.
                marked.append(tableMarker(hidden.size()));
                hidden.append(nested.toString());
                copied = at + nested.size();
            }
            marked.append(QStringView(table).mid(copied));
            // Replaced only after the loop, because the nests and the views cut from them refer to
            // the old text.
            table = marked;
            if (tracing)
                Console::log("TP", "htmlTableToArray",
                             cocoaFormat(QStringLiteral("tmpString:%@"), {table}));
        }
    }

    // Rows and cells are found as ranges of the table; only the cells are copied out.
    QVariantList rows;
    // These ranges belong to the text with markers in it, and table must not change again while
    // they are in use.
    const std::vector<TextRange> rowRanges = tableRowRanges(QStringView(table));
    if (rowRanges.empty()) {
        setLastError(
            QStringLiteral("Text Processor:ERROR:Didn't extract any rows from input HTML."));
        return rows;
    }
    rows.reserve(qsizetype(rowRanges.size()));
    std::vector<TextRange> cellRanges;
    for (const TextRange& rowRange : rowRanges) {
        const QStringView row = QStringView(table).mid(rowRange.location, rowRange.length);
        rowCellRanges(row, cellRanges);
        if (cellRanges.empty())
            Console::log(
                "TextProcessor", "htmlTableToArray",
                QStringLiteral(
                    "ERROR no heading or cell elements in results from doStackParseTag:TR"));
        // Looked up once for the whole row, so cells of rows without a marker are copied without a
        // search.
        const bool restoring = !hidden.isEmpty() && row.contains(kTableMarker);
        QVariantList cells;
        cells.reserve(qsizetype(cellRanges.size()));
        for (const TextRange& cell : cellRanges) {
            const QString text = table.mid(rowRange.location + cell.location, cell.length);
            cells.append(restoring ? restoreHiddenTables(text, hidden) : text);
        }
        // Wrapped in a QVariant so that the row becomes one element; appending the list itself
        // would add its cells to rows one by one.
        rows.append(QVariant(cells));
    }
    return rows;
}

QVariantList TextProcessor::htmlTableToArray(const QString& table)
{
    // Hiding nested tables rewrites the string it is given, so the caller's text is protected by a
    // copy.
    QString copy = table;
    return htmlTableRows(copy, false);
}

QVariantList TextProcessor::OLDhtmlTableToArray(QString& table)
{
    // Works on the caller's own string: if nested tables were hidden, it holds their markers on
    // return. It also writes the trace messages.
    return htmlTableRows(table, true);
}
