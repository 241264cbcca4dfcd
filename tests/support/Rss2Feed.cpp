/*
 * Parses a feed in one forward pass, then judges what was collected. readChildren gathers the
 * channel's elements and its items, and the checks that follow append one sentence per violation
 * to problems instead of stopping at the first. Only malformed XML ends the checks early.
 */
#include "tests/support/Rss2Feed.h"

#include <QRegularExpression>
#include <QXmlStreamReader>

#include <algorithm>

namespace {

// RFC 822 section 5, with the four-digit years RSS 2.0 recommends also allowed.
bool isRfc822DateTime(const QString& text)
{
    // The weekday and the seconds are optional, the zone is not: "7 Sep 02 00:00 GMT" matches, and
    // the same text without "GMT" does not. The single-letter zones leave out J.
    static const QRegularExpression dateTime(QStringLiteral(
        "^((Mon|Tue|Wed|Thu|Fri|Sat|Sun), )?\\d{1,2} "
        "(Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec) (\\d{2}|\\d{4}) "
        "\\d{2}:\\d{2}(:\\d{2})? (UT|GMT|EST|EDT|CST|CDT|MST|MDT|PST|PDT|[A-IK-Z]|[+-]\\d{4})$"));
    return dateTime.match(text).hasMatch();
}

// Reads up to the parent's end tag. A non-null items list receives each item separately; the
// recursive call passes null, so an item nested in another item is read as a plain element.
Rss2Feed::Elements readChildren(QXmlStreamReader& xml, QList<Rss2Feed::Elements>* items)
{
    Rss2Feed::Elements elements;
    while (xml.readNextStartElement()) {
        const QString name = xml.name().toString();
        if (items && name == QLatin1String("item"))
            items->append(readChildren(xml, nullptr));
        else
            elements.append({name, xml.readElementText(QXmlStreamReader::IncludeChildElements)});
    }
    return elements;
}

qsizetype countOf(const Rss2Feed::Elements& elements, const QString& name)
{
    return std::count_if(elements.cbegin(), elements.cend(),
                         [&name](const auto& element) { return element.first == name; });
}

void checkDates(const Rss2Feed::Elements& elements, const QString& where, QStringList& problems)
{
    for (const auto& [name, text] : elements)
        if (name == QLatin1String("pubDate") && !isRfc822DateTime(text))
            problems << where + QStringLiteral(": pubDate \"") + text
                    + QStringLiteral("\" is no RFC 822 date-time");
}

} // namespace

QString Rss2Feed::text(const Elements& elements, const QString& name)
{
    for (const auto& element : elements)
        if (element.first == name)
            return element.second;
    return QString();
}

Rss2Feed readRss2Feed(const QByteArray& bytes)
{
    Rss2Feed feed;
    QXmlStreamReader xml(bytes);
    int channels = 0;
    if (xml.readNextStartElement()) {
        if (xml.name() != QLatin1String("rss"))
            feed.problems << QStringLiteral("the root element is <") + xml.name().toString()
                    + QStringLiteral(">, not <rss>");
        if (xml.attributes().value(QStringLiteral("version")) != QLatin1String("2.0"))
            feed.problems << QStringLiteral("the rss element's version is not \"2.0\"");
        while (xml.readNextStartElement()) {
            if (xml.name() == QLatin1String("channel")) {
                ++channels;
                // A second channel replaces these elements while its items are added to the
                // earlier ones; the count of channels reports that case below.
                feed.channel = readChildren(xml, &feed.items);
            } else {
                xml.skipCurrentElement();
            }
        }
    }
    // The loop above stops at the root's end tag, so the rest is read here to catch errors after
    // it, such as a second root element.
    while (!xml.atEnd() && !xml.hasError())
        xml.readNext();
    if (xml.hasError()) {
        feed.problems << QStringLiteral("not well-formed XML: ") + xml.errorString();
        // The counts below would be taken from a partly read document, so they are skipped.
        return feed;
    }
    if (channels != 1)
        feed.problems << QStringLiteral("%1 channel elements, not one").arg(channels);
    for (const char* required : {"title", "link", "description"}) {
        const QString name = QString::fromLatin1(required);
        if (countOf(feed.channel, name) != 1)
            feed.problems << QStringLiteral("the channel has %1 %2 elements, not one")
                                 .arg(countOf(feed.channel, name))
                                 .arg(name);
    }
    // Checked only for a single link, since any other number is already reported. A link of
    // nothing but white space counts as empty.
    if (countOf(feed.channel, QStringLiteral("link")) == 1
        && Rss2Feed::text(feed.channel, QStringLiteral("link")).trimmed().isEmpty())
        feed.problems << QStringLiteral("the channel's link is empty");
    checkDates(feed.channel, QStringLiteral("the channel"), feed.problems);
    for (qsizetype i = 0; i < feed.items.size(); ++i) {
        // Items are numbered from zero, so the first is "item 0".
        const QString where = QStringLiteral("item %1").arg(i);
        if (countOf(feed.items[i], QStringLiteral("title")) == 0
            && countOf(feed.items[i], QStringLiteral("description")) == 0)
            feed.problems << where + QStringLiteral(" has neither a title nor a description");
        checkDates(feed.items[i], where, feed.problems);
    }
    return feed;
}
