// The dictionary feed of TagMan: items made of one element per dictionary key.
#include "toolkit/markup/TagMan.h"

#include "toolkit/arrays/ArrayMan.h"
#include "toolkit/data/BoxDataObj.h"
#include "toolkit/foundation/CocoaFormat.h"
#include "toolkit/foundation/Console.h"
#include "toolkit/foundation/PreferenceKeys.h"
#include "toolkit/foundation/URLText.h"
#include "toolkit/foundation/UserDefaults.h"
#include "toolkit/logging/LogMessageSender.h"
#include "toolkit/scripting/NSObjectClassTests.h"

#include <optional>

namespace {

// Name of a value's type for log messages. A data object is asked for its own class name first,
// since the variant's type name would only describe the wrapper. An invalid variant has no type
// name to give and reads "(null)".
QString classOf(const QVariant& value)
{
    if (const auto object = BoxDataObj::fromVariant(value))
        return object->className();
    if (!value.isValid())
        return QStringLiteral("(null)");
    return QString::fromLatin1(value.typeName());
}

// The element lines of one item. RSS 2.0 wants a title or a description in every item: an
// item whose keys give neither gets a description made of its other elements' texts.
class FeedItem
{
public:
    void add(const QString& key, const QString& text)
    {
        const QString name = TagMan::feedElementName(key);
        const bool link = name == QLatin1String("link");
        const QString value = link ? URLText::stringWithoutPassword(text) : text;
        m_lines += line(name, value);
        if (name == QLatin1String("title") || name == QLatin1String("description"))
            m_titled = true;
        else if (!link)
            m_texts << value;
    }
    QString lines() const
    {
        return m_titled ? m_lines
                        : m_lines + line(QStringLiteral("description"), m_texts.join(u'\n'));
    }

private:
    // The value is encoded here and nowhere earlier, so callers must pass raw text; encoding it
    // before would turn "&" into a doubled entity. The name goes in as given and must already be a
    // valid element name.
    static QString line(const QString& name, const QString& value)
    {
        return cocoaFormat(QStringLiteral("\t\t\t<%@>%@</%@>\n"),
                           {name, TagMan::feedText(value), name});
    }

