/*
 * Tests two header texts for changed fields and takes URL strings apart with plain path
 * operations. A URL is handled as a slash-separated path, so its first component is the scheme
 * with its colon and its second the host. analyzeURL builds on the path helpers, which first strip
 * trailing slashes wherever the last component matters. No state is kept between calls.
 */
#include "toolkit/network/QUILAnalyst.h"

#include <QRegularExpression>

#include "toolkit/foundation/CocoaFormat.h"
#include "toolkit/text/TextProcessor.h"

namespace {

QString withoutTrailingSlashes(QString path)
{
    // The size test keeps the root path "/" from being chopped down to an empty string.
    while (path.size() > 1 && path.endsWith(u'/'))
        path.chop(1);
    return path;
}

QVariantList matchedLines(const QString& field, const QString& header)
{
    // The field name is the caller's fixed text; escape it anyway so it is taken literally.
    const QString pattern =
        cocoaFormat(QStringLiteral("%@:.+$"), {QRegularExpression::escape(field)});
    // A regex call that yields no value becomes an empty list, so the comparison treats it like a
    // field that is absent.
    return TextProcessor::doRegexFactoryOnUsingPatternUsingExtendedRegexIgnoringCaseUsingNewlines(
               header, pattern, true, true, true)
        .value_or(QVariantList());
}

} // namespace

bool QUILAnalyst::compareHeaderFieldFromHeaderToHeader(const QString& field, const QString& header,
                                                       const QString& other)
{
    const QVariantList first = matchedLines(field, header);
    const QVariantList second = matchedLines(field, other);
    if (first.size() != second.size())
        return false;
    // A field missing from both headers counts as unchanged.
    if (first.isEmpty())
        return true;
    if (first.size() == 1)
        return first.at(0).toString() == second.at(0).toString();
    // Two or more matches on each side count as changed without their lines being compared.
    return false;
}

QVariantMap QUILAnalyst::compareHeaderWithHeader(const QString& header, const QString& other)
{
    QVariantMap changed;
    for (const QString& field : {QStringLiteral("Last-Modified"), QStringLiteral("ETag"),
                                 QStringLiteral("Content-Length")}) {
        if (!compareHeaderFieldFromHeaderToHeader(field, header, other))
            changed.insert(field, QStringLiteral("NO"));
    }
    return changed;
}

QStringList QUILAnalyst::pathComponents(const QString& path)
{
    QStringList components;
    if (path.isEmpty())
        return components;
    // The root slash and a trailing slash each become a component of their own: "/a//b/" gives
    // "/", "a", "b", "/". A lone "/" gives just one component because of the size test below.
    if (path.startsWith(u'/'))
        components << QStringLiteral("/");
    for (const QString& piece : path.split(u'/', Qt::SkipEmptyParts))
        components << piece;
    if (path.size() > 1 && path.endsWith(u'/'))
        components << QStringLiteral("/");
    return components;
}

QString QUILAnalyst::lastPathComponent(const QString& path)
{
    const QString trimmed = withoutTrailingSlashes(path);
    if (trimmed == QLatin1String("/"))
        return trimmed;
    return trimmed.mid(trimmed.lastIndexOf(u'/') + 1);
}

QString QUILAnalyst::pathExtension(const QString& path)
{
    const QString last = lastPathComponent(path);
    const qsizetype dot = last.lastIndexOf(u'.');
    // The test covers a name with no dot (-1), a leading dot as in ".profile" (0) and a final dot
    // as in "name."; none of these has an extension.
    if (dot <= 0 || dot == last.size() - 1)
        return QString();
    return last.mid(dot + 1);
}

QString QUILAnalyst::stringByDeletingLastPathComponent(const QString& path)
{
    // Without the trimming, "/a/b/" would lose only its trailing "/" component; with it, the
    // result is "/a".
    QStringList components = pathComponents(withoutTrailingSlashes(path));
    if (components.isEmpty())
        return QString();
    components.removeLast();
    if (components.isEmpty())
        return QString();
    // The root component is itself a slash, so joining it with the rest would double it. "/a"
    // leaves only the root and gives "/".
    if (components.first() == QLatin1String("/"))
        return u'/' + components.mid(1).join(u'/');
    return components.join(u'/');
}

QVariantMap QUILAnalyst::analyzeURL(const QString& url)
{
    QVariantMap parts;
    const QStringList components = pathComponents(url);
    // A string whose first component has no closing colon, such as a relative path, yields an
    // empty map.
    if (components.isEmpty() || !components.first().endsWith(u':'))
        return parts;
    const QString protocol = components.first().chopped(1);
    const QString hostCandidate = components.value(1);
    QString host;
    if (protocol == QLatin1String("http") || protocol == QLatin1String("https")) {
        host = hostCandidate;
        parts.insert(QStringLiteral("host"), host);
    }
    parts.insert(QStringLiteral("protocol"), protocol);

    const QString last = lastPathComponent(url);
    if (last.isEmpty() || last == hostCandidate)
        return parts;
    parts.insert(QStringLiteral("lastPathComponent"), last);
    const QString extension = pathExtension(url);
    if (!extension.isEmpty()) {
        parts.insert(QStringLiteral("pathExtension"), extension);
        parts.insert(QStringLiteral("url"), url);
    }
    QString parent = stringByDeletingLastPathComponent(url);
    parent.replace(QStringLiteral(":/"), QStringLiteral("://"));
    parts.insert(QStringLiteral("parentPath"), parent);

    // Without a stored host the platform's "%@" shows "(null)", which no path contains.
    const QString root = protocol + QStringLiteral("://")
        + (parts.contains(QStringLiteral("host")) ? host : QStringLiteral("(null)"));
    const qsizetype at = parent.indexOf(root);
    if (at >= 0)
        parts.insert(QStringLiteral("relativeParentPath"), QString(parent).remove(at, root.size()));
    return parts;
}
