#pragma once

#include "core/CoreExport.h"

#include <QString>

// The window half of the program: a shared library beside the executable that the command-line
// half loads only for a launch that needs the desktop, and calls through one C entry.
namespace DesktopModule {

// The entry's name and type: the program's argc and argv in, its exit status out.
inline constexpr char EntryName[] = "quillmere_desktop_main";
using Entry = int (*)(int argc, char** argv);

// Where the module lies: in the program's module folder beside the executable's real path, so
// no search path that someone else sets decides what is loaded. Null for a path that is
// empty or relative.
QUILL_CORE_EXPORT QString pathBesideExecutable(const QString& executable);
// The running executable's real path.
QUILL_CORE_EXPORT QString executablePath();

// Loads the module and hands it the command line; a module that is missing, cannot be
// loaded or has no entry gives one line on standard error and status 1.
QUILL_CORE_EXPORT int run(int argc, char** argv, const QString& modulePath);

} // namespace DesktopModule
