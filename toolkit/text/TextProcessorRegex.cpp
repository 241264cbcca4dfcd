#include "toolkit/text/TextProcessor.h"

#include "toolkit/arrays/ArrayMan.h"
#include "toolkit/foundation/CocoaFormat.h"
#include "toolkit/foundation/Console.h"
#include "toolkit/foundation/EventPump.h"
#include "toolkit/text/Re2PosixRegex.h"
#include "toolkit/text/RegexGuard.h"
#include "toolkit/text/TextProcessorInternal.h"
#include "toolkit/text/TextTable.h"
#include "toolkit/logging/LogMessageSender.h"

#include <clocale>
#include <locale.h>
#include <regex.h>

#include <algorithm>
#include <memory>
#include <type_traits>
#include <vector>

using namespace TextProcessorInternal;

namespace {

// Stands for a character that has no Latin-1 byte in the one-byte form, which is only made of
// text that fits in Latin-1: text beyond it is matched as UTF-8.
constexpr char kPlaceholderByte = 0x1A;

void writeMatchingForm(const QString& text, char* __restrict out)
{
    const char16_t* __restrict in = reinterpret_cast<const char16_t*>(text.constData());
    const qsizetype size = text.size();
    for (qsizetype i = 0; i < size; ++i)
        out[i] = in[i] < 0x100 ? char(in[i]) : kPlaceholderByte;
}

// The UTF-16 length of the UTF-8 bytes [from, to), which begin and end on characters.
qsizetype utf16Length(const char* bytes, qsizetype from, qsizetype to)
{
    qsizetype units = 0;
    for (qsizetype i = from; i < to; ++i) {
        const auto c = static_cast<unsigned char>(bytes[i]);
        if ((c & 0xC0) != 0x80)
            units += c >= 0xF0 ? 2 : 1;
    }
    return units;
}

// The matching form of a subject and the list of match ranges, in buffers the thread keeps
// between scans: on a large page, memory fresh from the kernel costs more than the matching
// itself. A scan that starts while another is running (from an event pumped mid-scan), or a
// subject beyond the kept size, gets buffers of its own. The form is made on first use.
class ScanBuffers
{
public:
    // The UTF-8 form (made at once) when utf8, else the one-byte form.
    ScanBuffers(const QString& text, bool utf8) : m_text(&text), m_size(text.size())
    {
        if (utf8) {
            m_utf8 = text.toUtf8();
            m_data = m_utf8.constData();
            m_size = m_utf8.size();
        }
        Scratch& scratch = threadScratch();
        if (!scratch.inUse && m_size <= kKeptLimit) {
            scratch.inUse = true;
            m_scratch = &scratch;
            m_ranges = &scratch.ranges;
        } else {
            m_ranges = &m_ownRanges;
        }
    }
    // A text held as its Latin-1 bytes is its own matching form, terminated as every
    // QByteArray is.
    explicit ScanBuffers(const QByteArray& latin1Text)
        : m_size(latin1Text.size()), m_data(latin1Text.constData()), m_ranges(&m_ownRanges)
    {
    }
    ~ScanBuffers()
    {
        if (!m_scratch)
            return;
        m_scratch->inUse = false;
        m_scratch->ranges.clear();
        if (m_scratch->ranges.capacity() > size_t(kKeptLimit) / sizeof(TextRange))
            m_scratch->ranges.shrink_to_fit();
    }
    ScanBuffers(const ScanBuffers&) = delete;
    ScanBuffers& operator=(const ScanBuffers&) = delete;

    // Done with the matching form: a buffer of the scan's own goes at once, before the
    // texts are made from the ranges.
    void releaseBytes()
    {
        if (!m_utf8.isNull()) {
            m_utf8 = QByteArray();
            m_data = nullptr;
        }
        if (!m_own)
            return;
        m_own.reset();
        m_data = nullptr;
    }

