/*
 * Builds markup from plain values: simple array XML, escaped HTML, coloured HTML from styled text,
 * and RSS feeds. Feed values pass through feedText, which drops characters XML forbids and then
 * escapes the rest with encodeHTML; array elements take that path only when they are not already
 * well-formed content. A feed is assembled as header, items and closing, where the header leaves
 * its rss and channel elements open for the closing to end. Decoding HTML is handed to a hook that
 * the desktop side installs.
 */
#include "toolkit/markup/TagMan.h"

#include "toolkit/ciphers/MathMan.h"
#include "toolkit/foundation/CocoaFormat.h"
#include "toolkit/foundation/Console.h"
#include "toolkit/foundation/URLText.h"
#include "toolkit/foundation/archive/StyleValues.h"
#include "toolkit/foundation/archive/StyledText.h"
#include "toolkit/markup/DesktopHooks.h"
#include "toolkit/scripting/SelfTestFailure.h"
#include "toolkit/xml/XmlFragment.h"

#include <QLocale>

namespace {

// Where the RSS 2.0 format is documented, named in every channel's docs element.
const QString kRSSDocsAddress = QStringLiteral("https://www.rssboard.org/rss-specification");
const QString kRSSVersion = QStringLiteral("2.0");

// Gives text for whatever an array holds. A value that cannot become a string is shown as its type
// name, or as "(null)" when its type has no name.
QString elementText(const QVariant& element)
{
    if (element.typeId() == QMetaType::QString)
        return element.toString();
    if (element.canConvert<QString>())
        return element.toString();
    return QString::fromLatin1(element.typeName() ? element.typeName() : "(null)");
}

// The ranges are those XML allows at the start of a name. The gaps are deliberate parts of that
// rule: 0xD7 and 0xF7, the multiplication and division signs, fall between ranges and are refused.
bool isNameStartCharacter(char32_t c)
{
    return c == ':' || c == '_' || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')
        || (c >= 0xC0 && c <= 0xD6) || (c >= 0xD8 && c <= 0xF6) || (c >= 0xF8 && c <= 0x2FF)
        || (c >= 0x370 && c <= 0x37D) || (c >= 0x37F && c <= 0x1FFF) || (c >= 0x200C && c <= 0x200D)
        || (c >= 0x2070 && c <= 0x218F) || (c >= 0x2C00 && c <= 0x2FEF)
        || (c >= 0x3001 && c <= 0xD7FF) || (c >= 0xF900 && c <= 0xFDCF)
        || (c >= 0xFDF0 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0xEFFFF);
}

// Digits, hyphen, dot and combining marks may continue a name but not start one, so "a1" is a name
// and "1a" is not.
bool isNameCharacter(char32_t c)
{
    return isNameStartCharacter(c) || c == '-' || c == '.' || (c >= '0' && c <= '9') || c == 0xB7
        || (c >= 0x300 && c <= 0x36F) || (c >= 0x203F && c <= 0x2040);
}

} // namespace

// The tags between elements come from the join, and the outermost pair from the literals around
// it. An empty array therefore still yields one empty element.
QString TagMan::tag1DArrayOfStrings(const QVariantList& array)
{
    QStringList texts;
    texts.reserve(array.size());
    for (const QVariant& element : array)
        texts << xmlElementText(elementText(element));
    return QStringLiteral("<array>\n<element>") + texts.join(QLatin1String("</element>\n<element>"))
        + QStringLiteral("</element>\n</array>\n");
}

// Nests one complete array block per row. A row that gives an empty list still adds a block with
// one empty element.
QString TagMan::tag2DArrayOfStrings(const QVariantList& array)
{
    QString result = QStringLiteral("<array>\n");
    for (const QVariant& row : array)
        result += tag1DArrayOfStrings(row.toList());
    result += QStringLiteral("</array>\n");
    return result;
}

// Works in a single pass over the input, so the ampersands it writes are not escaped again. Text
// that is already escaped does gain a level: "&lt;" becomes "&amp;lt;". The apostrophe uses a
// numeric reference, which HTML and XML both understand without a declaration.
QString TagMan::encodeHTML(const QString& text)
{
    QString result;
    result.reserve(text.size() + text.size() / 8);
    for (QChar c : text) {
        switch (c.unicode()) {
        case '&': result += QLatin1String("&amp;"); break;
        case '<': result += QLatin1String("&lt;"); break;
        case '>': result += QLatin1String("&gt;"); break;
        case '\'': result += QLatin1String("&#39;"); break;
        default: result += c;
        }
    }
    return result;
}

