// Writes an input of run-chains.sh into a folder, made with the sample document's makers:
//   chains.quill  boxes/4 chains Static Text → Find/Replace → Strip → Results
//   line.quill    one Static Text → `boxes` Find/Replace processors in a row → Results
// quill_make_chain_documents <folder> <boxes> chains|line
#include "examples/generator/SampleDocument.h"

#include "document/DocumentFile.h"
#include "engine/BoxTypeKeys.h"
#include "engine/processors/BoxProcessorObject.h"
#include "engine/processors/BoxProcessorTypeKeys.h"
#include "engine/results/BoxResultObject.h"
#include "engine/sources/BoxSourceObject.h"
#include "engine/sources/SourceTypeKeys.h"
#include "toolkit/foundation/PreferenceKeys.h"
#include "toolkit/foundation/StringTable.h"
#include "toolkit/foundation/UserDefaults.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTextStream>

namespace {

using namespace SampleDocument;

// A grid of a hundred boxes per row, 80 apart: index 205 is column 5 of row 2, at (440, 200).
QPointF at(int index)
{
    return QPointF(40 + (index % 100) * 80, 40 + (index / 100) * 80);
}

std::shared_ptr<BoxSourceObject> staticText(int index)
{
    auto box =
        placed(std::make_shared<BoxSourceObject>(), WCKObjTypeKeySource,
               QUILSourceObjTypeKeyStaticText, QStringLiteral("Text %1").arg(index), at(index));
    // The text has both a tag and an escaped ampersand, so the Find/Replace and Strip boxes of a
    // chain each have something to change. The index makes each text different.
    box->setSourceStaticText(QStringLiteral("<p>tide &amp; harbour %1</p>\n").arg(index));
    return box;
}

std::shared_ptr<BoxProcessorObject> findReplace(int index)
{
    auto box =
        placed(BoxProcessorObject::create(), WCKObjTypeKeyProcessor, WCKProcessorTypeKeyFindReplace,
               QStringLiteral("Replace %1").arg(index), at(index));
    // In the line document the first of these boxes turns "&amp;" into "&", so the later ones
    // search the text without finding anything.
    box->setFindString(QStringLiteral("&amp;"));
    box->setReplaceString(QStringLiteral("&"));
    return box;
}

bool write(const QString& path, const BoxList& boxes)
{
    const QByteArray data = DocumentFile::dataOfBoxes(boxes);
    QFile file(path);
    // Empty data is tested before the file is opened, since opening for writing would already have
    // emptied an existing one.
    if (data.isEmpty() || !file.open(QIODevice::WriteOnly) || file.write(data) != data.size()) {
        QTextStream(stderr) << "cannot write " << path << '\n';
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    // The count is tested first, which keeps at(3) within the list.
    if (args.size() != 4 || (args.at(3) != "chains" && args.at(3) != "line")) {
        QTextStream(stderr) << "usage: quill_make_chain_documents <folder> <boxes> chains|line\n";
        return 2;
    }
    const QDir folder(QDir(args.at(1)).absolutePath());
    const int count = args.at(2).toInt();
    if (!QDir().mkpath(folder.path()))
        return 1;

    // Fresh defaults: the boxes read the lifetime counters from them.
    QTemporaryDir store;
    // The store must be chosen before the defaults are first used, and both they and the string
    // table are set up before any box is made.
    UserDefaults::setPrivateStorePath(store.filePath(QStringLiteral("defaults.store")));
    registerApplicationDefaults(UserDefaults::standardUserDefaults(), store.path());
    StringTable::setResourceDirectory(QStringLiteral(QUILL_RESOURCE_DIR));

    if (args.at(3) == "chains") {
        BoxList chains;
        chains.reserve(count);
        // Only whole chains are made and a remainder is dropped: 10 boxes asked for give two
        // chains, 8 boxes. As 100 divides by four, a chain never breaks across two grid rows.
        for (int i = 0; i + 4 <= count; i += 4) {
            const BoxList chain{staticText(i), findReplace(i + 1),
                                stripTags(QStringLiteral("Strip %1").arg(i + 2), at(i + 2)),
                                results(QStringLiteral("Results %1").arg(i + 3), at(i + 3))};
            // Links stay within the four boxes, so the chains are independent of one another.
            for (qsizetype k = 1; k < chain.size(); ++k)
                connect(chain.at(k - 1), chain.at(k));
            // Appends the four boxes one by one; the list stays flat.
            chains << chain;
        }
        return write(folder.filePath(QStringLiteral("chains.quill")), chains) ? 0 : 1;
    }

    BoxList line{staticText(0)};
    line.reserve(count + 2);
    for (int i = 1; i <= count; ++i) {
        // With the text box at 0, processor i sits at index i, so its predecessor is at i - 1.
        line << findReplace(i);
        connect(line.at(i - 1), line.at(i));
    }
    line << results(QStringLiteral("Results"), at(count + 1));
    // Index `count` is the last processor, or the text box itself when the count is 0, which then
    // leads straight to the results.
    connect(line.at(count), line.last());

    return write(folder.filePath(QStringLiteral("line.quill")), line) ? 0 : 1;
}
