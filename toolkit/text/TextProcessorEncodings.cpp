#include "toolkit/text/TextProcessor.h"

#include "toolkit/foundation/CocoaFormat.h"
#include "toolkit/foundation/Console.h"
#include "toolkit/foundation/PreferenceKeys.h"
#include "toolkit/foundation/UserDefaults.h"
#include "toolkit/text/Summarizer.h"
#include "toolkit/foundation/StringEncodings.h"
#include "toolkit/text/TextProcessorInternal.h"
#include "toolkit/logging/LogMessageSender.h"

#include <unicode/ucsdet.h>

#include <algorithm>
#include <bit>
#include <cstring>
#include <memory>
#include <string_view>
#include <vector>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

using namespace TextProcessorInternal;

namespace {

constexpr qsizetype kSniffLimit = 9'999'999;

// The encodings that availableStringEncodingsFromData tries, in its order.
constexpr int kAvailableEncodings[] = {StringEncodings::ASCII, StringEncodings::UTF8,
                                       StringEncodings::NonLossyASCII, StringEncodings::Unicode,
                                       StringEncodings::ShiftJIS};

// The bytes read "as ASCII" (Latin-1), made only when a path needs them: most pages are
// decoded from their charset without that extra copy. When the caller keeps the bytes in
// place of such a text, the reading given as the result is not made at all.
class LenientAscii
{
public:
    LenientAscii(const QByteArray& data, bool keepsBytes) : m_data(data), m_keepsBytes(keepsBytes)
    {
    }
    // The reading, for searching it.
    const QString& text()
    {
        if (!m_made) {
            m_text = m_data.isNull() ? QString()
                                     : StringEncodings::decode(m_data, StringEncodings::ASCII);
            m_made = true;
        }
        return m_text;
    }
    // The reading as the decoding's result; an empty stand-in when the caller keeps the
    // bytes instead (resultIsBytes() then tells).
    QString result()
    {
        if (m_keepsBytes && !m_data.isNull()) {
            m_resultIsBytes = true;
            return QStringLiteral("");
        }
        return text();
    }
    bool resultIsBytes() const { return m_resultIsBytes; }
    // Whether the reading serves as the result of an encoding that reads ASCII as itself:
    // the bytes are plain ASCII, and the reading is already made or need not be.
    bool servesAsciiEncoding()
    {
        if ((!m_made && !m_keepsBytes) || m_data.isNull())
            return false;
        if (!m_checked) {
            unsigned char high = 0;
            for (const char byte : m_data)
                high |= static_cast<unsigned char>(byte);
            m_ascii = high < 0x80;
            m_checked = true;
        }
        return m_ascii;
    }

private:
    const QByteArray& m_data;
    const bool m_keepsBytes;
    QString m_text;
    bool m_made = false;
    bool m_checked = false;
    bool m_ascii = false;
    bool m_resultIsBytes = false;
};

// Whether an encoding reads every ASCII byte as its own character and nothing else alike.
bool readsAsciiAsItself(int encoding)
{
    return encoding == StringEncodings::ASCII || encoding == StringEncodings::ISOLatin1
        || encoding == StringEncodings::UTF8;
}

// Whether "word" (small ASCII letters and other ASCII characters) stands at p, its letters in
// any case. Inline and byte by byte: it runs at every '<' of a page, and most fail at once.
bool startsWithIgnoringCase(const char* p, const char* end, std::string_view word)
{
    if (end - p < qsizetype(word.size()))
        return false;
    for (const char w : word) {
        const char c = *p++;
        if (c != w && !(w >= 'a' && w <= 'z' && (c | 0x20) == w))
            return false;
    }
    return true;
}

// The charset names pages use, in any case (servers and pages write "UTF-8", "utf-8" and
// "Windows-1252" alike), and how each is decoded.
QString decodeWithCharset(const QByteArray& data, const QString& charset, LenientAscii& lenient)
{
    auto platform = [&](int number) {
        // Latin-1 reads every byte as the one character the lenient reading makes.
        if (number == StringEncodings::ISOLatin1 && !data.isNull())
            return lenient.result();
        if (readsAsciiAsItself(number) && lenient.servesAsciiEncoding())
            return lenient.result();
        return StringEncodings::decode(data, number);
    };
    auto converter = [&](quint32 number) {
        return TextProcessor::convertDataToUnicodeFromEncoding(data, number);
    };
    auto oneOf = [&](std::initializer_list<const char16_t*> names) {
        for (const char16_t* name : names) {
            if (charset.compare(QStringView(name), Qt::CaseInsensitive) == 0)
                return true;
        }
        return false;
    };
    if (oneOf({u"x-sjis", u"Shift_JIS", u"shift_jis"}))
        return converter(0x0A01);
    if (oneOf({u"euc-jp"}))
        return converter(0x0920);
    if (oneOf({u"ISO-8859-1", u"iso-8859-1", u"iso8859-1"}))
        return platform(StringEncodings::ISOLatin1);
    if (oneOf({u"iso-8859-8"}))
        return converter(0x0208);
    if (oneOf({u"UTF-8", u"UTF-8;", u"utf-8"}))
        return platform(StringEncodings::UTF8);
    if (oneOf({u"us-ascii"}))
        return lenient.result();
    if (oneOf({u"windows-1251"}))
        return platform(StringEncodings::WindowsCP1251);
    if (oneOf({u"windows-1252"}))
        return platform(StringEncodings::WindowsCP1252);
    if (oneOf({u"windows-1255"}))
        return converter(0x0505);
    if (oneOf({u"windows-1256"}))
        return converter(0x0506);
    if (oneOf({u"gb2312", u"GB2312"}))
        return platform(StringEncodings::fromConverterEncoding(0x0421));
    if (oneOf({u"big5", u"BIG5"})) {
        Console::log("TextProcessor", "+unicodeFromData", Console::Debug,
                     QStringLiteral("String Encoding from HTML:BIG5"));
        return converter(0x0423);
    }
    if (oneOf({u"windows-874", u"Windows-874"}))
        return converter(0x041D);
    if (oneOf({u"TIS-620", u"tis-620"})) {
        LogMessageSender::sendLogMessageWithPriority(
            QStringLiteral("Treating TIS-620 String Encoding as Windows-874"), LogPriority::Info);
        return converter(0x041D);
    }
    LogMessageSender::sendLogMessageWithPriority(
        cocoaFormat(QStringLiteral("Warning, unknown/unhandled character set from "
                                   "source data (%@), will return ASCII."),
                    {charset}),
        LogPriority::Verbose);
    return lenient.result();
}

QString convertThroughConverter(const QByteArray& data, quint32 encoding, const QString& method)
{
    if (!StringEncodings::converterName(encoding)) {
        Console::log(
            "TextProcessor", method,
            cocoaFormat(QStringLiteral("Failed on TECCreateConverter:err:%d"), {qint64(encoding)}));
        return QString();
    }
    int status = 0;
    const QString text = StringEncodings::convertWithConverter(data, encoding, &status);
    if (text.isNull()) {
        Console::log("TextProcessor", method,
                     cocoaFormat(QStringLiteral("Failed on TECConvertText:err:%d"), {status}));
        return QString();
    }
    if (text.isEmpty()) {
        Console::logRaw(cocoaFormat(
            method + QStringLiteral(":After TECConvertText, outLength:%d outLengthActual:%d"),
            {qint64(data.size() * 4 + 32), 0}));
        Console::logRaw(cocoaFormat(
            method + QStringLiteral(":NO BYTES FROM TECFlushText (outLengthActual:%d)"), {0}));
        return QString();
    }
    return text;
}

} // namespace