    const char* data()
    {
        if (!m_data)
            makeMatchingForm();
        return m_data;
    }
    // The length of the form, in bytes.
    qsizetype size() const { return m_size; }
    bool isUtf8() const { return !m_utf8.isNull(); }
    // The text's length in characters.
    qsizetype characters() const { return m_text && isUtf8() ? m_text->size() : m_size; }
    // The character offset of a byte offset into the form. Asked in increasing order, as the
    // scans go, each answer costs only the bytes since the last.
    qsizetype characterOffset(qsizetype byte)
    {
        if (!isUtf8())
            return byte;
        if (byte < m_atByte) {
            m_atByte = 0;
            m_atCharacter = 0;
        }
        m_atCharacter += utf16Length(m_data, m_atByte, byte);
        m_atByte = byte;
        return m_atCharacter;
    }
    // The character offset of a byte offset after a known one.
    qsizetype characterOffsetAfter(qsizetype knownByte, qsizetype knownCharacter,
                                   qsizetype byte) const
    {
        return isUtf8() ? knownCharacter + utf16Length(m_data, knownByte, byte) : byte;
    }
    // Empty at the start of the scan.
    std::vector<TextRange>& ranges() { return *m_ranges; }

private:
    // Buffers are kept for texts of a page's size; those of a larger text would stay alive,
    // unused, for the rest of the run beside the texts made after it.
    static constexpr qsizetype kKeptLimit = 4 * 1024 * 1024;
    struct Scratch
    {
        std::unique_ptr<char[]> bytes;
        qsizetype capacity = 0;
        std::vector<TextRange> ranges;
        bool inUse = false;
    };
    static Scratch& threadScratch()
    {
        thread_local Scratch scratch;
        return scratch;
    }

    void makeMatchingForm()
    {
        char* form = nullptr;
        if (m_scratch) {
            Scratch& scratch = *m_scratch;
            if (!scratch.bytes || scratch.capacity < m_size + 1) {
                scratch.bytes.reset(); // the old one goes first, so both are never held
                scratch.capacity = m_size + 1;
                scratch.bytes.reset(new char[size_t(scratch.capacity)]);
            }
            form = scratch.bytes.get();
        } else {
            m_own.reset(new char[size_t(m_size + 1)]);
            form = m_own.get();
        }
        // Terminated although REG_STARTEND bounds the subject: checkers read it as a C string.
        writeMatchingForm(*m_text, form);
        form[m_size] = '\0';
        m_data = form;
    }