// Returns a null string after logging an error when no hook is installed. The hook is copied
// before the test, so another thread removing the hooks cannot empty it between the test and the
// call.
QString TagMan::decodeHTMLEntities(const QString& html)
{
    // Rendering HTML takes the graphics library, which only the desktop side loads.
    const auto decode = DesktopHooks::installed().decodeHTMLEntities;
    if (!decode) {
        Console::log(QStringLiteral("TagMan"), QStringLiteral("decodeHTMLEntities"), Console::Error,
                     QStringLiteral("no HTML renderer is installed (the desktop program has "
                                    "one); returning nil"));
        return QString();
    }
    return decode(html);
}

// Walks the runs in order while index marks how much of the string has been written. Run lengths
// count UTF-16 units, as the string does, and together the pieces cover the whole string exactly
// once even when the runs are too short or too long for it.
QString TagMan::htmlFromAttributedString(const StyledText& text)
{
    const QString string = text.string();
    QString result;
    qsizetype index = 0;
    // Writes the next length characters from index and moves index past them. Callers must keep
    // length within what is left of the string.
    auto appendRun = [&](qsizetype length, const QVariant& colourValue) {
        // A run without a colour is written black.
        ColorValue colour = colourValue.value<ColorValue>();
        if (!colour.isValid())
            colour = ColorValue::fromRgb(0, 0, 0);
        colour = colour.toRgb();
        // Components run from 0 to 1 and are cut, not rounded, to a byte: 0.5 gives 127.5 and so
        // 127. The conversion to RGB above must come first, since the three components are read as
        // red, green and blue.
        const QString digits = MathMan::hexStringFromByte(int(colour.componentF(0) * 255.0))
            + MathMan::hexStringFromByte(int(colour.componentF(1) * 255.0))
            + MathMan::hexStringFromByte(int(colour.componentF(2) * 255.0));
        const QString characters = string.mid(index, length);
        result += cocoaFormat(QStringLiteral("<font color=\"#%@\"><b>%@</b></font>"),
                              {digits, characters});
        // Only a newline at the end of the run adds a break, and the break goes after the closing
        // tags.
        if (characters.endsWith(QLatin1Char('\n')))
            result += QLatin1String("<BR>\n");
        index += length;
    };
    for (const StyledText::Run& run : text.runs()) {
        if (index >= string.size())
            break;
        // An empty run would write an empty font element, and a negative length would move index
        // backwards.
        if (run.length <= 0)
            continue;
        // With 4 characters left, a run of 10 writes just those 4, and the next pass of the loop
        // stops.
        appendRun(qMin<qsizetype>(run.length, string.size() - index),
                  run.attributes.value(QStringLiteral("NSColor")));
    }
    // Text beyond the last run is still written, in black because it has no colour value.
    if (index < string.size())
        appendRun(string.size() - index, QVariant());
    return result;
}

// Makes arbitrary text fit for an XML element. Forbidden characters have to be removed rather than
// escaped, because XML 1.0 does not accept them even as numeric references. Removal comes first,
// so encodeHTML sees only what stays.
QString TagMan::feedText(const QString& text)
{
    QString kept;
    kept.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        // A character beyond 0xFFFF arrives as two surrogates and is kept only as a complete pair.
        // The extra step of i consumes the low half, which would otherwise be examined alone; a
        // lone half matches neither branch and is dropped.
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            kept += c;
            kept += text.at(++i);
        } else if (!c.isSurrogate() && XmlFragment::isXmlCharacter(c.unicode())) {
            kept += c;
        }
    }
    return encodeHTML(kept);
}

// Content accepted as well formed goes in unchanged, so markup inside it survives as markup.
// Anything else is treated as plain text and escaped whole.
QString TagMan::xmlElementText(const QString& text)
{
    return XmlFragment::isWellFormedContent(text) ? text : feedText(text);
}

