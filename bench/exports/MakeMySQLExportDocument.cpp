// Writes the document of run-mysql-export.sh: a Static Text of the numbers 1 to `rows`, one
// a line → REGEX "[0-9]+" (the list of numbers) → a multiple-entry MySQL export of a row per
// number into `database`.`numbers` (column `n`), over the socket as `user`, without password.
// With "single" after the arguments: the Static Text → two such REGEX boxes "a" and "b" → a
// single-entry export of one row into `database`.`pair`, each column holding its box's
// numbers joined by the default delimiter, CR LF.
// quill_make_mysql_export_document <file> <rows> <batch size> <socket> <user> <database> [single]
#include "examples/generator/SampleDocument.h"

#include "document/DocumentFile.h"
#include "engine/BoxTypeKeys.h"
#include "engine/exports/BoxExportObject.h"
#include "engine/exports/ExportTypeKeys.h"
#include "engine/processors/BoxProcessorObject.h"
#include "engine/processors/BoxProcessorTypeKeys.h"
#include "engine/sources/BoxSourceObject.h"
#include "engine/sources/SourceTypeKeys.h"
#include "toolkit/foundation/PreferenceKeys.h"
#include "toolkit/foundation/StringTable.h"
#include "toolkit/foundation/UserDefaults.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QTextStream>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const bool single = args.size() == 8 && args.at(7) == QLatin1String("single");
    if (args.size() != 7 && !single) {
        QTextStream(stderr) << "usage: quill_make_mysql_export_document <file> <rows> <batch size>"
                               " <socket> <user> <database> [single]\n";
        return 2;
    }
    QTemporaryDir store;
    UserDefaults::setPrivateStorePath(store.filePath(QStringLiteral("defaults.store")));
    registerApplicationDefaults(UserDefaults::standardUserDefaults(), store.path());
    StringTable::setResourceDirectory(QStringLiteral(QUILL_RESOURCE_DIR));

    using namespace SampleDocument;
    const int rows = args.at(2).toInt();
    QString text;
    for (int i = 1; i <= rows; ++i)
        text += QString::number(i) + u'\n';
    auto numbers = placed(std::make_shared<BoxSourceObject>(), WCKObjTypeKeySource,
                          QUILSourceObjTypeKeyStaticText, QStringLiteral("Numbers"), {40, 40});
    numbers->setSourceStaticText(text);
    const auto numbersOf = [](const QString& title, QPointF at) {
        auto each = placed(BoxProcessorObject::create(), WCKObjTypeKeyProcessor,
                           WCKProcessorTypeKeyRegex, title, at);
        each->setRegexString(QStringLiteral("[0-9]+"));
        each->setRegexExtended(true);
        return each;
    };
    auto out = placed(std::make_shared<BoxExportObject>(), WCKObjTypeKeyExport,
                      WCKExportObjTypeKeyMySQL, QStringLiteral("Rows"), {200, 40});
    out->setExportMySQLEntryMethod(single ? 0 : 1);
    out->setExportMySQLBatchSize(args.at(3).toInt());
    out->setExportMySQLSocket(args.at(4));
    out->setExportMySQLUser(args.at(5));
    out->setExportMySQLDB(args.at(6));
    out->setExportMySQLTable(single ? QStringLiteral("pair") : QStringLiteral("numbers"));
    BoxList boxes{numbers};
    for (const QString& title : single ? QStringList{QStringLiteral("a"), QStringLiteral("b")}
                                       : QStringList{QStringLiteral("n")}) {
        auto each = numbersOf(title, {120, 40.0 + 60 * double(boxes.size())});
        connect(numbers, each);
        connect(each, out);
        boxes << each;
    }
    boxes << out;

    const QByteArray data = DocumentFile::dataOfBoxes(boxes);
    QFile file(args.at(1));
    if (data.isEmpty() || !file.open(QIODevice::WriteOnly) || file.write(data) != data.size()) {
        QTextStream(stderr) << "cannot write " << args.at(1) << '\n';
        return 1;
    }
    return 0;
}