    const QString* m_text = nullptr;
    qsizetype m_size;
    QByteArray m_utf8; // the UTF-8 form, when the text is matched as UTF-8
    qsizetype m_atByte = 0;
    qsizetype m_atCharacter = 0;
    Scratch* m_scratch = nullptr;
    std::unique_ptr<char[]> m_own;
    std::vector<TextRange> m_ownRanges;
    const char* m_data = nullptr;
    std::vector<TextRange>* m_ranges = nullptr;
};

// regexec matches the UTF-8 form in the C.UTF-8 locale, whose classes and case are
// Unicode's, as RE2 is given them: one semantics for every text. Text that is all ASCII means
// the same in the C locale, where regexec reads it byte for byte, much faster. Only around the
// engine's calls, so events pumped between matches run in the program's own locale.
class LocaleScope
{
public:
    explicit LocaleScope(bool utf8) : m_previous(uselocale(utf8 ? utf8Locale() : cLocale())) { }
    ~LocaleScope() { uselocale(m_previous); }
    LocaleScope(const LocaleScope&) = delete;
    LocaleScope& operator=(const LocaleScope&) = delete;

private:
    static locale_t utf8Locale()
    {
        static const locale_t locale = newlocale(LC_ALL_MASK, "C.UTF-8", locale_t(nullptr));
        return locale;
    }
    static locale_t cLocale()
    {
        static const locale_t locale = newlocale(LC_ALL_MASK, "C", locale_t(nullptr));
        return locale;
    }
    locale_t m_previous;
};

// What the subject and the pattern hold together: which forms they may be matched in.
enum class TextKind { Ascii, Latin1, Wider };

TextKind kindOf(QStringView subject, QStringView pattern)
{
    if (QtPrivate::isAscii(subject) && QtPrivate::isAscii(pattern))
        return TextKind::Ascii;
    return QtPrivate::isLatin1(subject) && QtPrivate::isLatin1(pattern) ? TextKind::Latin1
                                                                        : TextKind::Wider;
}

// The most characters a range beyond ASCII may be written out to.
constexpr char32_t kMaxSpelledRange = 8192;

// regcomp refuses a bracket range with an end beyond ASCII in a UTF-8 locale ("Invalid
// collation character"); ranges go by code point, so such a range is written out as its
// ASCII part and each character after it. nullopt when a range is too large to write out.
std::optional<QString> spelledOutRanges(const QString& pattern)
{
    const QList<uint> in = QStringView(pattern).toUcs4();
    const qsizetype n = in.size();
    QList<uint> out;
    out.reserve(n);
    qsizetype i = 0;
    while (i < n) {
        const uint c = in[i];
        if (c == '\\' && i + 1 < n) {
            out << c << in[i + 1];
            i += 2;
            continue;
        }
        if (c != '[') {
            out << c;
            ++i;
            continue;
        }
        out << c;
        ++i;
        if (i < n && in[i] == '^')
            out << in[i++];
        bool first = true;
        while (i < n && (first || in[i] != ']')) {
            first = false;
            const uint item = in[i];
            if (item == '[' && i + 1 < n
                && (in[i + 1] == ':' || in[i + 1] == '=' || in[i + 1] == '.')) {
                const uint kind = in[i + 1];
                qsizetype close = i + 2;
                while (close + 1 < n && !(in[close] == kind && in[close + 1] == ']'))
                    ++close;
                for (qsizetype k = i; k < std::min(close + 2, n); ++k)
                    out << in[k];
                i = close + 2;
                continue;
            }
            if (i + 2 < n && in[i + 1] == '-' && in[i + 2] != ']'
                && (item >= 0x80 || in[i + 2] >= 0x80) && item <= in[i + 2]) {
                const uint last = in[i + 2];
                if (last - std::max<uint>(item, 0x80) >= kMaxSpelledRange)
                    return std::nullopt;
                if (item < 0x80)
                    out << item << uint('-') << uint(0x7F);
                for (uint k = std::max<uint>(item, 0x80); k <= last; ++k) {
                    if (k < 0xD800 || k > 0xDFFF)
                        out << k;
                }
                i += 3;
                continue;
            }
            out << item;
            ++i;
        }
        if (i < n)
            out << in[i++]; // ]
    }
    return QString::fromUcs4(reinterpret_cast<const char32_t*>(out.constData()), out.size());
}

class CompiledRegex
{
public:
    // kind: what the subject and the pattern hold; subMatches: how many the scans ask for.
    // Text beyond ASCII is matched as its Latin-1 bytes only when RE2 does all the matching.
    CompiledRegex(const QString& pattern, int flags, TextKind kind, size_t subMatches = 1)
    {
        const bool latin1 = kind != TextKind::Wider;
        m_cLocale = kind == TextKind::Ascii;
        const std::optional<QString> spelled = spelledOutRanges(pattern);
        if (!spelled) {
            // Too large for regexec, which RE2 may do without.
            if (subMatches <= 1)
                m_linear = Re2PosixRegex::compile(pattern, flags, latin1);
            if (m_linear) {
                m_compiled = true;
                m_utf8 = !latin1;
                return;
            }
            m_refusal = QStringLiteral("Range too large");
            return;
        }
        // A NUL cannot stand in a pattern handed over as a C string; it ends it.
        m_pattern = m_cLocale ? pattern.toLatin1() : spelled->toUtf8();
        m_shape = RegexGuard::shapeOf(m_pattern, flags & REG_EXTENDED);
        if (std::optional<QString> refused = RegexGuard::refusal(m_shape)) {
            m_refusal = *refused;
            return;
        }
        LocaleScope locale(!m_cLocale);
        if (RegexGuard::needsCompileBound(m_shape)) {
            if (std::optional<QString> stopped = RegexGuard::compilesInTime(m_pattern, flags)) {
                m_refusal = *stopped;
                return;
            }
        }
        const int status = regcomp(&m_regex, m_pattern.constData(), flags);
        if (status != 0) {
            char buffer[256] = {};
            regerror(status, &m_regex, buffer, sizeof buffer);
            m_refusal = QString::fromLatin1(buffer);
            return;
        }
        m_compiled = true;
        m_regexCompiled = true;
        if (m_cLocale || (latin1 && subMatches <= 1))
            m_linear = Re2PosixRegex::compile(pattern, flags, true);
        m_utf8 = !m_cLocale && !m_linear;
        if (m_utf8)
            m_linear = Re2PosixRegex::compile(pattern, flags, false);
    }
    // Whether the subject is matched in its UTF-8 form, else as its Latin-1 bytes.
    bool isUtf8() const { return m_utf8; }
    ~CompiledRegex()
    {
        if (m_regexCompiled)
            regfree(&m_regex);
    }
    CompiledRegex(const CompiledRegex&) = delete;
    CompiledRegex& operator=(const CompiledRegex&) = delete;