bool TextProcessor::hasUsefulEncodingTags(const QString& text)
{
    return text.contains(QStringLiteral("<meta"), Qt::CaseInsensitive)
        || text.contains(QStringLiteral("encoding=\""), Qt::CaseInsensitive)
        || text.contains(QStringLiteral("<language"), Qt::CaseInsensitive);
}

namespace {

// Which of the tags that name an encoding the bytes hold. Read as Latin-1, no byte folds to
// an ASCII letter but the ASCII letters themselves, so these byte scans find what the
// case-insensitive text searches find, with memchr instead of folding searches.
struct EncodingTags
{
    bool meta = false; // "<meta"
    bool languageOpening = false; // "<language"
    bool languageClosing = false; // "</language"
    bool encoding = false; // 'encoding="'
    std::vector<qsizetype> metas; // where each "<meta" starts, when asked for
};

// Calls visit(p) for every '<' and '=' between begin and end, in order, until it returns
// false. Pages hold a '<' every few dozen bytes, so they are found sixteen bytes at a time
// rather than by one search call each.
template <typename Visit>
void forEachTagByte(const char* begin, const char* end, Visit visit)
{
    const char* p = begin;
#ifdef __SSE2__
    const __m128i opening = _mm_set1_epi8('<');
    const __m128i equals = _mm_set1_epi8('=');
    for (; end - p >= 16; p += 16) {
        const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        auto mask = unsigned(_mm_movemask_epi8(
            _mm_or_si128(_mm_cmpeq_epi8(chunk, opening), _mm_cmpeq_epi8(chunk, equals))));
        for (; mask != 0; mask &= mask - 1) {
            if (!visit(p + std::countr_zero(mask)))
                return;
        }
    }
#endif
    for (; p < end; ++p) {
        if ((*p == '<' || *p == '=') && !visit(p))
            return;
    }
}

// With listMetas, every "<meta" is listed as well, so that the page is scanned once.
EncodingTags encodingTagsIn(QByteArrayView bytes, bool listMetas)
{
    EncodingTags tags;
    const char* const begin = bytes.data();
    const char* const end = begin + bytes.size();
    constexpr std::string_view encoding = "encoding";
    forEachTagByte(begin, end, [&](const char* at) {
        if (*at == '<') {
            const char* p = at + 1;
            if (startsWithIgnoringCase(p, end, "meta")) {
                tags.meta = true;
                if (listMetas)
                    tags.metas.push_back(at - begin);
            }
            tags.languageOpening =
                tags.languageOpening || startsWithIgnoringCase(p, end, "language");
            tags.languageClosing =
                tags.languageClosing || startsWithIgnoringCase(p, end, "/language");
        } else if (!tags.encoding && at - begin >= qsizetype(encoding.size()) && at + 1 < end
                   && at[1] == '"' && startsWithIgnoringCase(at - encoding.size(), end, encoding)) {
            tags.encoding = true;
        }
        return listMetas
            || !(tags.meta && tags.languageOpening && tags.languageClosing && tags.encoding);
    });
    return tags;
}

// The value of the first "charset" attribute or parameter of a meta tag, as HTML5 writes it
// (<meta charset="utf-8">, quoted or not); empty when the tag names none.
QString charsetAttributeOf(const QString& meta)
{
    static const QLatin1StringView name("charset");
    for (qsizetype at = meta.indexOf(name, 0, Qt::CaseInsensitive); at >= 0;
         at = meta.indexOf(name, at + 1, Qt::CaseInsensitive)) {
        qsizetype i = at + name.size();
        while (i < meta.size() && meta.at(i).isSpace())
            ++i;
        if (i >= meta.size() || meta.at(i) != u'=')
            continue;
        ++i;
        while (i < meta.size() && meta.at(i).isSpace())
            ++i;
        if (i < meta.size() && (meta.at(i) == u'"' || meta.at(i) == u'\''))
            ++i;
        const qsizetype from = i;
        while (i < meta.size() && !meta.at(i).isSpace()
               && !QStringView(u"\"'>/;").contains(meta.at(i)))
            ++i;
        return meta.mid(from, i - from);
    }
    return {};
}

// Every "<meta" (in any case) up to the next ">", both included, one after another: what the
// case-insensitive text-between search finds in the bytes read as Latin-1, without making
// that reading (no character but an ASCII letter folds to one). `starts` lists where each
// "<meta" stands.
QVariantList metaTagsIn(QByteArrayView bytes, const std::vector<qsizetype>& starts)
{
    QVariantList metas;
    const char* const end = bytes.data() + bytes.size();
    const char* next = bytes.data(); // where the search goes on, past the last tag found
    for (const qsizetype start : starts) {
        const char* at = bytes.data() + start;
        if (at < next)
            continue;
        const char* from = at + 5;
        const char* close = static_cast<const char*>(std::memchr(from, '>', size_t(end - from)));
        if (!close)
            break;
        metas << QString::fromLatin1(at, close + 1 - at);
        next = close + 1;
    }
    return metas;
}

} // namespace

