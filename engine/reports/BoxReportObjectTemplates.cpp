// Template reports: a template read from a URL is filled once; custom text is a row
// template repeated for every source (and every list element).

#include "engine/reports/BoxReportObject.h"

#include <QStringDecoder>

#include "engine/reports/ReportTypeKeys.h"
#include "engine/reports/ReportURLLoader.h"
#include "engine/results/ResultsMan.h"
#include "toolkit/data/BoxDataObj.h"
#include "toolkit/foundation/CocoaFormat.h"
#include "toolkit/foundation/URLText.h"
#include "toolkit/foundation/Console.h"
#include "toolkit/foundation/PreferenceKeys.h"
#include "toolkit/foundation/StringTable.h"
#include "toolkit/foundation/UserDefaults.h"
#include "toolkit/logging/LogMessageSender.h"
#include "toolkit/text/TextProcessor.h"

namespace {

// Fills report templates by replacing tags, which are HTML comments that carry a name.
// templateReport loads the template from its URL or takes the custom text, and both ways lead to
// doGenerateApacheTemplate. That fills the default tags and then, by template type, calls
// fillURLTemplate, which puts an input's whole text at its tag, or fillCustomTemplate, which
// repeats the text per source and row. Custom text has its "__name__" markers turned into tags
// first, since only tags are filled. Results come from the run's ResultsMan, and the clock is
// shared by all report boxes.
const QString Marker = QStringLiteral("__");
// The tag with this name receives the URL of the source whose section it stands in. Only
// fillCustomTemplate treats the name specially; in a template from a URL it is an input title like
// others.
const QString SourceName = QStringLiteral("SOURCE");

std::function<QDateTime()>& reportClock()
{
    // A function-local static is built on first use, so setClock works even when called during
    // static initialization.
    static std::function<QDateTime()> current;
    return current;
}

QDateTime now()
{
    // The function is tested first because calling an empty std::function throws.
    return reportClock() ? reportClock()() : QDateTime::currentDateTime();
}

QString twoDigits(int value)
{
    // Pads to at least two digits: 7 gives "07". Longer values are not cut, which is why dateText
    // takes the year modulo 100.
    return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0'));
}

// The strftime conversions of the tags, written out so that no locale changes them.
QString dateText(const QDateTime& t) // %m/%d/%y
{
    const QDate d = t.date();
    // 7 March 2025 gives "03/07/25".
    return twoDigits(d.month()) + u'/' + twoDigits(d.day()) + u'/' + twoDigits(d.year() % 100);
}

QString timeText(const QDateTime& t) // %I:%M %p
{
    const int hour = t.time().hour();
    // Hours 0 and 12 both leave the remainder 0 and must show as 12: 00:05 gives "12:05 AM", 12:05
    // gives "12:05 PM" and 13:05 gives "01:05 PM".
    const int hour12 = hour % 12 == 0 ? 12 : hour % 12;
    return twoDigits(hour12) + u':' + twoDigits(t.time().minute())
        + (hour < 12 ? QLatin1String(" AM") : QLatin1String(" PM"));
}

QString timestampText(const QDateTime& t) // %Y%m%d%H%M%S
{
    const QDate d = t.date();
    const QTime c = t.time();
    // Every part has a fixed width, so the texts sort in time order for four-digit years: 9:05:02
    // on 7 March 2025 gives "20250307090502".
    return QStringLiteral("%1").arg(d.year(), 4, 10, QLatin1Char('0')) + twoDigits(d.month())
        + twoDigits(d.day()) + twoDigits(c.hour()) + twoDigits(c.minute()) + twoDigits(c.second());
}

QString inputTag(const QString& name)
{
    // Spacing and quotes are part of the searched text, so a template must write its tags in
    // exactly this form, letter case aside.
    return QLatin1String("<!--#quillmere name=\"") + name + QLatin1String("\"-->");
}

QString defaultTag(const QString& name)
{
    // The markers stay inside the name, as in "__DATE__", which keeps a default tag apart from the
    // tag of an input titled "DATE".
    return inputTag(Marker + name + Marker);
}

QString defaultDelimiter()
{
    return UserDefaults::standardUserDefaults().stringForKey(QUILPrefKeyDefaultDelimiter);
}

// Tags are matched ignoring letter case; the inserted value is never searched again.
void replaceTag(QString& text, const QString& tag, const QString& value)
{
    TextProcessor processor;
    // A null value is passed on as an empty string, so the tag is replaced by nothing.
    processor.doFindAndReplaceAllWithStringInStringInPlace(
        tag, value.isNull() ? QStringLiteral("") : value, text);
}

bool isText(const QVariant& v)
{
    // Compares the exact type without conversion: a number is not text here, although QVariant
    // could turn it into a string.
    return v.metaType() == QMetaType::fromType<QString>();
}

bool isList(const QVariant& v)
{
    // Exact as well: a QStringList does not count as a list.
    return v.metaType() == QMetaType::fromType<QVariantList>();
}

QString textForm(const QVariant& value)
{
    if (isText(value))
        return value.toString();
    if (isList(value)) {
        QStringList parts;
        // Nested lists are flattened with the same delimiter: if that is ";", the list a, (b, c)
        // becomes "a;b;c".
        for (const QVariant& element : value.toList())
            parts << textForm(element);
        return parts.join(defaultDelimiter());
    }
    if (const std::shared_ptr<BoxDataObj> object = BoxDataObj::fromVariant(value))
        return object->stringValue();
    // Numbers and dates are converted here. A type that QVariant can't turn into a string gives an
    // empty text.
    return value.toString();
}

QVariant payloadOf(const QVariant& dataObject)
{
    const std::shared_ptr<BoxDataObj> object = BoxDataObj::fromVariant(dataObject);
    // The invalid variant fails both isText and isList, so callers need no separate test for a
    // missing object.
    return object ? object->boxDataObject() : QVariant();
}

} // namespace

