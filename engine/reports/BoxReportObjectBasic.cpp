// The basic report: header, every delivered data object in input order, footer.

#include "engine/reports/BoxReportObject.h"

#include "engine/reports/ReportTypeKeys.h"
#include "engine/reports/ReportURLLoader.h"
#include "engine/results/ResultsMan.h"
#include "toolkit/data/BoxDataObj.h"
#include "toolkit/foundation/CocoaFormat.h"
#include "toolkit/foundation/URLText.h"
#include "toolkit/foundation/Console.h"
#include "toolkit/text/TextProcessor.h"

namespace {

// Builds the basic report as one HTML string: the header, one block for each delivered data
// object, then the footer. basicReport walks the results grouped by input connection and appends
// what formatBDObj makes of each object. Header and footer both go through headerOrFooter, which
// loads the text if it names a URL and otherwise uses it as it stands. A load that gives nothing
// or a payload that can't be shown is logged to the console, and the rest of the report still
// follows.
const QString BR = QStringLiteral("<BR>\n");

// The source URL goes into a double-quoted attribute; nothing in it may end the attribute
// or the tag.
QString attributeEscaped(const QString& text)
{
    QString out;
    out.reserve(text.size());
    // One pass over the source characters, so the ampersand of an entity just written is not
    // escaped again, as chained replacements could do.
    for (QChar c : text) {
        switch (c.unicode()) {
        case '&': out += QLatin1String("&amp;"); break;
        case '"': out += QLatin1String("&quot;"); break;
        case '\'': out += QLatin1String("&#39;"); break;
        case '<': out += QLatin1String("&lt;"); break;
        case '>': out += QLatin1String("&gt;"); break;
        default: out += c;
        }
    }
    return out;
}

QString payloadTypeName(const QVariant& payload)
{
    const QMetaType type = payload.metaType();
    // Tested before the type name is used, because an invalid variant has no type name. The size
    // line then ends in "of no data".
    if (!payload.isValid())
        return QStringLiteral("no");
    if (type == QMetaType::fromType<QString>())
        return QStringLiteral("text");
    if (type == QMetaType::fromType<QByteArray>())
        return QStringLiteral("raw");
    if (type == QMetaType::fromType<QVariantList>())
        return QStringLiteral("list");
    // Other payloads show their Qt type name, so an integer payload reads "int".
    return QString::fromLatin1(type.name());
}

} // namespace

QString BoxReportObject::headerOrFooter(const QString& text, bool isFooter) const
{
    if (ReportURLLoader::namesURL(text)) {
        const QString loaded = ReportURLLoader::loadText(text);
        // A failed load and an empty document look the same here. Both are logged and leave only a
        // newline, which a browser doesn't show as a break.
        if (loaded.isEmpty()) {
            Console::log(ReportClassName, QStringLiteral("doGenerateReport"), Console::Error,
                         cocoaFormat(isFooter
                                         ? QStringLiteral("Loaded Nil Data for Footer from:%@")
                                         : QStringLiteral("Loaded Nil Data for Header from :%@"),
                                     {text}));
            return QStringLiteral("\n");
        }
        return loaded + QLatin1Char('\n');
    }
    // An empty header adds nothing at all, while an empty footer still adds its line break.
    if (!isFooter && text.isEmpty())
        return QStringLiteral("");
    return text + BR;
}

QString BoxReportObject::basicReport()
{
    QString report = headerOrFooter(m_boxReportBasicHeader, false);
    for (const QVariantList& delivered : sortValueArrayByInputConnection()) {
        for (const QVariant& element : delivered) {
            // Elements that hold no data object are skipped without a log entry.
            if (const std::shared_ptr<BoxDataObj> object = BoxDataObj::fromVariant(element))
                report += formatBDObj(*object);
        }
    }
    report += headerOrFooter(m_boxReportBasicFooter, true);
    return report;
}

QString BoxReportObject::formatBDObj(const BoxDataObj& object) const
{
    // Each block starts and ends with a line break, whatever the payload. The text "hi" without
    // its source gives break, "hi", break.
    QString html = BR;
    const QVariant payload = object.boxDataObject();
    // The password is removed here, before the URL is used in either form below.
    const QString source = URLText::stringWithoutPassword(object.boxSourceURL());
    if (m_boxReportBasicShowSource) {
        if (m_boxReportBasicShowSourceAsLink)
            html += QLatin1String("<a href=\"") + attributeEscaped(source)
                + QLatin1String("\" target=\"_new\">") + source + QLatin1String("</a>");
        else
            html += source;
        html += BR;
        html += cocoaFormat(QStringLiteral("%d Bytes of %@ data"),
                            {qint64(object.boxDataSize()), payloadTypeName(payload)});
    }
    const QMetaType type = payload.metaType();
    if (type == QMetaType::fromType<QString>()) {
        html += payload.toString();
    } else if (type == QMetaType::fromType<QByteArray>()) {
        const QByteArray bytes = payload.toByteArray();
        // Read as the export and any page read it, not as ASCII alone, so a UTF-8 page's bytes
        // are not dropped from the report.
        const QString text = TextProcessor::unicodeFromDataOrNullInDefaultEncoding(bytes);
        // Null means that the bytes could not be decoded. An empty but valid text is not an error
        // and simply adds nothing.
        if (text.isNull()) {
            Console::log(
                ReportClassName, QStringLiteral("formatBDObj"), Console::Error,
                cocoaFormat(QStringLiteral("Unable to convert Raw Data into ASCII String:%@"),
                            {object.description()}));
            Console::log(ReportClassName, QStringLiteral("formatBDObj"), Console::Error,
                         cocoaFormat(QStringLiteral("Can Convert To:%@"),
                                     {ReportURLLoader::encodingsText(bytes)}));
        } else {
            html += text;
        }
    } else if (type == QMetaType::fromType<QVariantList>()) {
        TextProcessor processor;
        const QString table =
            processor.arrayToHTMLTableWithTableAttributes(payload.toList(), QString());
        if (table.isEmpty())
            Console::log(
                "BoxReportObject", "formatBDObj:WCKReportObjTypeKeyBasic", Console::Error,
                QStringLiteral(
                    "arrayToHTMLTable returned nil! Appending NOTHING to ReportObj resultString"));
        else
            html += table;
    } else if (payload.isValid()) {
        // Reached by valid payloads of other types, such as numbers. An invalid payload skips this
        // branch too, so it adds only the line breaks and no log entry.
        Console::log("BoxReportObject", "formatBDObj:WCKReportObjTypeKeyBasic", Console::Error,
                     cocoaFormat(QStringLiteral("Unknown/Unhandled boxDataObject class:%@"),
                                 {QString::fromLatin1(type.name())}));
    }
    html += BR;
    return html;
}
