#pragma once

#include <QString>

// The shell the task tests run their scripts in.
inline const QString kSh = QStringLiteral("/bin/sh");
