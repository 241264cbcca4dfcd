#pragma once

#include <QAction>

// The tags of the application's menu items, each item's data: what validation and the Object
// menu's handler tell the items apart by.
namespace MenuTag {
enum : int {
    AddSource = 1001,
    AddProcessor = 1002,
    AddReport = 1003,
    AddExport = 1004,
    AddResults = 1005,
    FirstUnhandled = 1006,
    LastUnhandled = 1049,
    EditBox = 1050,
    AddToPresets = 1051,
    Duplicate = 1052,
    DeleteBox = 1053,
    ToggleEnabled = 1054,
    DeleteIncoming = 1055,
    DeleteOutgoing = 1056,
    ConnectionEntry = 1057,
    RunDocument = 1100,
    CleanUp = 1110,
    ShowLog = 1115,
    ShowOverview = 1125,
};

inline int of(const QAction* item)
{
    return item ? item->data().toInt() : 0;
}
} // namespace MenuTag
