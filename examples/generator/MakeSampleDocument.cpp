// Writes the sample document: quill_make_sample [path] (default examples/sample.quill).
#include "examples/generator/SampleDocument.h"

#include "toolkit/foundation/PreferenceKeys.h"
#include "toolkit/foundation/StringTable.h"
#include "toolkit/foundation/UserDefaults.h"

#include <QCoreApplication>
#include <QSaveFile>
#include <QTemporaryDir>
#include <QTextStream>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const QString path = args.size() > 1 ? args.at(1) : QStringLiteral("examples/sample.quill");

    // Fresh defaults: the boxes take the lifetime counters from them, and the archive must
    // not depend on this machine's.
    QTemporaryDir store;
    if (!store.isValid()) {
        QTextStream(stderr) << "quill_make_sample: no temporary folder for the defaults\n";
        return 1;
    }
    UserDefaults::setPrivateStorePath(store.filePath(QStringLiteral("defaults.store")));
    registerApplicationDefaults(UserDefaults::standardUserDefaults(), store.path());

    // Source boxes take their curl user agent from the string table: the build's own.
    StringTable::setResourceDirectory(QStringLiteral(QUILL_RESOURCE_DIR));

    const QByteArray data = SampleDocument::sampleData();
    QSaveFile file(path);
    if (data.isEmpty() || !file.open(QIODevice::WriteOnly) || file.write(data) != data.size()
        || !file.commit()) {
        QTextStream(stderr) << "quill_make_sample: could not write " << path << '\n';
        return 1;
    }
    QTextStream(stdout) << "Wrote " << data.size() << " bytes to " << path << '\n';
    return 0;
}