bool TextProcessor::bytesHaveUsefulEncodingTags(QByteArrayView bytes)
{
    const EncodingTags tags = encodingTagsIn(bytes, false);
    return tags.meta || tags.languageOpening || tags.encoding;
}

QString TextProcessor::unicodeFromData(const QByteArray& data)
{
    return unicodeFromDataWithEncodingHint(data, QString());
}

QString TextProcessor::unicodeFromDataOrNullInEncoding(const QByteArray& data, quint32 encoding)
{
    if (bytesHaveUsefulEncodingTags(data))
        return unicodeFromData(data);
    const QString utf8 = StringEncodings::decode(data, StringEncodings::UTF8);
    return utf8.isNull() ? StringEncodings::decode(data, encoding) : utf8;
}

QString TextProcessor::unicodeFromDataOrNullInDefaultEncoding(const QByteArray& data)
{
    return unicodeFromDataOrNullInEncoding(
        data,
        quint32(UserDefaults::standardUserDefaults().integerForKey(WKLDefaultStringEncoding)));
}

namespace {

// The bytes read as UTF-8 when they hold a byte beyond ASCII and are valid UTF-8; else null.
QString utf8Reading(const QByteArray& data)
{
    if (QtPrivate::isAscii(QLatin1StringView(data)))
        return {};
    return StringEncodings::decode(data, StringEncodings::UTF8);
}

QString decodeBody(const QByteArray& data, const QString& hint, LenientAscii& lenient)
{
    if (data.size() > kSniffLimit)
        return lenient.result();

    TextProcessor tp;
    QString charset;
    // A search whose tag the bytes do not hold finds nothing, so it is not made.
    if (const EncodingTags tags = encodingTagsIn(data, true);
        tags.meta || tags.languageOpening || tags.encoding) {
        const QVariantList declared = !tags.encoding
            ? QVariantList()
            : tp.doGetArrayOfTextBetweenStringsStartStringEndStringIgnoringCaseIncludeStartIncludeEnd(
                lenient.text(), QStringLiteral("encoding=\""), QStringLiteral("\""), true, false,
                false);
        if (!declared.isEmpty()) {
            charset = declared.first().toString();
            LogMessageSender::sendLogMessageWithPriority(
                cocoaFormat(QStringLiteral("Using String Encoding from XML:%@"), {charset}),
                LogPriority::Info);
        }
        const QVariantList metas = metaTagsIn(data, tags.metas);
        QString fromMeta;
        for (qsizetype i = metas.size() - 1; i >= 0; --i) {
            const QString meta = metas.at(i).toString();
            if (!meta.contains(QStringLiteral("content-type"), Qt::CaseInsensitive))
                continue;
            const QVariantList named =
                tp.doGetArrayOfTextBetweenStringsStartStringEndStringIgnoringCaseIncludeStartIncludeEnd(
                    meta, QStringLiteral("charset="), QStringLiteral("\""), true, false, false);
            if (!named.isEmpty())
                fromMeta = named.first().toString();
            break;
        }
        // Without a content type that names one, the last meta tag that names a charset of
        // its own (the HTML5 form) does.
        for (qsizetype i = metas.size() - 1; fromMeta.isEmpty() && i >= 0; --i)
            fromMeta = charsetAttributeOf(metas.at(i).toString());
        if (!fromMeta.isEmpty()) {
            if (!charset.isEmpty())
                LogMessageSender::sendLogMessageWithPriority(
                    cocoaFormat(QStringLiteral("Replacing String Encoding from XML "
                                               "(%@) with Charset from HTML:%@"),
                                {charset, fromMeta}),
                    LogPriority::Info);
            charset = fromMeta;
        }
    }

    QString produced;
    if (!charset.isEmpty()) {
        produced = decodeWithCharset(data, charset, lenient);
    } else {
        int preferred = int(UserDefaults::standardUserDefaults().integerForKey(
            QStringLiteral("WKL Pref Key Default String Encoding")));
        if (preferred == 0)
            preferred = StringEncodings::ASCII;
        QString utf8;
        if (!hint.isEmpty()) {
            produced = decodeWithCharset(data, hint, lenient);
        } else if (preferred != StringEncodings::UTF8 && !(utf8 = utf8Reading(data)).isNull()) {
            // Text that declares nothing and is valid UTF-8 beyond ASCII is UTF-8: read as an
            // 8-bit encoding, each of its characters would become two to four. A feed's
            // <language> names a language, not a charset.
            produced = std::move(utf8);
            LogMessageSender::sendLogMessageWithPriority(
                QStringLiteral("Text Processor:Found no language, encoding or character set meta "
                               "tags in source, but the incoming data is valid UTF-8, converted "
                               "it as UTF-8."),
                LogPriority::Verbose);
        } else {
            // Any encoding the preferences offer serves as the default when the bytes decode
            // in it, not only those availableStringEncodingsFromData lists: a Windows 1252 or
            // Latin 2 default would otherwise be read as Latin-1.
            const bool reading = (preferred == StringEncodings::ASCII && !data.isNull())
                || (readsAsciiAsItself(preferred) && lenient.servesAsciiEncoding());
            const QString decoded =
                reading ? lenient.result() : StringEncodings::decode(data, preferred);
            if (!decoded.isNull()) {
                produced = decoded;
                LogMessageSender::sendLogMessageWithPriority(
                    cocoaFormat(QStringLiteral("Text Processor:Found no language, encoding or "
                                               "character set meta tags in source, but converted "
                                               "incoming data to your default string encoding "
                                               "(%@)."),
                                {StringEncodings::displayName(preferred)}),
                    LogPriority::Verbose);
            } else if (data.isNull()) {
                LogMessageSender::sendLogMessageWithPriority(
                    QStringLiteral("While converting data to Unicode, the string to test was nil."),
                    LogPriority::Error);
            } else {
                LogMessageSender::sendLogMessageWithPriority(
                    QStringLiteral("Text Processor:WARNING:Found no language, encoding "
                                   "or character set meta tags in source, and unable "
                                   "to convert incoming data to your default string "
                                   "encoding, will return ASCII."),
                    LogPriority::Verbose);
                produced = lenient.result();
            }
        }
    }

    if (!produced.isNull())
        return produced;
    if (!data.isEmpty()) {
        LogMessageSender::sendLogMessageWithPriority(
            QStringLiteral("Unable to generate Unicode, returning ASCII instead."),
            LogPriority::Quiet);
        return lenient.result();
    }
    LogMessageSender::sendLogMessageWithPriority(
        cocoaFormat(QStringLiteral("Error, unable to create Unicode or ASCII from "
                                   "source data, got nil instead! (charset=%@)"),
                    {charset}),
        LogPriority::Error);
    return QString();
}

} // namespace

