#include "app/launch/DesktopModule.h"

#include "toolkit/modules/ModuleLoader.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <dlfcn.h>

#include <cstdio>

namespace DesktopModule {

QString pathBesideExecutable(const QString& executable)
{
    const QString folder = ModuleLoader::directoryBeside(executable);
    return folder.isEmpty() ? QString() : folder + QStringLiteral("/libquillmere-desktop.so");
}

QString executablePath()
{
    return ModuleLoader::executablePath();
}

int run(int argc, char** argv, const QString& modulePath)
{
    auto fail = [&](const QString& why) {
        const QByteArray line = "Quillmere: the desktop module " + QFile::encodeName(modulePath)
            + " " + why.toLocal8Bit() + "\n";
        std::fputs(line.constData(), stderr);
        return 1;
    };
    // A name without a folder would let dlopen search the library path.
    if (modulePath.isEmpty() || QDir::isRelativePath(modulePath)) {
        std::fputs(
            "Quillmere: the desktop module cannot be found: the program's own path is unknown\n",
            stderr);
        return 1;
    }
    if (!QFileInfo(modulePath).isFile())
        return fail(QStringLiteral("is missing"));
    // Global, so plug-ins loaded later share the window code's single copies.
    void* module = dlopen(QFile::encodeName(modulePath).constData(), RTLD_NOW | RTLD_GLOBAL);
    if (!module)
        return fail(QStringLiteral("cannot be loaded: ") + QString::fromLocal8Bit(dlerror()));
    auto entry = reinterpret_cast<Entry>(dlsym(module, EntryName));
    if (!entry) {
        dlclose(module);
        return fail(QStringLiteral("has no entry ") + QLatin1String(EntryName));
    }
    // The module stays loaded to the end: objects it made may be destroyed at exit.
    return entry(argc, argv);
}

} // namespace DesktopModule
