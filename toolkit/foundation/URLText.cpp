#include "toolkit/foundation/URLText.h"

#include <QUrl>

namespace {

struct Span
{
    qsizetype from = -1;
    qsizetype to = -1;
};

// The "@" that ends the user part of the URL whose "://" is at `mark`; -1 when it has none.
qsizetype userPartEnd(const QString& text, qsizetype mark, bool endsAtSpace)
{
    const qsizetype authority = mark + 3;
    qsizetype stop = authority;
    while (stop < text.size()) {
        const QChar c = text.at(stop);
        if (c == u'/' || c == u'?' || c == u'#' || (endsAtSpace && c.isSpace()))
            break;
        ++stop;
    }
    // The last "@" of the authority ends the user part.
    const qsizetype at = stop > authority ? text.lastIndexOf(u'@', stop - 1) : -1;
    return at < authority ? -1 : at;
}

// Where the password of the URL whose "://" is at `mark` lies (from its ":" to the "@");
// no `from` when it has none.
Span passwordOf(const QString& text, qsizetype mark, bool endsAtSpace)
{
    const qsizetype authority = mark + 3;
    const qsizetype at = userPartEnd(text, mark, endsAtSpace);
    if (at < 0)
        return {};
    // The first ":" of the user part starts the password.
    const qsizetype colon = text.indexOf(u':', authority);
    if (colon < 0 || colon > at)
        return {};
    return {colon, at};
}

} // namespace

QString URLText::stringWithoutPassword(const QString& url)
{
    const qsizetype mark = url.indexOf(QLatin1String("://"));
    if (mark < 0)
        return url;
    const Span password = passwordOf(url, mark, false);
    if (password.from < 0)
        return url;
    return url.left(password.from) + url.mid(password.to);
}

QString URLText::textWithoutPasswords(const QString& text)
{
    QString result;
    qsizetype copied = 0;
    for (qsizetype mark = text.indexOf(QLatin1String("://")); mark >= 0;) {
        const Span password = passwordOf(text, mark, true);
        if (password.from >= copied) {
            result += QStringView(text).mid(copied, password.from - copied);
            copied = password.to;
        }
        // Not from the end: an authority without a "/" can run into the next URL's scheme.
        mark = text.indexOf(QLatin1String("://"), mark + 3);
    }
    if (copied == 0)
        return text;
    result += QStringView(text).mid(copied);
    return result;
}

URLText::UserInformation URLText::takeUserInformation(const QString& url)
{
    const qsizetype mark = url.indexOf(QLatin1String("://"));
    const qsizetype at = mark < 0 ? -1 : userPartEnd(url, mark, false);
    if (at < 0)
        return {url, false, {}, {}};
    const QString part = url.mid(mark + 3, at - mark - 3);
    const qsizetype colon = part.indexOf(u':');
    const auto decoded = [](const QString& text) {
        return QUrl::fromPercentEncoding(text.toUtf8());
    };
    return {url.left(mark + 3) + url.mid(at + 1), true,
            decoded(colon < 0 ? part : part.left(colon)),
            colon < 0 ? QStringLiteral("") : decoded(part.mid(colon + 1))};
}