QString TextProcessor::unicodeFromDataWithEncodingHint(const QByteArray& data, const QString& hint)
{
    return unicodeFromDataWithEncodingHint(data, hint, nullptr);
}

QString TextProcessor::unicodeFromDataWithEncodingHint(const QByteArray& data, const QString& hint,
                                                       bool* latin1Reading)
{
    // Bytes read "as ASCII" are read leniently: a byte >= 0x80 is its Latin-1 character, so
    // that reading has one character per byte.
    LenientAscii lenient(data, latin1Reading != nullptr);
    const QString text = decodeBody(data, hint, lenient);
    if (!latin1Reading)
        return text;
    *latin1Reading = lenient.resultIsBytes();
    return *latin1Reading ? QString() : text;
}

QList<int> TextProcessor::availableStringEncodingsFromData(const QByteArray& data)
{
    QList<int> available;
    for (const int number : kAvailableEncodings) {
        if (!StringEncodings::decode(data, number).isNull())
            available.append(number);
    }
    return available;
}

QString TextProcessor::convertDataToUnicodeFromEncodingWithVariant(const QByteArray& data,
                                                                   quint32 encoding,
                                                                   quint32 /*variant*/)
{
    return convertThroughConverter(data, encoding, QStringLiteral("convertDataToUnicode"));
}