    bool ok() const { return m_compiled; }
    QString errorText() const { return m_refusal; }
    // Why a scan stopped before its end, when the bound stopped it; its matches are then
    // none.
    const std::optional<QString>& scanError() const { return m_scanError; }

    // Matches subject[offset, size) as a text of its own (so "^" can match at offset).
    bool exec(ScanBuffers& subject, qsizetype offset, regmatch_t* matches, size_t count)
    {
        if (RegexGuard::needsBound(m_shape, count))
            return boundedExec(subject, offset, matches, count);
        matches[0].rm_so = 0;
        matches[0].rm_eo = regoff_t(subject.size() - offset);
        const char* bytes = subject.data();
        LocaleScope locale(!m_cLocale);
        return regexec(&m_regex, bytes + offset, count, matches, REG_STARTEND) == 0;
    }

    // The next whole match in subject[offset, size), as exec() finds it with one match.
    bool find(ScanBuffers& subject, qsizetype offset, qsizetype& start, qsizetype& end)
    {
        // As match() with one match does, without the regmatch_t on the way.
        if (m_linear)
            return m_linear->find(subject.data(), subject.size(), offset, start, end);
        regmatch_t whole[1];
        if (!match(subject, offset, whole, 1))
            return false;
        start = offset + whole[0].rm_so;
        end = offset + whole[0].rm_eo;
        return true;
    }

    // As exec(), by RE2 where the expression allows it and only the whole match is asked
    // for: RE2's groups under longest match are not POSIX's.
    bool match(ScanBuffers& subject, qsizetype offset, regmatch_t* matches, size_t count)
    {
        if (!m_linear || count > 1)
            return exec(subject, offset, matches, count);
        qsizetype start = 0;
        qsizetype end = 0;
        if (!m_linear->find(subject.data(), subject.size(), offset, start, end))
            return false;
        matches[0].rm_so = regoff_t(start - offset);
        matches[0].rm_eo = regoff_t(end - offset);
        return true;
    }

private:
    // The scans go from offset 0 and on from the end of each match: the whole scan runs at
    // the first call, under the bound, and each call takes the next of its matches.
    bool boundedExec(ScanBuffers& subject, qsizetype offset, regmatch_t* matches, size_t count)
    {
        if (!m_bounded) {
            m_bounded.emplace();
            const char* bytes = subject.data();
            LocaleScope locale(!m_cLocale);
            m_scanError =
                RegexGuard::boundedScan(m_regex, bytes, subject.size(), count, *m_bounded);
        }
        if (m_scanError || (m_next + 1) * count > m_bounded->size())
            return false;
        for (size_t i = 0; i < count; ++i) {
            regmatch_t m = (*m_bounded)[m_next * count + i];
            if (m.rm_so >= 0) {
                m.rm_so -= regoff_t(offset);
                m.rm_eo -= regoff_t(offset);
            }
            matches[i] = m;
        }
        ++m_next;
        return true;
    }

