/*
 * Helps the feed tests judge generated XML: one function has the external xmllint program parse
 * the text, the other replaces the varying dates so that whole feeds can be compared as strings.
 * Problems come back as text, so a failed comparison shows the reason.
 */
#include "tests/toolkit/markup/FeedCheck.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

QString xmllintComplaints(const QString& xml)
{
    const QString xmllint = QStandardPaths::findExecutable(QStringLiteral("xmllint"));
    if (xmllint.isEmpty())
        return QStringLiteral("xmllint not found");
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("feed.xml"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(xml.toUtf8()) < 0)
        return QStringLiteral("cannot write ") + path;
    // Closing flushes the buffered text, so xmllint reads the complete file.
    file.close();
    QProcess process;
    process.start(xmllint, {QStringLiteral("--noout"), QStringLiteral("--nonet"), path});
    if (!process.waitForFinished(30000))
        return QStringLiteral("xmllint did not finish");
    const QString complaints = QString::fromUtf8(process.readAllStandardError());
    // A failing exit with nothing on standard error would otherwise look like well-formed XML.
    if (process.exitCode() != 0 && complaints.isEmpty())
        return QStringLiteral("xmllint exit code %1").arg(process.exitCode());
    return complaints;
}

QString withDatesMasked(const QString& feed, int* dateCount)
{
    static const QRegularExpression pubDate(QStringLiteral("<pubDate>([^<]*)</pubDate>"));
    static const QRegularExpression rfc822(QStringLiteral(
        "^(Mon|Tue|Wed|Thu|Fri|Sat|Sun), [0-3][0-9] (Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|"
        "Nov|Dec) [0-9]{4} [0-2][0-9]:[0-5][0-9]:[0-6][0-9] [+-][0-9]{4}$"));
    QString masked;
    qsizetype last = 0;
    *dateCount = 0;
    auto matches = pubDate.globalMatch(feed);
    while (matches.hasNext()) {
        const QRegularExpressionMatch match = matches.next();
        // Copies from the end of the previous date up to this one, tags included, so just the
        // captured content is replaced: "<pubDate>x</pubDate>" becomes "<pubDate>BAD
        // DATE</pubDate>".
        masked += feed.mid(last, match.capturedStart(1) - last);
        masked += rfc822.match(match.captured(1)).hasMatch() ? QStringLiteral("DATE")
                                                             : QStringLiteral("BAD DATE");
        last = match.capturedEnd(1);
        ++*dateCount;
    }
    masked += feed.mid(last);
    return masked;
}
