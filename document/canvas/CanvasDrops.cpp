/*
 * Turns what is dropped on the canvas into source boxes of the document. The flavours are tried in
 * a fixed order: local files and folders, the first URL, then the plain string or the RTF text. A
 * later step runs only while no earlier one has added a box, so one drop is not taken twice in
 * different forms. All steps fill the same DroppedBoxes, which hands the settings to the document.
 */
#include "document/canvas/CanvasDrops.h"

#include <QFileInfo>
#include <QMimeData>
#include <QUrl>

#include <algorithm>

#include "document/MyDocument.h"
#include "document/canvas/CanvasConsole.h"
#include "engine/BoxTypeKeys.h"
#include "engine/sources/FileURLStrings.h"
#include "engine/sources/RtfReader.h"
#include "engine/sources/SourceTypeKeys.h"
#include "toolkit/foundation/StringTable.h"
#include "toolkit/logging/LogMessageSender.h"
#include "toolkit/network/URLMan.h"
#include "toolkit/scripting/RectStrings.h"

namespace {

// The RTF flavours: the standard MIME name and the older one some programs still offer.
const QStringList kRtfTypes{QStringLiteral("text/rtf"), QStringLiteral("application/rtf")};

// One drop's settings: the "rect" given at once, then the keys of each item in turn, kept
// for the items after it.
class DroppedBoxes
{
public:
    // The point becomes the rect's origin and the size both its sides: (10, 20) with 50 gives a 50
    // by 50 square at (10, 20). Every item of the drop passes on this same rect.
    DroppedBoxes(MyDocument* document, QPointF at, double size) : m_document(document)
    {
        m_settings.insert(QStringLiteral("rect"),
                          RectStrings::NSStringFromRect(QRectF(at, QSizeF(size, size))));
    }

    // False without a document.
    bool addSource(const QString& title, const QString& subtype, const QString& key,
                   const QVariant& content)
    {
        if (!m_document)
            return false;
        // Title, type and subtype are replaced for each item, but a content key of another kind
        // stays. A folder followed by a file thus passes both "dirlistPathStr" and "urlArray",
        // with the subtype of the file.
        m_settings.insert(QStringLiteral("title"), title);
        m_settings.insert(QStringLiteral("type"), WCKObjTypeKeySource);
        m_settings.insert(QStringLiteral("subtype"), subtype);
        m_settings.insert(key, content);
        m_document->doAddBoxFromSettings(m_settings);
        // True says that the document was asked to add the box; the call's outcome is not
        // examined.
        return true;
    }

    bool addText(const QString& text)
    {
        return addSource(StringTable::localizedString(QStringLiteral("DroppedText")),
                         QUILSourceObjTypeKeyStaticText, QStringLiteral("sourceStaticText"), text);
    }

private:
    // Not owned, and null when the canvas has no document.
    MyDocument* m_document;
    QVariantMap m_settings;
};

// Returns true as soon as one entry led to a box, even if others were skipped. The caller then
// leaves the URL and the text of the same drop alone.
bool dropFiles(DroppedBoxes& boxes, const QStringList& fileNames, bool haveDocument)
{
    bool handled = false;
    for (const QString& path : fileNames) {
        const QFileInfo item(path);
        // Has to come before the other tests, since isDir and isFile follow a link and would
        // answer for its target.
        if (item.isSymLink())
            continue;
        if (item.isDir()) {
            if (!haveDocument) {
                canvasConsole("performDragOperation", Console::Error,
                              QStringLiteral("myDocument handle is nil, couldn't create "
                                             "new directory source object"));
                continue;
            }
            // With |= the right side runs even when handled is already true; a short-circuiting ||
            // would stop adding boxes after the first.
            handled |= boxes.addSource(item.fileName(), WCKSourceObjTypeKeyDirectory,
                                       QStringLiteral("dirlistPathStr"), path);
        } else if (item.isFile()) {
            if (item.suffix() == QLatin1String("webloc"))
                continue;
            if (!haveDocument) {
                canvasConsole("performDragOperation", Console::Debug,
                              QStringLiteral("WARNING:myDocument handle is nil!"));
                continue;
            }
            // The path is the URI list's entry decoded (blanks, "#", "?" and "%" as they are).
            handled |= boxes.addSource(item.fileName(), WCKSourceObjTypeKeyURLList,
                                       QStringLiteral("urlArray"),
                                       QVariantList{FileURLStrings::fileURLStringWithPath(path)});
        } else {
            // Reached by a path that no longer exists and by things such as sockets or devices.
            canvasConsole("performDragOp", Console::Error,
                          QStringLiteral("UNKNOWN fileWrapperType:") + path);
        }
    }
    return handled;
}

// A string that passed the URL test.
bool dropString(DroppedBoxes& boxes, const QString& string)
{
    // Strict mode rejects a malformed string instead of repairing it. A URL with a host becomes a
    // URL list titled with that host; a valid one without a host, such as a "mailto:" one, is only
    // logged. A string that does not parse becomes a text box, and the empty string, also invalid
    // as a QUrl, falls through to the last message.
    const QUrl url(string, QUrl::StrictMode);
    if (url.isValid() && !url.host().isEmpty())
        return boxes.addSource(url.host(), WCKSourceObjTypeKeyURLList, QStringLiteral("urlArray"),
                               QVariantList{string});
    if (url.isValid())
        canvasConsole("performDragOperation", Console::Error,
                      QStringLiteral("NSURL returned NIL for host from ") + string);
    else if (!string.isEmpty())
        return boxes.addText(string);
    else
        canvasConsole("performDragOperation", Console::Error,
                      QStringLiteral("URLFromString returned NIL for ZERO LENGTH incomingString"));
    return false;
}

bool dropRtf(DroppedBoxes& boxes, const QMimeData& data)
{
    // The order of kRtfTypes decides: when both flavours are offered, "text/rtf" is read.
    const auto rtf = std::find_if(kRtfTypes.begin(), kRtfTypes.end(),
                                  [&data](const QString& type) { return data.hasFormat(type); });
    if (rtf == kRtfTypes.end())
        return false;
    // Latin 1 for "\'hh" escapes when the text names no code page.
    const QString plain = RtfReader::plainTextFromRtf(data.data(*rtf), 5);
    // RTF that holds no text, only formatting for instance, counts as not handled.
    return !plain.isEmpty() && boxes.addText(plain);
}

} // namespace