    QByteArray m_pattern;
    bool m_utf8 = true;
    bool m_cLocale = false; // all ASCII: regexec reads the bytes in the C locale
    regex_t m_regex{};
    bool m_compiled = false;
    bool m_regexCompiled = false; // m_regex, which RE2 may do without
    QString m_refusal;
    RegexGuard::Shape m_shape;
    std::unique_ptr<Re2PosixRegex> m_linear;
    std::optional<std::vector<regmatch_t>> m_bounded;
    size_t m_next = 0;
    std::optional<QString> m_scanError;
};

int compileFlags(bool extended, bool ignoreCase, bool newlines)
{
    return (extended ? REG_EXTENDED : 0) | (ignoreCase ? REG_ICASE : 0)
        | (newlines ? REG_NEWLINE : 0);
}

// One piece of a parsed replacement template: literal text, or the placeholder of a group.
struct TemplatePiece
{
    QString text;
    int group = 0; // 1..9 for a placeholder
};

QList<TemplatePiece> parseTemplate(const QString& replacementTemplate)
{
    QList<TemplatePiece> pieces;
    QString literal;
    for (qsizetype i = 0; i < replacementTemplate.size(); ++i) {
        const QChar c = replacementTemplate.at(i);
        if (c == u'$' && i + 1 < replacementTemplate.size() && replacementTemplate.at(i + 1) >= u'1'
            && replacementTemplate.at(i + 1) <= u'9') {
            if (!literal.isEmpty())
                pieces.append({literal, 0});
            literal.clear();
            pieces.append(
                {replacementTemplate.mid(i, 2), replacementTemplate.at(i + 1).digitValue()});
            ++i;
        } else {
            literal.append(c);
        }
    }
    if (!literal.isEmpty())
        pieces.append({literal, 0});
    return pieces;
}

constexpr size_t kSubMatches = 16;

void appendTexts(QVariantList& list, const QString& subject, const std::vector<TextRange>& ranges)
{
    list.reserve(list.size() + qsizetype(ranges.size()));
    const QChar* const text = subject.constData();
    for (const TextRange& range : ranges)
        list.emplaceBack(QString(text + range.location, range.length));
}

// Every non-empty match of the subject in order, as ranges, with the progress lines.
void collectMatchRanges(ScanBuffers& bytes, CompiledRegex& regex);

// The error text of a pattern that does not compile, as the text processor keeps it.
QString compileFailure(const CompiledRegex& regex)
{
    return cocoaFormat(
        QStringLiteral("Text Processor:doRegexOn:ERROR:Regex failed to compile because: %s"),
        {regex.errorText()});
}

// The ranges of every non-empty match of the pattern; the reason, as the text processor
// keeps it, when the scan was stopped.
std::optional<QString> scanMatches(ScanBuffers& bytes, CompiledRegex& regex)
{
    collectMatchRanges(bytes, regex);
    if (regex.scanError())
        return cocoaFormat(
            QStringLiteral("Text Processor:doRegexOn:ERROR:Regex matching was stopped because: %s"),
            {*regex.scanError()});
    return std::nullopt;
}

} // namespace

namespace {

// The matches of the pattern in the text, made by make(subject, ranges, whether the subject
// is known to be Latin-1); none, with the reason kept by the text processor, when the pattern
// does not compile or the scan stops.
template <typename Make>
auto matchesOfText(TextProcessor& tp, const QString& subject, const QString& pattern, int flags,
                   Make&& make) -> std::optional<decltype(make(subject, {}, false))>
{
    const TextKind kind = kindOf(subject, pattern);
    CompiledRegex regex(pattern, flags, kind);
    if (!regex.ok()) {
        // Only kept: the caller that wants the reason logs it, so it is reported once.
        tp.setLastError(compileFailure(regex));
        return std::nullopt;
    }
    ScanBuffers bytes(subject, regex.isUtf8());
    if (std::optional<QString> error = scanMatches(bytes, regex)) {
        tp.setLastError(*error);
        return std::nullopt;
    }
    bytes.releaseBytes();
    return make(subject, bytes.ranges(), kind != TextKind::Wider);
}

QVariantList listOfMatches(const QString& subject, const std::vector<TextRange>& ranges, bool)
{
    QVariantList found;
    appendTexts(found, subject, ranges);
    return found;
}

qsizetype charactersOf(const std::vector<TextRange>& ranges)
{
    qsizetype characters = 0;
    for (const TextRange& range : ranges)
        characters += range.length;
    return characters;
}

// The matches copied into one table, from the text or from the Latin-1 bytes that spell it;
// copied rather than cut in place, so that a few matches do not keep a whole page.
template <typename View>
TextTable tableOfMatches(View text, const std::vector<TextRange>& ranges, bool latin1 = false)
{
    TextTable found;
    found.reserve(qsizetype(ranges.size()), charactersOf(ranges));
    if constexpr (std::is_same_v<View, QByteArrayView>) {
        for (const TextRange& range : ranges)
            found.appendLatin1(text.sliced(range.location, range.length));
    } else {
        found.appendPieces(text, ranges, latin1);
    }
    return found;
}

TextTable tableOfTextMatches(const QString& subject, const std::vector<TextRange>& ranges,
                             bool latin1)
{
    return tableOfMatches(QStringView(subject), ranges, latin1);
}

} // namespace

std::optional<QVariantList>
TextProcessor::doRegexOnUsingPatternUsingExtendedRegexIgnoringCaseUsingNewlines(
    const QString& subject, const QString& pattern, bool extended, bool ignoreCase, bool newlines)
{
    return matchesOfText(*this, subject, pattern, compileFlags(extended, ignoreCase, newlines),
                         listOfMatches);
}

std::optional<TextTable>
TextProcessor::doRegexTableOnUsingPatternUsingExtendedRegexIgnoringCaseUsingNewlines(
    const QString& subject, const QString& pattern, bool extended, bool ignoreCase, bool newlines)
{
    return matchesOfText(*this, subject, pattern, compileFlags(extended, ignoreCase, newlines),
                         tableOfTextMatches);
}

