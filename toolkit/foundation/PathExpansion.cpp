/*
 * Puts the home folder's path in place of a leading tilde, leaving forms such as "~name" as they
 * are.
 */
#include "toolkit/foundation/PathExpansion.h"

#include <QDir>

QString expandTildeInPath(const QString& path)
{
    if (path == u"~")
        return QDir::homePath();
    if (path.startsWith(QStringLiteral("~/")))
        return QDir::homePath() + path.mid(1);
    return path;
}
