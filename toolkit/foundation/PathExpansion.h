#pragma once

#include <QString>

// "~" and "~/..." name the home folder; the rest of the path is used as typed.
QString expandTildeInPath(const QString& path);