QString TextProcessor::convertDataToUnicodeFromEncoding(const QByteArray& data, quint32 encoding)
{
    return convertDataToUnicodeFromEncodingWithVariant(data, encoding, 0);
}

QString TextProcessor::convertDataToUTF8FromEncoding(const QByteArray& data, quint32 encoding)
{
    return convertThroughConverter(data, encoding, QStringLiteral("convertDataToUTF8"));
}

void TextProcessor::sniffTextEncodingsFromData(const QByteArray& data)
{
    UErrorCode error = U_ZERO_ERROR;
    std::unique_ptr<UCharsetDetector, void (*)(UCharsetDetector*)> detector(ucsdet_open(&error),
                                                                            ucsdet_close);
    if (U_FAILURE(error)) {
        Console::log("TextProcessor", "sniffTextEncoding", Console::Error,
                     cocoaFormat(QStringLiteral("at TECCreateSniffer:%d"), {int(error)}));
        return;
    }
    UEnumeration* all = ucsdet_getAllDetectableCharsets(detector.get(), &error);
    const int32_t count = U_SUCCESS(error) ? uenum_count(all, &error) : 0;
    uenum_close(all);
    if (U_FAILURE(error)) {
        Console::log(
            "TextProcessor", "sniffTextEncoding", Console::Error,
            cocoaFormat(QStringLiteral("unable to count available sniffers:%d"), {int(error)}));
        return;
    }
    Console::log("TextProcessor", "sniffTextEncoding",
                 cocoaFormat(QStringLiteral("available sniffers count:%d"), {count}));
    ucsdet_setText(detector.get(), data.constData(), int32_t(data.size()), &error);
    int32_t found = 0;
    const UCharsetMatch** matches = ucsdet_detectAll(detector.get(), &found, &error);
    if (U_FAILURE(error)) {
        Console::log("TextProcessor", "sniffTextEncoding", Console::Error,
                     cocoaFormat(QStringLiteral("at TCSniffTextEncoding:%d"), {int(error)}));
        return;
    }
    Console::log("TextProcessor", "sniffTextEncoding", Console::Debug,
                 QStringLiteral("SUCCESS AT TCSniffTextEncoding"));
    for (int32_t i = 0; i < found; ++i) {
        UErrorCode matchError = U_ZERO_ERROR;
        const char* name = ucsdet_getName(matches[i], &matchError);
        const int32_t confidence = ucsdet_getConfidence(matches[i], &matchError);
        if (U_FAILURE(matchError) || !name)
            continue;
        const quint32 number = StringEncodings::converterEncodingForName(name);
        Console::log(
            "TextProcessor", "sniffTextEncoding", Console::Debug,
            cocoaFormat(
                QStringLiteral("availableSniffer %d:%@ (%d/%X) errors:%d features:%d"),
                {i, QString::fromLatin1(name), qint64(number), qint64(number), 0, confidence}));
    }
}

QString TextProcessor::summarizeIntoSentences(const QString& text, int sentences)
{
    return summarizeNewIntoSentences(text, sentences);
}

QString TextProcessor::summarizeNewIntoSentences(const QString& text, int sentences)
{
    const QString summary = Summarizer::summarize(text, sentences);
    if (summary.isNull())
        Console::log("TP", "summarizeNew", Console::Error,
                     QStringLiteral("SKSummaryCreateWithString returned NULL"));
    return summary;
}

QString TextProcessor::summarizeOLDIntoSentences(const QString& text, int sentences)
{
    const QString summary = Summarizer::summarize(text, sentences);
    return summary.isNull() ? QStringLiteral("") : summary;
}
