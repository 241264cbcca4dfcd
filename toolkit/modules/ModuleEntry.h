#pragma once

#include <cstdint>

// What the program and its loadable modules agree on. A module exports one C function,
// quill_module_entry, returning its table of entry points; the table starts with this header.
struct QuillModuleHeader
{
    std::uint32_t interfaceVersion;
    const char* name;
};

// Raised whenever a table changes, so a module left over from another build is refused
// instead of being called through the wrong table.
inline constexpr std::uint32_t QuillModuleInterfaceVersion = 1;
inline constexpr char QuillModuleEntryName[] = "quill_module_entry";

extern "C" {
using QuillModuleEntryFunction = const QuillModuleHeader* (*)();
}

// In the module's one source file, after its table: QUILL_MODULE_ENTRY(table)
#define QUILL_MODULE_ENTRY(table)                                                                  \
    extern "C" __attribute__((visibility("default"))) const QuillModuleHeader*                     \
    quill_module_entry()                                                                           \
    {                                                                                              \
        return &(table).header;                                                                    \
    }
