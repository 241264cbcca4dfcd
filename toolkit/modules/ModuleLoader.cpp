#include "toolkit/modules/ModuleLoader.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QLibrary>

#include <mutex>

#include "toolkit/foundation/CocoaFormat.h"
#include "toolkit/logging/LogMessageSender.h"

namespace {

struct LoaderState
{
    std::mutex mutex;
    QString directoryOverride;
    // Every module asked for, with its table or nullptr once it failed.
    QHash<QString, const QuillModuleHeader*> answers;
};

LoaderState& state()
{
    static LoaderState* loader = new LoaderState(); // never released: modules stay loaded
    return *loader;
}

// Empty when the running executable cannot be named: never a folder relative to the working
// directory, which someone else may have chosen.
QString directoryLocked(const LoaderState& loader)
{
    if (!loader.directoryOverride.isEmpty())
        return loader.directoryOverride;
    return ModuleLoader::directoryBeside(ModuleLoader::executablePath());
}

// The module's table, or nullptr with the reason in `failure`.
const QuillModuleHeader* open(const QString& name, const QString& path, QString* failure)
{
    // A module stays loaded once used (QLibrary unloads only when asked): the libraries
    // behind it do not expect to be unloaded.
    QLibrary library(path);
    library.setLoadHints(QLibrary::ResolveAllSymbolsHint);
    if (!library.load()) {
        *failure = library.errorString();
        return nullptr;
    }
    auto entry = reinterpret_cast<QuillModuleEntryFunction>(library.resolve(QuillModuleEntryName));
    const QuillModuleHeader* header = entry ? entry() : nullptr;
    if (!header)
        *failure = cocoaFormat(QStringLiteral("%@ has no %@ entry"),
                               {path, QString::fromLatin1(QuillModuleEntryName)});
    else if (header->interfaceVersion != QuillModuleInterfaceVersion || !header->name
             || name != QLatin1String(header->name))
        *failure = cocoaFormat(QStringLiteral("%@ is not this build's %@ module"), {path, name});
    else
        return header;
    library.unload();
    return nullptr;
}

} // namespace

const QuillModuleHeader* ModuleLoader::load(const QString& name)
{
    LoaderState& loader = state();
    const QuillModuleHeader* header = nullptr;
    QString failure;
    {
        std::lock_guard lock(loader.mutex);
        const auto known = loader.answers.constFind(name);
        if (known != loader.answers.constEnd())
            return known.value();
        const QString directory = directoryLocked(loader);
        if (directory.isEmpty())
            failure = QStringLiteral("the program's own folder is unknown");
        else
            header =
                open(name, directory + QLatin1Char('/') + name + QStringLiteral(".so"), &failure);
        loader.answers.insert(name, header);
    }
    // Reported outside the lock: whoever hears the log line may use a module itself.
    if (!header)
        LogMessageSender::sendLogMessageWithPriority(
            cocoaFormat(QStringLiteral("The %@ module cannot be used: %@"), {name, failure}),
            LogPriority::Error);
    return header;
}

QString ModuleLoader::executablePath()
{
    return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
}

QString ModuleLoader::directoryBeside(const QString& executable)
{
    if (executable.isEmpty() || QDir::isRelativePath(executable))
        return {};
    return QDir::cleanPath(QFileInfo(executable).absolutePath() + QLatin1Char('/')
                           + QStringLiteral(QUILL_MODULE_RELATIVE_DIR));
}

QString ModuleLoader::moduleDirectory()
{
    LoaderState& loader = state();
    std::lock_guard lock(loader.mutex);
    return directoryLocked(loader);
}

void ModuleLoader::setModuleDirectory(const QString& path)
{
    LoaderState& loader = state();
    std::lock_guard lock(loader.mutex);
    loader.directoryOverride = path;
    loader.answers.clear();
}