std::optional<TextTable>
TextProcessor::doRegexOnLatin1UsingPatternUsingExtendedRegexIgnoringCaseUsingNewlines(
    const QByteArray& subject, const QString& pattern, bool extended, bool ignoreCase,
    bool newlines)
{
    const TextKind kind = !QtPrivate::isLatin1(QStringView(pattern)) ? TextKind::Wider
        : QtPrivate::isAscii(QStringView(pattern)) && QtPrivate::isAscii(QLatin1StringView(subject))
        ? TextKind::Ascii
        : TextKind::Latin1;
    CompiledRegex regex(pattern, compileFlags(extended, ignoreCase, newlines), kind);
    if (!regex.ok()) {
        setLastError(compileFailure(regex));
        return std::nullopt;
    }
    // regexec matches the UTF-8 form.
    if (regex.isUtf8())
        return doRegexTableOnUsingPatternUsingExtendedRegexIgnoringCaseUsingNewlines(
            QString::fromLatin1(subject), pattern, extended, ignoreCase, newlines);
    ScanBuffers bytes(subject);
    if (std::optional<QString> error = scanMatches(bytes, regex)) {
        setLastError(*error);
        return std::nullopt;
    }
    return tableOfMatches(QByteArrayView(subject), bytes.ranges());
}

namespace {

void collectMatchRanges(ScanBuffers& bytes, CompiledRegex& regex)
{
    // The ranges first, so the list is written once at its full size.
    std::vector<TextRange>& ranges = bytes.ranges();
    const qsizetype length = bytes.size();
    const qsizetype characters = bytes.characters();
    qsizetype offset = 0;
    qsizetype start = 0;
    qsizetype end = 0;
    EventPumpThrottle events;
    int tens = 0; // the count of ranges modulo 10, kept as they come: cheaper than dividing
    while (offset <= length && regex.find(bytes, offset, start, end)) {
        const qsizetype from = bytes.characterOffset(start);
        if (end > start) {
            ranges.push_back({from, bytes.characterOffset(end) - from});
            if (++tens == 10)
                tens = 0;
        }
        if (tens == 0) {
            const qsizetype count = qsizetype(ranges.size());
            if (count % 1000 == 0) {
                const double percent =
                    characters > 0 ? 100.0 * double(from) / double(characters) : 0.0;
                LogMessageSender::sendLogMessageWithPriority(
                    cocoaFormat(
                        QStringLiteral(
                            "Text Processor:Regex:%d matches found, %0.0f%% done. (%d of %d)"),
                        {qint64(count), percent, qint64(from), qint64(characters)}),
                    LogPriority::Verbose);
            }
            events.pump();
        }
        if (end == start)
            break;
        offset = end;
    }
}

} // namespace

std::optional<QVariantList>
TextProcessor::doRegexFactoryOnUsingPatternUsingExtendedRegexIgnoringCaseUsingNewlines(
    const QString& subject, const QString& pattern, bool extended, bool ignoreCase, bool newlines)
{
    TextProcessor processor;
    return processor.doRegexOnUsingPatternUsingExtendedRegexIgnoringCaseUsingNewlines(
        subject, pattern, extended, ignoreCase, newlines);
}

void TextProcessor::doRegexOnUsingPatternIntoArrayUsingExtendedRegexIgnoringCaseUsingNewlines(
    const QString& subject, const QString& pattern, QVariantList& array, bool extended,
    bool ignoreCase, bool newlines)
{
    CompiledRegex regex(pattern, compileFlags(extended, ignoreCase, newlines),
                        kindOf(subject, pattern));
    ScanBuffers bytes(subject, regex.isUtf8());
    if (!regex.ok()) {
        Console::logRaw(
            cocoaFormat(QStringLiteral("doRegexOn error at regcomp: %s"), {regex.errorText()}));
        return;
    }
    std::vector<TextRange>& ranges = bytes.ranges();
    const qsizetype length = bytes.size();
    qsizetype offset = 0;
    qsizetype start = 0;
    qsizetype end = 0;
    while (offset <= length && regex.find(bytes, offset, start, end)) {
        if (end == start)
            break;
        const qsizetype from = bytes.characterOffset(start);
        ranges.push_back({from, bytes.characterOffset(end) - from});
        offset = end;
    }
    if (regex.scanError()) {
        Console::logRaw(
            cocoaFormat(QStringLiteral("doRegexOn error at regexec: %s"), {*regex.scanError()}));
        return;
    }
    bytes.releaseBytes();
    appendTexts(array, subject, ranges);
}