    // Finished markup, already encoded, in the order the elements were added.
    QString m_lines;
    // Raw texts, not yet encoded, because lines() sends their join through line() once more.
    QStringList m_texts;
    bool m_titled = false;
};

// A list as one text: strings as they are, data objects by their text, nested lists joined.
QString joinedText(const QVariantList& list, const QString& delimiter)
{
    // Nesting leaves no trace in the result, as inner lists use the same delimiter: "a" followed
    // by the list "b", "c" gives "a, b, c" with ", ". An element that has no string form still
    // takes its place as an empty text.
    QStringList parts;
    parts.reserve(list.size());
    for (const QVariant& element : list) {
        if (const auto object = BoxDataObj::fromVariant(element))
            parts << object->stringValue();
        else if (isArray(element))
            parts << joinedText(element.toList(), delimiter);
        else
            parts << element.toString();
    }
    return parts.join(delimiter);
}

// What one pass over the dictionary learned, used to choose between one item per list entry,
// flattened rows and a single item. The defaults describe a dictionary without any list payload,
// so flattening counts as allowed until a payload rules it out.
struct Survey
{
    bool sawDataObject = false;
    bool countsEqual = true;
    bool mayFlatten = true;
    // Size of the last list payload seen, counting rows when it is 2-D; unset when no value held
    // one.
    std::optional<qsizetype> itemCount;
    // Total of the inner elements of the last 2-D payload; unset when there was none.
    std::optional<qsizetype> flattenedCount;
};

// Reads the dictionary without changing it. A value of the wrong shape is passed over and adds
// nothing to the counts, so one bad key does not stop the others from producing items.
Survey surveyValues(const QVariantMap& dictionary)
{
    Survey survey;
    for (const QVariant& value : dictionary) {
        if (isArray(value)) {
            const QVariantList list = value.toList();
            // No message here: itemText() reports such a list when items are built from it.
            if (list.size() != 1)
                continue;
            const auto object = BoxDataObj::fromVariant(list.first());
            if (!object) {
                Console::log(
                    "TagMan", "rssFromDictionary", Console::Error,
                    cocoaFormat(QStringLiteral("thisBDObj is NOT Box Data Obj (instead: %@)"),
                                {classOf(list.first())}));
                continue;
            }
            const QVariant payload = object->boxDataObject();
            if (!isArray(payload)) {
                LogMessageSender::sendLogMessageWithPriority(
                    cocoaFormat(QStringLiteral("Error making RDF output, data element not array, "
                                               "instead found:%@"),
                                {classOf(payload)}),
                    LogPriority::Error);
                continue;
            }
            const QVariantList items = payload.toList();
            const ArrayMan shape(items);
            // One list of plain strings is enough to rule out flattening for the whole dictionary,
            // as its entries already stand for one item each and have no rows to spread out.
            if (shape.arrayContainsOnlyStrings())
                survey.mayFlatten = false;
            if (shape.arrayIs2D()) {
                // Totals are compared, not row counts: 2 rows of 3 and 3 rows of 2 both come to 6
                // and may still be flattened together, although the row count check below logs
                // them as unequal.
                const qsizetype total = ArrayMan::countSubElements(items);
                if (survey.flattenedCount && *survey.flattenedCount != total)
                    survey.mayFlatten = false;
                survey.flattenedCount = total;
            }
            // Each size is compared with the one before it, so sizes 3, 2, 3 are logged twice.
            // Once cleared, countsEqual is not set again in this pass.
            if (survey.itemCount && *survey.itemCount != items.size()) {
                LogMessageSender::sendLogMessageWithPriority(
                    cocoaFormat(QStringLiteral("Error making RDF output, input arrays not all same "
                                               "count (this: %d, last: %d)"),
                                {qlonglong(items.size()), qlonglong(*survey.itemCount)}),
                    LogPriority::Error);
                survey.countsEqual = false;
            }
            survey.itemCount = items.size();
        } else if (BoxDataObj::fromVariant(value)) {
            // A data object standing directly as a value, not inside a list, is what permits the
            // single-item form if no items can be made by index.
            survey.sawDataObject = true;
        } else if (!isString(value)) {
            LogMessageSender::sendLogMessageWithPriority(
                cocoaFormat(
                    QStringLiteral("Error making RDF output, Result Object not array, instead "
                                   "found:%@"),
                    {classOf(value)}),
                LogPriority::Error);
        }
    }
    return survey;
}

// Every 2-D payload becomes one list of all its strings, row after row.
QVariantMap flattenedCopy(const QVariantMap& dictionary)
{
    // The copy detaches from the caller's map on the first non-const access, so the dictionary
    // passed in keeps its rows. Only values are replaced, never keys, which keeps the iterator
    // valid.
    QVariantMap copy = dictionary;
    for (auto it = copy.begin(); it != copy.end(); ++it) {
        const QVariant value = it.value();
        if (!isArray(value)) {
            LogMessageSender::sendLogMessageWithPriority(
                cocoaFormat(
                    QStringLiteral("During RSS Generation, found an item in an outer array that "
                                   "was not an array, instead it was of type %@"),
                    {classOf(value)}),
                LogPriority::Verbose);
            // Values that cannot be flattened stay in the copy as they were; a plain string, for
            // one, is still needed by every item.
            continue;
        }
        const QVariantList list = value.toList();
        if (list.size() != 1) {
            LogMessageSender::sendLogMessageWithPriority(
                cocoaFormat(
                    QStringLiteral("During RSS Generation, found an item in an outer array that "
                                   "had more than one item, instead it had %d"),
                    {qlonglong(list.size())}),
                LogPriority::Verbose);
            continue;
        }
        const auto object = BoxDataObj::fromVariant(list.first());
        if (!object) {
            LogMessageSender::sendLogMessageWithPriority(
                cocoaFormat(
                    QStringLiteral("During RSS Generation, found an outer object that was not "
                                   "an Quillmere Data Object, instead it was of type %@"),
                    {classOf(list.first())}),
                LogPriority::Verbose);
            continue;
        }
        const QVariant payload = object->boxDataObject();
        if (!isArray(payload)) {
            LogMessageSender::sendLogMessageWithPriority(
                cocoaFormat(
                    QStringLiteral("During RSS Generation, found an inner object that was not "
                                   "an array, instead it was of type %@"),
                    {classOf(payload)}),
                LogPriority::Verbose);
            continue;
        }
        // The flat list is wrapped again as a one-element list holding a data object, the shape
        // itemText() expects, so it reads flattened and untouched payloads the same way.
        const auto flat = BoxDataObj::initWithDataOfTypeFromSourceURL(
            ArrayMan::joinSubElements(payload.toList()), BoxDataObj::KindProcessor, QString());
        it.value() = QVariantList{BoxDataObj::toVariant(flat)};
    }
    return copy;
}

// The text of one key's payload inside item number index; none when it gives no element.
std::optional<QString> itemText(const QString& key, const QVariant& value, qsizetype index)
{
    // Without a list there is no index to apply. A data object standing directly as a value gives
    // no element here.
    if (!isArray(value)) {
        // Plain strings (the source address) belong to every item.
        return isString(value) ? std::optional(value.toString()) : std::nullopt;
    }
    const QVariantList list = value.toList();
    if (list.size() != 1) {
        LogMessageSender::sendLogMessageWithPriority(
            cocoaFormat(QStringLiteral("Error making RDF output, More than one source:%d"),
                        {qlonglong(list.size())}),
            LogPriority::Error);
        return std::nullopt;
    }
    // Stays invalid when the list's only element is no data object, so the list test below also
    // catches that case and ends the lookup.
    QVariant payload;
    if (const auto object = BoxDataObj::fromVariant(list.first()))
        payload = object->boxDataObject();
    else if (!isArray(list.first()))
        Console::log(
            "TagMan", "rssFromDictionary", Console::Error,
            cocoaFormat(QStringLiteral("aBDObj is not Box Data Obj:%@"), {classOf(list.first())}));
    if (!isArray(payload)) {
        LogMessageSender::sendLogMessageWithPriority(
            cocoaFormat(
                QStringLiteral("Error making RDF output, An Item's element was not an array, "
                               "instead:%@"),
                {classOf(payload)}),
            LogPriority::Error);
        return std::nullopt;
    }
    const QVariantList items = payload.toList();
    // Must come before at(), which requires an index inside the list: index 2 of 2 entries is
    // already out of range.
    if (items.size() <= index) {
        LogMessageSender::sendLogMessageWithPriority(
            cocoaFormat(
                QStringLiteral("Error making RDF output, Array Range error in items:asked for %d "
                               "of %d"),
                {qlonglong(index), qlonglong(items.size())}),
            LogPriority::Error);
        return std::nullopt;
    }
    const QVariant element = items.at(index);
    if (isString(element))
        return element.toString();
    if (!isArray(element)) {
        Console::log("TagMan", "rssFromDictionary", Console::Error,
                     cocoaFormat(QStringLiteral("Unknown class of object at index %d:%@"),
                                 {qlonglong(index), classOf(element)}));
        return std::nullopt;
    }
    // A row of a 2-D payload that was not flattened. A single string in it counts as the entry
    // itself: beside a 1-D list of two titles, the rows ("a") and ("b") give "b" at index 1. A row
    // that is empty or holds several entries gives no element, and the item goes on without that
    // key.
    const QVariantList inner = element.toList();
    if (inner.size() != 1) {
        Console::log("TagMan", "rssFromDictionary", Console::Debug,
                     cocoaFormat(QStringLiteral("multiple items (%d) in anObj for %@"),
                                 {qlonglong(inner.size()), key}));
        return std::nullopt;
    }
    if (isString(inner.first()))
        return inner.first().toString();
    if (isArray(inner.first())) {
        Console::log(
            "TagMan", "rssFromDictionary", Console::Debug,
            cocoaFormat(QStringLiteral("ARRAY is single element of array from %@ with %d items"),
                        {key, qlonglong(inner.first().toList().size())}));
        Console::log("TagMan", "rssFromDictionary", Console::Debug,
                     cocoaFormat(QStringLiteral("ARRAY:%@"),
                                 {joinedText(inner.first().toList(), QStringLiteral(", "))}));
        return std::nullopt;
    }
    Console::log(
        "TagMan", "rssFromDictionary", Console::Error,
        cocoaFormat(QStringLiteral("Unknown content in single element of array from %@:class %@"),
                    {key, classOf(inner.first())}));
    return std::nullopt;
}

// Puts the whole dictionary into one item, each list joined into one text with the delimiter from
// the user's preferences. A value may be a data object, whose payload is then used, or a bare list
// or string; anything else is logged and left out.
QString singleItem(const QVariantMap& dictionary)
{
    const QString delimiter =
        UserDefaults::standardUserDefaults().stringForKey(QUILPrefKeyDefaultDelimiter);
    FeedItem item;
    for (auto it = dictionary.constBegin(); it != dictionary.constEnd(); ++it) {
        QVariant content = it.value();
        if (const auto object = BoxDataObj::fromVariant(content))
            content = object->boxDataObject();
        if (isArray(content))
            item.add(it.key(), joinedText(content.toList(), delimiter));
        else if (isString(content))
            item.add(it.key(), content.toString());
        else
            Console::log(
                "TagMan", "rssFromDictionary:withChannelInfo", Console::Debug,
                cocoaFormat(QStringLiteral("curDataObj UNKNOWN class:%@"), {classOf(content)}));
    }
    return QStringLiteral("\t\t<item>\n") + item.lines() + QStringLiteral("\t\t</item>\n");
}

} // namespace