void BoxReportObject::setClock(std::function<QDateTime()> source)
{
    reportClock() = std::move(source);
}

QStringList BoxReportObject::QUILDefaultTemplateTags()
{
    // These names decide which markers become default tags and which values
    // doGenerateApacheTemplate computes. A name added here needs its own branch there, since the
    // last branch gives any remaining name the timestamp.
    return {QStringLiteral("VERSION"), QStringLiteral("OBJECT_TITLE"), QStringLiteral("DATE"),
            QStringLiteral("TIME"), QStringLiteral("TIMESTAMP")};
}

QString BoxReportObject::templateReport()
{
    if (m_boxReportTemplateType == ReportTemplateFromURL) {
        if (!ReportURLLoader::namesURL(m_boxReportTemplate)) {
            // The template text is only ever an argument of the system's own message.
            LogMessageSender::sendLogMessageWithPriority(
                cocoaFormat(StringTable::localizedString(
                                QStringLiteral("LogErrorReportTemplateURLInvalid")),
                            {m_boxReportTemplate}),
                LogPriority::Error);
            return QStringLiteral("");
        }
        QString filled = ReportURLLoader::loadText(m_boxReportTemplate);
        if (filled.isEmpty()) {
            LogMessageSender::sendLogMessageWithPriority(
                StringTable::localizedString(QStringLiteral("LogErrorReportTemplateLoadFail")),
                LogPriority::Error);
            // A template that loads empty sets the box's error flag as well as writing the log
            // entry.
            setHasError(true);
            return QStringLiteral("");
        }
        doGenerateApacheTemplate(filled);
        return filled;
    }
    if (m_boxReportTemplateType == ReportTemplateCustom)
        return doConvertCustomTemplateToFinishedApacheTemplate(m_boxReportTemplate);
    // The setter accepts any integer, so a value outside the enum can get here. It is logged and
    // gives an empty report.
    Console::log(ReportClassName, QStringLiteral("doGenerateReport"), Console::Error,
                 cocoaFormat(QStringLiteral("Unknown Type of Template to Generate:%d"),
                             {m_boxReportTemplateType}));
    return QStringLiteral("");
}

QString BoxReportObject::doConvertCustomTemplateToFinishedApacheTemplate(const QString& custom)
{
    TextProcessor processor;
    // The names come back without their markers; the loop adds the markers again to find each
    // place in the text.
    const QVariantList names =
        processor
            .doGetArrayOfTextBetweenStringsStartStringEndStringIgnoringCaseIncludeStartIncludeEnd(
                custom, Marker, Marker, false, false, false);
    const QStringList defaults = QUILDefaultTemplateTags();
    QString converted = custom;
    QStringList done;
    for (const QVariant& entry : names) {
        const QString name = entry.toString();
        // A repeated name is already replaced everywhere; replacing it again would rewrite
        // the marker inside the default tag that took its place.
        if (done.contains(name))
            continue;
        done << name;
        // Only an exact default name becomes a default tag, so markers match case exactly.
        const QString tag = defaults.contains(name) ? defaultTag(name) : inputTag(name);
        // "__DATE__" becomes the default tag, "__Feed__" the tag of an input titled "Feed".
        // "__date__" is no exact default name, so it becomes the tag of an input titled "date".
        converted.replace(Marker + name + Marker, tag, Qt::CaseSensitive);
    }
    doGenerateApacheTemplate(converted);
    return converted;
}