QString TextProcessor::regexReplaceWithInIgnoringCaseUsingNewlinesReplaceInput(
    const QString& pattern, const QString& replacementTemplate, const QString& subject,
    bool ignoreCase, bool newlines, bool /*replaceInput: changes nothing*/)
{
    const int distinctPlaceholders =
        int(ArrayMan::uniqueArray(
                doRegexFactoryOnUsingPatternUsingExtendedRegexIgnoringCaseUsingNewlines(
                    replacementTemplate, QStringLiteral("\\$[1-9]"), true, true, newlines)
                    .value_or(QVariantList()))
                .size());
    const QList<TemplatePiece> pieces = parseTemplate(replacementTemplate);

    const bool withGroups = std::any_of(pieces.cbegin(), pieces.cend(),
                                        [](const TemplatePiece& piece) { return piece.group > 0; });
    const size_t subMatches = withGroups ? kSubMatches : 1;
    CompiledRegex regex(pattern, compileFlags(true, ignoreCase, newlines), kindOf(subject, pattern),
                        subMatches);
    ScanBuffers bytes(subject, regex.isUtf8());
    if (!regex.ok()) {
        LogMessageSender::sendLogMessageWithPriority(
            cocoaFormat(QStringLiteral("Text Processor:regexReplace:ERROR:Regex "
                                       "failed to compile because: %s"),
                        {regex.errorText()}),
            LogPriority::Error);
        return QString();
    }

    // Built front to back in one pass straight into the result, nothing kept per match (a
    // record per match costs more than the matching on large pages); placeholders are filled
    // from the template only, so a captured "$2" stays as it is.
    const QStringView whole(subject);
    QString out;
    out.reserve(subject.size());
    const qsizetype length = bytes.size();
    qsizetype copied = 0;
    qsizetype offset = 0;
    size_t count = 0;
    regmatch_t sub[kSubMatches];
    EventPumpThrottle events;
    while (offset <= length && regex.match(bytes, offset, sub, subMatches)) {
        const qsizetype start = offset + sub[0].rm_so;
        const qsizetype end = offset + sub[0].rm_eo;
        if (end == start)
            break;
        // Offsets into the form are bytes; into the text, characters.
        const qsizetype from = bytes.characterOffset(start);
        const auto character = [&](regoff_t byte) {
            return bytes.characterOffsetAfter(start, from, offset + byte);
        };
        int highest = 0;
        for (size_t g = 1; g < subMatches; ++g) {
            if (sub[g].rm_so >= 0 && sub[g].rm_eo > sub[g].rm_so)
                highest = int(g);
        }
        const bool dropUnfilled = distinctPlaceholders > highest;
        out.append(whole.mid(copied, from - copied));
        for (const TemplatePiece& piece : pieces) {
            if (piece.group == 0) {
                out.append(piece.text);
            } else if (piece.group <= highest) {
                const regmatch_t& group = sub[piece.group];
                if (group.rm_so >= 0 && group.rm_eo > group.rm_so) {
                    const qsizetype groupFrom = character(group.rm_so);
                    out.append(whole.mid(groupFrom, character(group.rm_eo) - groupFrom));
                }
            } else if (!dropUnfilled) {
                out.append(piece.text);
            }
        }
        copied = bytes.characterOffset(end);
        offset = end;
        if (count++ % 10 == 0)
            events.pump();
    }
    if (regex.scanError()) {
        LogMessageSender::sendLogMessageWithPriority(
            cocoaFormat(QStringLiteral("Text Processor:regexReplace:ERROR:Regex "
                                       "matching was stopped because: %s"),
                        {*regex.scanError()}),
            LogPriority::Error);
        return QString();
    }
    if (count == 0)
        return QString();
    out.append(whole.mid(copied));
    return out;
}

QString TextProcessor::regexReplaceWithInIgnoringCaseUsingNewlines(
    const QString& pattern, const QString& replacementTemplate, const QString& subject,
    bool ignoreCase, bool newlines)
{
    return regexReplaceWithInIgnoringCaseUsingNewlinesReplaceInput(
        pattern, replacementTemplate, subject, ignoreCase, newlines, false);
}