// Turns any key into a usable element name by replacing each unsuitable character with an
// underscore: "my key" becomes "my_key", and an empty key becomes "_". Different keys can end up
// alike, since "a b" and "a:b" both give "a_b".
QString TagMan::feedElementName(const QString& key)
{
    QString name;
    name.reserve(key.size() + 1);
    // Working on whole code points lets characters beyond 0xFFFF be tested against the name
    // ranges; as separate surrogates they would fail.
    const QList<uint> characters = key.toUcs4();
    for (qsizetype i = 0; i < characters.size(); ++i) {
        const char32_t c = characters.at(i);
        // A colon would make a namespace prefix that no declaration backs.
        const bool nameCharacter = c != ':' && isNameCharacter(c);
        // A digit, hyphen or dot in first place is a name character but not a valid start, so it
        // is kept behind an underscore instead of being replaced.
        const bool valid = nameCharacter && (i > 0 || isNameStartCharacter(c));
        if (valid)
            name += QString::fromUcs4(&c, 1);
        else if (i == 0 && nameCharacter)
            name += QLatin1Char('_') + QString::fromUcs4(&c, 1); // "1st" → "_1st"
        else
            name += QLatin1Char('_');
    }
    return name.isEmpty() ? QStringLiteral("_") : name;
}

// The C locale keeps day and month names in English whatever the user's language, as the mail date
// format requires.
QString TagMan::rfc822DateString(const QDateTime& dateTime)
{
    const int offset = dateTime.offsetFromUtc();
    // The sign is written separately, so the division and remainder work on a positive number. An
    // offset of -12600 seconds gives 210 minutes, then 3 and 30, written as "-0330"; zero gives
    // "+0000".
    const int minutes = qAbs(offset) / 60;
    return QLocale::c().toString(dateTime, QStringLiteral("ddd, dd MMM yyyy HH:mm:ss"))
        + QLatin1Char(' ') + QLatin1Char(offset < 0 ? '-' : '+')
        + QStringLiteral("%1%2")
              .arg(minutes / 60, 2, 10, QLatin1Char('0'))
              .arg(minutes % 60, 2, 10, QLatin1Char('0'));
}

// Writes the channel fields in a fixed order, skipping those missing from channelInfo; keys
// outside the list are ignored. The rss and channel elements stay open, so rssChannelClosing must
// follow once the items are written.
QString TagMan::rssChannelHeader(const QVariantMap& channelInfo, bool withPubDate)
{
    QString header = QStringLiteral("<?xml version=\"1.0\"?>\n");
    header += cocoaFormat(QStringLiteral("<rss version=\"%@\">\n"), {kRSSVersion});
    header += QLatin1String("\t<channel>\n");
    QStringList keys = {QStringLiteral("title"), QStringLiteral("link"),
                        QStringLiteral("description"), QStringLiteral("language"),
                        QStringLiteral("generator")};
    if (withPubDate)
        keys << QStringLiteral("pubDate");
    for (const QString& key : keys) {
        if (!channelInfo.contains(key))
            continue;
        QString value = channelInfo.value(key).toString();
        // The password is taken out while the address still has its raw characters, before
        // feedText escapes them.
        if (key == QLatin1String("link"))
            value = URLText::stringWithoutPassword(value);
        header += cocoaFormat(QStringLiteral("\t\t<%@>%@</%@>\n"), {key, feedText(value), key});
    }
    header += cocoaFormat(QStringLiteral("\t\t<docs>%@</docs>\n\n"), {kRSSDocsAddress});
    return header;
}

QString TagMan::rssChannelClosing()
{
    return QStringLiteral("\t</channel>\n</rss>\n");
}

// The item markup goes in as it stands, without escaping, so the caller must pass complete,
// well-formed items. The channel's pubDate appears only if channelInfo has one.
QString TagMan::rssWithPreformattedTextWithChannelInfo(const QString& itemMarkup,
                                                       const QVariantMap& channelInfo)
{
    return rssChannelHeader(channelInfo, true) + itemMarkup + rssChannelClosing();
}

QString TagMan::rssFromArrayWithChannelInfo(const QVariantList& array,
                                            const QVariantMap& channelInfo)
{
    // Taken once before the loop, so all items of the feed carry the same date even if building it
    // takes a while.
    const QString date = rfc822DateString(QDateTime::currentDateTime());
    QString feed = rssChannelHeader(channelInfo, false);
    for (const QVariant& element : array) {
        feed += QLatin1String("\t\t\t<item>\n\t\t\t<description>");
        feed += feedText(element.toString());
        feed += QLatin1String("</description>\n");
        feed += cocoaFormat(QStringLiteral("\t\t\t<pubDate>%@</pubDate>\n"), {date});
        feed += QLatin1String("\t\t\t</item>\n\n");
    }
    feed += rssChannelClosing();
    return feed;
}

