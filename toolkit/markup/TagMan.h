#pragma once

#include "core/CoreExport.h"

#include <QDateTime>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>

#include <optional>

class StyledText;

// Lists and text turned into markup: a small XML-like tagging of lists, HTML entity encoding
// and decoding, styled text as coloured HTML, and RSS 2.0 feeds. Stateless; every writer
// returns a new string.
//
// Feeds are well-formed XML: channel values and the dictionary feed's element texts are
// written through encodeHTML() (the list feed's items already are), characters XML cannot
// carry are left out of them, and element names are made valid XML names.
class QUILL_CORE_EXPORT TagMan
{
public:
    // Each element's text stands as it is when it is well-formed XML content (ready markup
    // included); any other text is written as feedText() gives it, so the tagging is XML.
    static QString tag1DArrayOfStrings(const QVariantList& array);
    static QString tag2DArrayOfStrings(const QVariantList& array);

    // &, <, > and the apostrophe (as "&#39;") are replaced; the double quote stays.
    static QString encodeHTML(const QString& text);
    // The text of the HTML as rendered: references become characters, tags disappear.
    static QString decodeHTMLEntities(const QString& html);
    // One "<font color=...><b>...</b></font>" per run of the "NSColor" attribute.
    static QString htmlFromAttributedString(const StyledText& text);

    // Channel keys: "title", "link", "description", "language", "generator" and, for the
    // preformatted feed only, "pubDate". The item markup is written as given.
    static QString rssWithPreformattedTextWithChannelInfo(const QString& itemMarkup,
                                                          const QVariantMap& channelInfo);
    static QString rssFromArrayWithChannelInfo(const QVariantList& array,
                                               const QVariantMap& channelInfo);
    // Values: data objects, one-element lists holding a data object with a 1-D or 2-D list
    // payload, or strings. Without channel info only the item markup is written.
    static QString rssFromDictionaryWithChannelInfo(const QVariantMap& dictionary,
                                                    const std::optional<QVariantMap>& channelInfo);

    // RFC 822 date-time as RSS 2.0 wants it: "Tue, 15 Dec 2026 08:30:00 +0000".
    static QString rfc822DateString(const QDateTime& dateTime);

    // Throws SelfTestFailure at the first failed check.
    void tagManTestSuite();

    // Shared by the feed writers.
    static QString rssChannelHeader(const QVariantMap& channelInfo, bool withPubDate);
    static QString rssChannelClosing();
    // encodeHTML() of the text without the characters XML 1.0 cannot carry.
    static QString feedText(const QString& text);
    // The text as it stands between an element's tags in the tagging (tag1DArrayOfStrings).
    static QString xmlElementText(const QString& text);
    // The key as an XML element name: characters a name may not hold become "_".
    static QString feedElementName(const QString& key);
};
