#include "toolkit/modules/ModuleLoader.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>

#include <dlfcn.h>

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

QString executableDirectory()
{
    return QFileInfo(QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget()).absolutePath();
}

QString directoryLocked(const LoaderState& loader)
{
    if (!loader.directoryOverride.isEmpty())
        return loader.directoryOverride;
    return QDir::cleanPath(executableDirectory() + QLatin1Char('/')
                           + QStringLiteral(QUILL_MODULE_RELATIVE_DIR));
}

void reportFailure(const QString& name, const QString& reason)
{
    LogMessageSender::sendLogMessageWithPriority(
        cocoaFormat(QStringLiteral("The %@ module cannot be used: %@"), {name, reason}), 5);
}

const QuillModuleHeader* open(const QString& name, const QString& path)
{
    // Loaded once and never unloaded: the libraries behind a module do not expect it.
    void* library = dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        const char* error = dlerror();
        reportFailure(name, error ? QString::fromLocal8Bit(error) : path);
        return nullptr;
    }
    auto entry = reinterpret_cast<QuillModuleEntryFunction>(dlsym(library, QuillModuleEntryName));
    const QuillModuleHeader* header = entry ? entry() : nullptr;
    if (!header) {
        reportFailure(name, cocoaFormat(QStringLiteral("%@ has no %@ entry"),
                                        {path, QString::fromLatin1(QuillModuleEntryName)}));
        return nullptr;
    }
    if (header->interfaceVersion != QuillModuleInterfaceVersion || !header->name
        || name != QLatin1String(header->name)) {
        reportFailure(name, cocoaFormat(QStringLiteral("%@ is not this build's %@ module"),
                                        {path, name}));
        return nullptr;
    }
    return header;
}

} // namespace

const QuillModuleHeader* ModuleLoader::load(const QString& name)
{
    LoaderState& loader = state();
    std::lock_guard lock(loader.mutex);
    const auto known = loader.answers.constFind(name);
    if (known != loader.answers.constEnd())
        return known.value();
    const QuillModuleHeader* header =
        open(name, directoryLocked(loader) + QLatin1Char('/') + name + QStringLiteral(".so"));
    loader.answers.insert(name, header);
    return header;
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