// Stops at the first mismatch by throwing SelfTestFailure, so later checks do not run after a
// failure. A pass is reported on the console.
void TagMan::tagManTestSuite()
{
    // The failure format must have two placeholders, filled with the expected text and then the
    // actual one.
    auto check = [](const QString& expected, const QString& actual, const QString& failure,
                    const QString& pass) {
        if (expected != actual)
            throw SelfTestFailure(cocoaFormat(failure, {expected, actual}));
        Console::logRaw(pass);
    };
    const QVariantList words = {QStringLiteral("alpha"), QStringLiteral("beta"),
                                QStringLiteral("gamma")};
    check(QStringLiteral("<array>\n<element>alpha</element>\n<element>beta</element>\n"
                         "<element>gamma</element>\n</array>\n"),
          tag1DArrayOfStrings(words),
          QStringLiteral("TagMan:tagManTestSuite:test1DTags:FAIL:(expected/actual)%@\n%@"),
          QStringLiteral("TagMan:tagManTestSuite:test1DTags:PASS"));
    // A single row shows the nesting: the inner block is exactly the output of the one-dimensional
    // case.
    check(QStringLiteral("<array>\n<array>\n<element>alpha</element>\n<element>beta</element>\n"
                         "<element>gamma</element>\n</array>\n</array>\n"),
          tag2DArrayOfStrings({QVariant(words)}),
          QStringLiteral("TagMan:tagManTestSuite:test2DTags:FAIL:(expected/actual)%@\n%@"),
          QStringLiteral("TagMan:tagManTestSuite:test2DTags:PASS"));
    check(QStringLiteral("&lt;a href=&#39;http://example.com/?a=1&amp;b=2&#39;&gt;link&lt;/a&gt;"),
          encodeHTML(QStringLiteral("<a href='http://example.com/?a=1&b=2'>link</a>")),
          QStringLiteral("TagMan:tagManTestSuite:testEncodeHTML:FAIL:(expected/actual)%@\n%@"),
          QStringLiteral("TagMan:tagManTestSuite:testEncodeHTML:PASS"));

    // Without the desktop side's HTML renderer (a command-line run) there is nothing to check.
    if (!DesktopHooks::installed().decodeHTMLEntities) {
        Console::log("TagMan", "tagManTestSuite", QStringLiteral("testDecodeHTMLEntities:NOT RUN"));
        Console::log("TagMan", "tagManTestSuite", QStringLiteral("testRSSFromArray:NOT RUN"));
        return;
    }
    // The paragraph tags vanish in rendering while the escaped anchors turn into visible text, so
    // the expected result contains literal tags.
    const QString expectedDecoded = QStringLiteral(
        "See <a href=\"http://example.com/one\">one</a> & <a href=\"http://example.com/two\">"
        "two</a>.");
    const QString actualDecoded = decodeHTMLEntities(QStringLiteral(
        "<p>See &lt;a href=&quot;http://example.com/one&quot;&gt;one&lt;/a&gt; &amp; "
        "&lt;a href=&quot;http://example.com/two&quot;&gt;two&lt;/a&gt;.</p>"));
    // The message includes the Qt version as a decimal with the minor number in hundredths, so 6.5
    // is printed as 6.05 and stays distinct from 6.50.
    if (expectedDecoded != actualDecoded)
        throw SelfTestFailure(cocoaFormat(
            QStringLiteral("TagMan:tagManTestSuite:testDecodeHTMLEntities:FAILED:AppKitVersion:%f "
                           "(expected/actual):\n%@\n%@"),
            {QVariant(double(QT_VERSION_MAJOR) + double(QT_VERSION_MINOR) / 100.0), expectedDecoded,
             actualDecoded}));
    Console::log("TagMan", "tagManTestSuite", QStringLiteral("testDecodeHTMLEntities:PASS"));

    Console::log("TagMan", "tagManTestSuite", QStringLiteral("testRSSFromArray:NOT RUN"));
}
