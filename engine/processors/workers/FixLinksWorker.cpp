/*
 * Rewrites relative href and src values in HTML text so that they start with a base taken from
 * each data object's source URL. process picks the base, for the page's folder or its host, then
 * sends the payload, whether bytes, a string or a list of strings or rows, through fixLinksInText,
 * which runs fixAttributeLinks once for each attribute switched on in the box. Two kinds of
 * emptiness steer the flow: an empty base leaves the text as it was, and a null result means there
 * was no text, which is logged.
 */
#include "engine/processors/workers/FixLinksWorker.h"

#include "engine/processors/BoxProcessorObject.h"

#include <QStringList>

#include "engine/processors/ProcessorWorkerSupport.h"
#include "toolkit/arrays/ArrayMan.h"
#include "toolkit/foundation/PreferenceKeys.h"
#include "toolkit/foundation/UserDefaults.h"
#include "toolkit/network/URLMan.h"
#include "toolkit/scripting/ValueDescription.h"
#include "toolkit/logging/LogMessageSender.h"
#include "toolkit/foundation/CocoaFormat.h"
#include "toolkit/foundation/Console.h"

using namespace ProcessorWorkerSupport;

namespace {

// A link that names its own scheme ("https:", "mailto:", ...) or starts with "//" is
// complete already and must never get a base in front of it.
bool linkIsAbsolute(QStringView link)
{
    // This test comes first because a slash is no letter, so the scheme test below would call such
    // a link relative.
    if (link.startsWith(u"//"))
        return true;
    // A scheme starts with an ASCII letter, so a link such as "#top", "?q=1" or "/a" is settled
    // here as relative.
    if (link.isEmpty() || !QChar::isLetter(link.at(0).unicode()) || link.at(0).unicode() > 127)
        return false;
    // The view runs on to the end of the whole text, not of the attribute, so the scan has to stop
    // at the first character that no scheme can hold. In mailto:x the colon is reached after six
    // letters and the link is absolute; in a/b:c the slash ends the scan first and the link is
    // relative.
    for (qsizetype at = 1; at < link.size(); ++at) {
        const char16_t c = link.at(at).unicode();
        if (c == u':')
            return true;
        const bool schemeChar =
            (c < 128 && QChar::isLetterOrNumber(c)) || c == u'+' || c == u'-' || c == u'.';
        if (!schemeChar)
            return false;
    }
    return false;
}

// The base with exactly one final "/".
QString joiningBase(QString base)
{
    while (base.endsWith(u'/'))
        base.chop(1);
    return base + u'/';
}

// Scheme, "//" and host of a base: where a root-relative link starts.
QString hostOfBase(const QString& base)
{
    const QStringList parts = base.split(u'/');
    if (parts.size() < 3)
        return base;
    return parts.at(0) + QStringLiteral("//") + parts.at(2);
}

// Puts the base in front of every relative value of one attribute. Quoted values are
// rewritten unless absolute; unquoted ones only when they begin with "/". A root-relative
// link starts at the base's host, not at its folder. Exactly one "/" joins base and link,
// so no "//" appears inside the path.
QString fixAttributeLinks(const QString& text, const QString& name, const QString& base,
                          const QString& page)
{
    const QString pattern = name + u'=';
    const QString joinBase = joiningBase(base);
    const QString joinHost = joiningBase(hostOfBase(base));
    // "#top" and "?q=1" name places of the page itself: they stay on its own URL, which
    // keeps its query before a fragment.
    const QString pageWithoutFragment = page.section(u'#', 0, 0);
    const QString pageWithoutQuery = pageWithoutFragment.section(u'?', 0, 0);

    QString out;
    // Everything before this position is already in the output; the text after it is copied in one
    // go at the next rewritten link or at the end.
    qsizetype copiedUpTo = 0;
    qsizetype at = text.indexOf(pattern, 0, Qt::CaseInsensitive);
    while (at >= 0) {
        qsizetype value = at + pattern.size();
        const bool quoted =
            value < text.size() && (text.at(value) == u'"' || text.at(value) == u'\'');
        if (quoted)
            ++value;
        const QStringView link = QStringView(text).mid(value);
        const bool relative =
            quoted ? !linkIsAbsolute(link) : (link.startsWith(u'/') && !linkIsAbsolute(link));
        if (relative) {
            // The stretch copied includes the attribute name, the equals sign and any opening
            // quote, so the base lands directly before the link.
            out += QStringView(text).mid(copiedUpTo, value - copiedUpTo);
            const bool rooted = link.startsWith(u'/');
            if (!page.isEmpty() && link.startsWith(u'#'))
                out += pageWithoutFragment;
            else if (!page.isEmpty() && link.startsWith(u'?'))
                out += pageWithoutQuery;
            else
                out += rooted ? joinHost : joinBase;
            if (rooted)
                ++value;
            copiedUpTo = value;
        }
        // The search resumes in the source text, behind the start of the value just handled, so
        // this pass does not search the bases it inserts.
        at = text.indexOf(pattern, value, Qt::CaseInsensitive);
    }
    out += QStringView(text).mid(copiedUpTo);
    return out;
}

} // namespace