void BoxReportObject::doGenerateApacheTemplate(QString& text)
{
    // The work is done on a copy, and the caller's text is overwritten only at the end.
    QString working = TextProcessor::convertToControlChars(text);
    LogMessageSender::sendLogMessageWithPriority(
        QStringLiteral("VAZ:Report Object:Generate Apache Template:Note:NO space characters are "
                       "allowed between the comment start or end and the body of a custom tag. "
                       "Please refer to the documentation for more information."),
        LogPriority::Verbose);
    // Default tags are filled before custom text is repeated, so each value is computed once and
    // all rows and sources show the same one.
    for (const QString& name : QUILDefaultTemplateTags()) {
        QString value;
        if (name == QLatin1String("VERSION"))
            value = StringTable::localizedString(QStringLiteral("QUILUserAgent"));
        else if (name == QLatin1String("OBJECT_TITLE"))
            value = title();
        else if (name == QLatin1String("DATE"))
            value = dateText(now());
        else if (name == QLatin1String("TIME"))
            value = timeText(now());
        else
            value = timestampText(now());
        replaceTag(working, defaultTag(name), value);
    }
    // The box's own template type decides here, not the caller. With any other type only the
    // default tags are filled.
    if (m_boxReportTemplateType == ReportTemplateCustom)
        fillCustomTemplate(working);
    else if (m_boxReportTemplateType == ReportTemplateFromURL)
        fillURLTemplate(working);
    text = working;
}

void BoxReportObject::fillCustomTemplate(QString& text)
{
    QString output;
    if (!m_resultsMan) {
        // Without results there are no sources to repeat the text for, so the report is empty
        // rather than a bare template.
        text = output;
        return;
    }
    const QStringList inputs = m_resultsMan->inputs();
    for (const QString& source : m_resultsMan->sources()) {
        const QVariantMap byInput = m_resultsMan->dictOfResultsForSource(source);
        QString section;

        // Aligned when every connected input gave this source one list, all of one length.
        bool aligned = true;
        // -1 means that no list has been seen, so the first list sets the count and the others
        // must equal it. Lists of 3 and 3 are aligned, 3 and 2 are not; text or a missing delivery
        // also ends the alignment.
        qsizetype rows = -1;
        for (const BoxPtr& box : inConnections()) {
            const QVariant payload = payloadOf(byInput.value(box->title()));
            if (!isList(payload) || (rows >= 0 && payload.toList().size() != rows)) {
                aligned = false;
                break;
            }
            rows = payload.toList().size();
        }

        if (aligned) {
            // With only empty lists rows is 0, and with no connected box it stays -1. Either way
            // the loop doesn't run and the section stays empty.
            for (qsizetype i = 0; i < rows; ++i) {
                // Each row starts from the unfilled template, because filling a copy removes its
                // tags.
                QString row = text;
                bool textRow = false;
                qsizetype columns = 0;
                QList<QVariant> elements;
                for (const QString& name : inputs) {
                    const QVariant payload = payloadOf(byInput.value(name));
                    // Stays invalid when the input has no text and no list element at this index.
                    QVariant element;
                    if (isText(payload))
                        element = payload;
                    else if (isList(payload) && i < payload.toList().size())
                        element = payload.toList().at(i);
                    elements << element;
                    if (isText(element)) {
                        replaceTag(row, inputTag(name), element.toString());
                        textRow = true;
                    } else if (isList(element)) {
                        // An empty list clears the tag and a list of one text fills it, so both
                        // fit a single row. Longer lists are filled by the copies per cell below,
                        // made only when no element asks for a single row.
                        const QVariantList cells = element.toList();
                        if (cells.isEmpty())
                            replaceTag(row, inputTag(name), QStringLiteral(""));
                        else if (cells.size() == 1 && isText(cells.first()))
                            replaceTag(row, inputTag(name), cells.first().toString());
                        columns = cells.size();
                    } else {
                        // A number or a missing element also makes this a single row, with its tag
                        // left in place.
                        textRow = true;
                    }
                }
                if (textRow) {
                    section += row;
                    continue;
                }
                for (qsizetype j = 0; j < columns; ++j) {
                    // Inputs holding (a, b) and (1, 2) give two copies, a with 1 and b with 2.
                    // Each copy starts from text, not row, since row may already have lost tags
                    // above.
                    QString column = text;
                    for (qsizetype k = 0; k < inputs.size(); ++k) {
                        const QVariantList cells = elements.at(k).toList();
                        if (j < cells.size()) {
                            // A cell can itself be a list or a number, so it goes through textForm
                            // instead of being taken as text.
                            replaceTag(column, inputTag(inputs.at(k)), textForm(cells.at(j)));
                        } else {
                            // This input's list is shorter than the number of copies. Its tag
                            // stays, and the warning counts positions from 1.
                            LogMessageSender::sendLogMessageWithPriority(
                                cocoaFormat(
                                    QStringLiteral("Report Object (%@):Warning:Replacement "
                                                   "Index Out of Range!:Input \"%@\" element "
                                                   "%d, asked for %d of %d, no replacement "
                                                   "made."),
                                    {title(), inputs.at(k), qint64(i + 1), qint64(j + 1),
                                     qint64(cells.size())}),
                                LogPriority::Quiet);
                        }
                    }
                    section += column;
                }
            }
        } else {
            // The inputs can't be paired row by row, so the source gets one copy with each list
            // joined whole: with the delimiter ";" three elements go in as "a;b;c".
            QString copy = text;
            for (const QString& name : inputs) {
                const QVariant payload = payloadOf(byInput.value(name));
                if (isList(payload) && !payload.toList().isEmpty()) {
                    const QVariantList list = payload.toList();
                    LogMessageSender::sendLogMessageWithPriority(
                        cocoaFormat(QStringLiteral("Report Object (%@):Your Inputs have different "
                                                   "numbers of elements (%@ has %d), inserting "
                                                   "default delimited data in place of Custom "
                                                   "Snippet tags (probably not what you want)."),
                                    {title(), name, qint64(list.size())}),
                        LogPriority::Quiet);
                    replaceTag(copy, inputTag(name), textForm(payload));
                } else if (isText(payload)) {
                    replaceTag(copy, inputTag(name), payload.toString());
                }
            }
            section += copy;
        }
        // Each section carries its own source.
        replaceTag(section, inputTag(SourceName), URLText::stringWithoutPassword(source));
        output += section;
    }
    // The template may be overwritten only now, since every copy above was taken from it.
    text = output;
}