QStringList CanvasDrops::handledTypes()
{
    return QStringList{QStringLiteral("text/plain")} + kRtfTypes
        + QStringList{QStringLiteral("text/uri-list")};
}

// Tells only that a flavour is present. A drag of nothing but symbolic links passes here and can
// still be turned down by performDragOperation.
bool CanvasDrops::offersHandledType(const QMimeData* data)
{
    const QStringList types = handledTypes();
    return data && std::any_of(types.begin(), types.end(), [data](const QString& type) {
               return data->hasFormat(type);
           });
}

bool CanvasDrops::performDragOperation(const QMimeData* data, QPointF modelPoint,
                                       MyDocument* document, double boxSize)
{
    if (!data)
        return false;
    // The flavours, read once: on Linux a URI list carries both the file names (its local
    // files) and the URL (its first entry).
    const QList<QUrl> urls = data->hasUrls() ? data->urls() : QList<QUrl>();
    QStringList fileNames;
    for (const QUrl& url : urls) {
        // Remote URLs are left out of the file names but stay in `urls` for the step after the
        // files.
        if (url.isLocalFile())
            fileNames.append(url.toLocalFile());
    }
    // Only a real plain-text flavour: QMimeData would offer the URI list as text as well.
    const QString plainType = QStringLiteral("text/plain");
    const bool hasString = data->hasFormat(plainType);
    const QString string = hasString ? QString::fromUtf8(data->data(plainType)) : QString();

    DroppedBoxes boxes(document, modelPoint, boxSize);
    bool handled = dropFiles(boxes, fileNames, document != nullptr);
    // Only the first entry is used, so several remote URLs give one box. A local file normally has
    // no host, which keeps a path that dropFiles passed over from returning here as a URL.
    if (!handled && !urls.isEmpty()) {
        const QUrl url = urls.first();
        if (QFileInfo(url.path()).suffix() != QLatin1String("webloc") && !url.host().isEmpty())
            handled =
                boxes.addSource(url.host(), WCKSourceObjTypeKeyURLList, QStringLiteral("urlArray"),
                                QVariantList{url.toString(QUrl::FullyEncoded)});
    }
    if (!handled && !hasString)
        LogMessageSender::sharedLogMessageSender()->sendLogMessageWithPriority(
            QStringLiteral("There was no dropped string to work with."), LogPriority::Info);
    else if (!handled)
        handled = URLMan::validURL(string) ? dropString(boxes, string) : dropRtf(boxes, *data);
    if (!handled)
        canvasConsole("performDragOperation", Console::Warning,
                      QStringLiteral("Pasteboard Data was NOT handled! (returning NO)"));
    return handled;
}
