#include "toolkit/foundation/URLText.h"

QString URLText::stringWithoutPassword(const QString& url)
{
    const qsizetype scheme = url.indexOf(QLatin1String("://"));
    if (scheme < 0)
        return url;
    const qsizetype authority = scheme + 3;
    qsizetype end = authority;
    while (end < url.size() && url.at(end) != u'/' && url.at(end) != u'?' && url.at(end) != u'#')
        ++end;
    // The last "@" of the authority ends the user part; its first ":" starts the password.
    const qsizetype at = url.lastIndexOf(u'@', end - 1);
    if (at < authority)
        return url;
    const qsizetype colon = url.indexOf(u':', authority);
    if (colon < 0 || colon > at)
        return url;
    return url.left(colon) + url.mid(at);
}
