#pragma once

#include "core/CoreExport.h"

#include <QString>

#include "toolkit/modules/ModuleEntry.h"

// Loads the modules that carry the large libraries only some runs need (PDF text, the
// keyring, sounds), on first use, from the program's own module folder. A module that is
// missing, cannot load or lacks its entry is reported once in the log; from then on its
// table is nullptr and the caller takes its ordinary failure path.
class QUILL_CORE_EXPORT ModuleLoader
{
public:
    // The module "NAME.so" of the module folder; nullptr when it is unusable.
    static const QuillModuleHeader* load(const QString& name);

    // The table of a module whose table type starts with its QuillModuleHeader.
    template <class Table>
    static const Table* table(const QString& name)
    {
        return reinterpret_cast<const Table*>(load(name));
    }

    // The module folder: fixed relative to the running executable, never a search path.
    static QString moduleDirectory();
    // The module folder of an executable at this path; empty for an empty or relative path.
    static QString directoryBeside(const QString& executable);
    // The running executable's real path; empty when it cannot be named.
    static QString executablePath();
    // For tests, whose executables live elsewhere. An empty path restores the folder beside
    // the executable. Forgets every earlier answer (loaded libraries stay loaded).
    static void setModuleDirectory(const QString& path);
};