// Joins everything the input delivered without a separator: "ab" and "cd" give "abcd". Text goes
// in as it is, raw bytes are read as UTF-8 and lists become HTML tables. Other payloads are logged
// and left out.
QString BoxReportObject::textOfInput(const QString& input) const
{
    QString combined;
    if (!m_resultsMan)
        return combined;
    for (const QVariant& element : m_resultsMan->resultsFromInput(input)) {
        const std::shared_ptr<BoxDataObj> object = BoxDataObj::fromVariant(element);
        if (!object)
            continue;
        const QVariant payload = object->boxDataObject();
        if (isText(payload)) {
            combined += payload.toString();
        } else if (payload.metaType() == QMetaType::fromType<QByteArray>()) {
            const QByteArray bytes = payload.toByteArray();
            QStringDecoder decoder(QStringDecoder::Utf8);
            // Naming the type QString matters: decode returns a proxy that converts only when it
            // is turned into a string. With auto, hasError would be asked before any byte had been
            // read.
            const QString decoded = decoder.decode(bytes);
            // Bytes with an invalid sequence are left out whole, not inserted with replacement
            // characters.
            if (decoder.hasError()) {
                Console::log(
                    ReportClassName, QStringLiteral("doGenerateApacheTemplate"), Console::Error,
                    cocoaFormat(QStringLiteral("Unable to convert Raw Data into UTF8 String:%@"),
                                {object->description()}));
                Console::log(ReportClassName, QStringLiteral("doGenerateApacheTemplate"),
                             Console::Error,
                             cocoaFormat(QStringLiteral("Can Convert To:%@"),
                                         {ReportURLLoader::encodingsText(bytes)}));
            } else {
                combined += decoded;
            }
        } else if (isList(payload)) {
            TextProcessor processor;
            const QString table =
                processor.arrayToHTMLTableWithTableAttributes(payload.toList(), QString());
            if (table.isEmpty())
                Console::log(ReportClassName, QStringLiteral("doGenerateApacheTemplate"),
                             Console::Error,
                             QStringLiteral("boxDataObject is Array, but TP arrayToHTMLTable "
                                            "returned NIL!"));
            combined += table;
        } else {
            LogMessageSender::sendLogMessageWithPriority(
                cocoaFormat(QStringLiteral("Report Object (%@):Template:Unhandled data of type %@ "
                                           "from input \"%@\", nothing inserted."),
                            {title(),
                             payload.isValid() ? QString::fromLatin1(payload.metaType().name())
                                               : QStringLiteral("nil"),
                             input}),
                LogPriority::Quiet);
        }
    }
    return combined;
}

void BoxReportObject::fillURLTemplate(QString& text)
{
    // An input that delivered nothing still has its tag replaced, by an empty text. If two boxes
    // share a title, the first one fills all the matching tags.
    for (const BoxPtr& box : inConnections())
        replaceTag(text, inputTag(box->title()), textOfInput(box->title()));
}