QString FixLinksWorker::fixLinksInText(const BoxProcessorObject& box, const QString& text,
                                       const QString& baseURL, const QString& pageURL)
{
    if (text.isEmpty())
        return QString();
    // No base could be worked out, so the links stay relative and the text is kept.
    if (baseURL.isEmpty())
        return text;
    QString fixed = text;
    if (box.fixLinksAHREF())
        fixed = fixAttributeLinks(fixed, QStringLiteral("href"), baseURL, pageURL);
    // The second pass works on the result of the first, so both settings can be on together.
    if (box.fixLinksIMGSRC())
        fixed = fixAttributeLinks(fixed, QStringLiteral("src"), baseURL, pageURL);
    return fixed;
}

namespace {

// The folder of the page: scheme, "//", host, then the path without its last part, with a
// final "/". An empty string (after the log line) when the URL has too few parts.
QString baseRelativeToPage(BoxProcessorObject& box, const QString& url)
{
    QStringList parts = url.split(u'/');
    if (parts.size() < 3) {
        LogMessageSender::sendLogMessageWithPriority(
            cocoaFormat(
                QStringLiteral("Processor Object (%@):Fix Links:Relative To Page:ERROR:unable to "
                               "use source URL:%@ (%@)"),
                {box.title(), url, QVariant(parts)}),
            LogPriority::Error);
        // The flag marks the failure, yet the texts still pass on, since an empty base changes
        // nothing in them.
        box.setHasError(true);
        return QString();
    }
    if (parts.size() > 3)
        parts.removeLast();
    const QString path = parts.mid(3).join(u'/');
    // A page at the top of the host has no folder: the base is the host's root.
    if (path.isEmpty())
        return cocoaFormat(QStringLiteral("%@//%@/"), {parts.at(0), parts.at(2)});
    return cocoaFormat(QStringLiteral("%@//%@/%@/"), {parts.at(0), parts.at(2), path});
}

// Scheme, "//" and host, without a final slash; consecutive slashes count as one.
QString baseRelativeToHost(const QString& url)
{
    const QStringList components = url.split(u'/', Qt::SkipEmptyParts);
    if (!URLMan::validateURL(url) || components.size() < 2) {
        Console::log("BoxProcessorObject",
                     "doSubprocessFixLinksUsingDataObjs:FixLinsRelativeToHost", Console::Error,
                     cocoaFormat(QStringLiteral("invalid url:%@"), {url}));
        return QString();
    }
    return cocoaFormat(QStringLiteral("%@//%@"), {components.at(0), components.at(1)});
}

} // namespace

