/*
 * Turns a document's boxes into archive bytes and back, and looks for loops in their connections.
 * Reading goes through openFile, readData and boxesFromData in that order, each giving its reason
 * for a refusal in the error text. Writing goes through dataOfBoxes, which passes its own output
 * to boxesFromData before handing it out. Both directions register the box classes first.
 */
#include "document/DocumentFile.h"

#include "engine/exports/BoxExportObject.h"
#include "engine/processors/BoxProcessorObject.h"
#include "engine/reports/BoxReportObject.h"
#include "engine/results/BoxResultObject.h"
#include "engine/sources/BoxSourceObject.h"
#include "toolkit/foundation/PreferenceKeys.h"
#include "toolkit/foundation/SizeLimits.h"
#include "toolkit/foundation/RegularFile.h"
#include "toolkit/foundation/UserDefaults.h"
#include "toolkit/foundation/archive/ArchiveClassRegistry.h"
#include "toolkit/foundation/archive/Archiver.h"
#include "toolkit/foundation/archive/Unarchiver.h"

#include <QHash>

#include <vector>

void DocumentFile::registerBoxClasses()
{
    // One save comes through here twice, once to encode and once for the read-back, so each
    // initialize has to bear being called again.
    BoxBaseObj::initialize();
    BoxSourceObject::initialize();
    BoxProcessorObject::initialize();
    BoxResultObject::initialize();
    BoxExportObject::initialize();
    BoxReportObject::initialize();
}

QByteArray DocumentFile::dataOfBoxes(const BoxList& boxes, QString* error)
{
    registerBoxClasses();
    QVariantList root;
    root.reserve(boxes.size());
    for (const BoxPtr& box : boxes)
        root.append(QVariant::fromValue(box));
    Archiver archiver;
    archiver.encodeRootObject(QVariant(root));
    if (archiver.failed()) {
        if (error)
            *error = QStringLiteral("a box could not be archived");
        return QByteArray();
    }
    // A file its own reader refuses would lose the whole document at the next open, so the
    // bytes are read back before anyone writes them.
    QByteArray data = archiver.archiverData();
    QString readError;
    // The decoded boxes are thrown away; only whether they decode matters.
    if (!boxesFromData(data, &readError)) {
        if (error)
            *error = QStringLiteral("the archive would not read back: ") + readError;
        return QByteArray();
    }
    // Never empty, because boxesFromData refuses empty data. A caller can therefore take an empty
    // result as failure even when the document has no boxes.
    return data;
}

qint64 DocumentFile::sizeLimit()
{
    // The leading :: is needed: without it the name would find this method, which takes no
    // arguments.
    return ::sizeLimit(UserDefaults::standardUserDefaults(), QUILPrefKeyDocumentSizeLimit,
                       QUILDefaultDocumentSizeLimit);
}

bool DocumentFile::openFile(QFile& file, const QString& path, QString* error)
{
    return RegularFile::open(file, path, sizeLimit(), error);
}

std::optional<QByteArray> DocumentFile::readData(QFile& file, QString* error)
{
    const QByteArray first = file.read(Unarchiver::MaxHeaderLength);
    // An empty file is let through, so that boxesFromData can refuse it with its own message.
    if (!first.isEmpty() && !Unarchiver::startsWithHeader(first, error))
        return std::nullopt;
    // The header bytes are already consumed from the file, so they are passed along to become the
    // start of the result.
    return RegularFile::readRest(file, sizeLimit(), first, error);
}

std::optional<BoxList> DocumentFile::boxesFromData(const QByteArray& data, QString* error)
{
    registerBoxClasses();
    auto refuse = [error](const QString& why) -> std::optional<BoxList> {
        if (error)
            *error = why;
        return std::nullopt;
    };
    if (data.isEmpty())
        return refuse(QStringLiteral("the file is empty"));
    Unarchiver reader(data);
    const QVariant root = reader.decodeObject();
    if (reader.failed())
        return refuse(reader.errorString());
    if (!reader.isAtEnd())
        return refuse(QStringLiteral("data after the box array"));
    // This has to come before the type check, which would refuse a nil root as "no array of
    // boxes".
    if (!root.isValid())
        return BoxList();
    if (root.typeId() != QMetaType::QVariantList)
        return refuse(QStringLiteral("the file holds no array of boxes"));
    BoxList boxes;
    for (const QVariant& element : root.toList()) {
        std::shared_ptr<BoxBaseObj> box =
            std::dynamic_pointer_cast<BoxBaseObj>(ArchiveClassRegistry::objectFromVariant(element));
        // One wrong element refuses the whole file; the boxes gathered so far are not returned.
        if (!box)
            return refuse(QStringLiteral("an element of the array is not a box"));
        boxes.append(box);
    }
    return boxes;
}

QString DocumentFile::boxOnCycle(const BoxList& boxes)
{
    // Depth-first colouring: a box met again while still on the path closes a cycle. The
    // path is a list of its own, so a long chain of boxes needs no stack frame per box.
    enum Mark { OnPath = 1, Done = 2 };
    struct Step
    {
        BoxPtr box;
        BoxList outs;
        qsizetype next = 0;
    };
    // A box without an entry reads as 0, which is neither mark and means it has not been met.
    QHash<const BoxBaseObj*, int> marks;
    std::vector<Step> path;
    for (const BoxPtr& root : boxes) {
        // A box already finished from an earlier root cannot lead to a new loop, so its
        // connections are walked only once.
        if (marks.value(root.get()) == Done)
            continue;
        marks.insert(root.get(), OnPath);
        path.push_back({root, root->outConnections()});
        while (!path.empty()) {
            Step& step = path.back();
            if (step.next == step.outs.size()) {
                marks.insert(step.box.get(), Done);
                path.pop_back();
                continue;
            }
            // The box is copied and the index advanced before the push_back below, which may move
            // the vector's storage and leave step dangling.
            const BoxPtr next = step.outs.at(step.next++);
            const int mark = marks.value(next.get());
            // For A to B to C and back to B, the path holds all three when C's connection is
            // followed, so B's title is returned. An untitled box gives an empty string that is
            // not null, since null means there is no loop.
            if (mark == OnPath)
                return next->title().isNull() ? QStringLiteral("") : next->title();
            // Two routes to one box are no loop: in A to B to D and A to C to D, D is done when C
            // reaches it.
            if (mark == Done)
                continue;
            marks.insert(next.get(), OnPath);
            path.push_back({next, next->outConnections()});
        }
    }
    return QString();
}