QString TagMan::rssFromDictionaryWithChannelInfo(const QVariantMap& dictionary,
                                                 const std::optional<QVariantMap>& channelInfo)
{
    QString feed;
    // Header and closing hang on the same condition and must stay paired. Both are written even
    // when no item could be made, so the channel is still complete.
    if (channelInfo)
        feed += rssChannelHeader(*channelInfo, false);

    Survey survey = surveyValues(dictionary);
    QVariantMap inUse = dictionary;
    // When flattening is ruled out, the survey's row counts stand and the values are used as they
    // came.
    if (survey.mayFlatten) {
        inUse = flattenedCopy(dictionary);
        // Row counts no longer matter once the rows are spread out, and the totals were already
        // found equal. With no 2-D payload the item count becomes unset, which leads past the
        // indexed loop below.
        survey.countsEqual = true;
        survey.itemCount = survey.flattenedCount;
    } else {
        LogMessageSender::sendLogMessageWithPriority(
            cocoaFormat(
                QStringLiteral("During RSS Generation, found all arrays were 2D, but not same "
                               "subcount."),
                {}),
            LogPriority::Verbose);
    }

    // A count of zero also enters here and writes no items, without an error.
    if (survey.countsEqual && survey.itemCount) {
        for (qsizetype index = 0; index < *survey.itemCount; ++index) {
            FeedItem item;
            // The map is sorted by key, so elements come in key order in every item. A key without
            // text for this index is skipped, yet the item itself is still written.
            for (auto it = inUse.constBegin(); it != inUse.constEnd(); ++it)
                if (const auto text = itemText(it.key(), it.value(), index))
                    item.add(it.key(), *text);
            feed += QLatin1String("\t\t<item>\n") + item.lines() + QLatin1String("\t\t</item>\n\n");
        }
    } else if (survey.sawDataObject) {
        // Works from the dictionary as passed in, not the flattened copy, since rows are joined
        // into text here anyway.
        feed += singleItem(dictionary);
    } else {
        LogMessageSender::sendLogMessageWithPriority(
            cocoaFormat(
                QStringLiteral("Error making RDF output, Inputs were not all the same count."), {}),
            LogPriority::Error);
    }

    if (channelInfo)
        feed += rssChannelClosing();
    return feed;
}
