#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <utility>

// An RSS 2.0 feed read back with Qt's XML stream reader and checked against what the RSS 2.0
// standard requires of every feed: a well-formed document whose root is
// <rss version="2.0"> holding exactly one <channel>; the channel's <title>, <link> and
// <description>, once each, the link not empty; a <title> or a <description> in every
// <item>; and an RFC 822 date-time in every <pubDate>. Elements the standard does not
// name are read like the others and not judged.
struct Rss2Feed
{
    // The child elements in document order: name and text (markup inside read as text).
    using Elements = QList<std::pair<QString, QString>>;

    Elements channel; // the channel's own elements, items aside
    QList<Elements> items;
    QStringList problems; // empty for a valid feed

    // The text of the first element of that name, a null string when there is none.
    static QString text(const Elements& elements, const QString& name);
};

Rss2Feed readRss2Feed(const QByteArray& bytes);