QVariantList FixLinksWorker::process(BoxProcessorObject& box, const QVariantList& input) const
{
    if (input.isEmpty()) {
        LogMessageSender::sendLogMessageWithPriority(
            cocoaFormat(
                QStringLiteral("Processor Object:Fix Links Subprocessor:WARNING:There were no "
                               "values in the valueArray to process"),
                {}),
            LogPriority::Quiet);
        return input;
    }

    QVariantList output;
    for (const QVariant& element : input) {
        const std::shared_ptr<BoxDataObj> d = dataObjectOrReport(
            element, "doSubprocessFixLinksUsingDataObjs",
            QStringLiteral("Can only process BoxDataObjs in valueArray, not: %@"));
        // An element that is no data object gives no output item.
        if (!d)
            continue;
        const std::shared_ptr<BoxDataObj> n = newResultFor(*d);
        const QString url = d->boxSourceURL();
        // Stays empty for an unknown method, and the texts then pass through with their links
        // untouched.
        QString base;
        if (box.fixLinksMethod() == FixLinksRelativeToPage)
            base = baseRelativeToPage(box, url);
        else if (box.fixLinksMethod() == FixLinksRelativeToHost)
            base = baseRelativeToHost(url);
        else
            Console::log(
                "BoxProcessorObject", "doSubprocessFixLinksUsingDataObjs", Console::Error,
                cocoaFormat(QStringLiteral("UNKNOWN fixLinksMethod:%d"), {box.fixLinksMethod()}));

        // Empty texts are logged and left out, so a list can come back shorter: "" and "a" yield
        // one item, and "a" moves from index 1 to 0. The format receives the source URL as its one
        // argument.
        auto fixList = [&](const QVariantList& texts, const QString& missedFormat) {
            QVariantList fixedTexts;
            for (const QVariant& item : texts) {
                const QString fixed = fixLinksInText(box, item.toString(), base, url);
                if (fixed.isNull())
                    Console::log("BoxProcessorObject", "doSubprocessFixLinksUsingDataObjs",
                                 Console::Error, cocoaFormat(missedFormat, {url}));
                else
                    fixedTexts.append(fixed);
            }
            return fixedTexts;
        };

        const QVariant payload = d->boxDataObject();
        if (isRawBytes(payload)) {
            // Bytes are decoded with the encoding from the user defaults and handed on as text,
            // not as bytes. A failed decode is turned into a null string, so it takes the same
            // logging path as empty text.
            bool ok = false;
            const auto encoding = static_cast<unsigned long>(
                UserDefaults::standardUserDefaults().integerForKey(WKLDefaultStringEncoding));
            const QString text = decodeBytes(payload.toByteArray(), encoding, &ok);
            const QString fixed = ok ? fixLinksInText(box, text, base, url) : QString();
            if (fixed.isNull())
                Console::log(
                    "BoxProcessorObject", "doSubprocessFixLinksUsingDataObjs", Console::Error,
                    cocoaFormat(QStringLiteral("doSubprocessHandleFixLinksInString returned NIL "
                                               "from rawDataString in bdobj:%@"),
                                {url}));
            else
                n->setBoxDataObject(fixed);
        } else if (isString(payload)) {
            const QString fixed = fixLinksInText(box, payload.toString(), base, url);
            if (fixed.isNull())
                Console::log(
                    "BoxProcessorObject", "doSubprocessFixLinksUsingDataObjs", Console::Error,
                    cocoaFormat(QStringLiteral("doSubprocessHandleFixLinksInString returned NIL "
                                               "from string type data in bdobj:%@"),
                                {url}));
            else
                n->setBoxDataObject(fixed);
        } else if (isArray(payload)) {
            const ArrayMan shape(payload);
            QVariantList results;
            // The shapes are tried in turn, a flat list of strings first, then rows. The two
            // remaining branches just log, so results stays empty and the object gets an empty
            // list.
            if (shape.arrayContainsOnlyStrings()) {
                results = fixList(shape.amArray(),
                                  QStringLiteral("doSubprocessHandleFixLinksInString returned "
                                                 "NIL for 1D array in bdobj:%@"));
            } else if (shape.arrayIs2D()) {
                // Each row is wrapped in a QVariant of its own so that it is added as one nested
                // list; appending a bare QVariantList would add its items one by one.
                for (const QVariant& row : shape.amArray())
                    results.append(QVariant(fixList(
                        row.toList(),
                        QStringLiteral("doSubprocessHandleFixLinksInString returned NIL for 2D "
                                       "array in bdobj:%@"))));
            } else if (shape.arrayContainsOnlyObjectsOfSameTypeAs(BoxDataObj::toVariant(d))) {
                Console::log("BoxProcessorObject", "doSubprocessFixLinksUsingDataObjs",
                             Console::Debug,
                             cocoaFormat(QStringLiteral("Array of BoxDataObjs in BoxDataObj in "
                                                        "valueArray (how'd this get here?)"),
                                         {}));
            } else {
                Console::log("BoxProcessorObject", "doSubprocessFixLinksUsingDataObjs",
                             Console::Error,
                             cocoaFormat(QStringLiteral("Unknown type of array:%@"), {payload}));
            }
            n->setBoxDataObject(QVariant(results));
        }
        output.append(BoxDataObj::toVariant(n));
    }
    return output;
}
