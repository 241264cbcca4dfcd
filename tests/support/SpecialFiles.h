#pragma once

#include <QString>

#include "tests/support/SpecialFiles.h"
#include "tests/support/TempDir.h"

// Files that are no regular file, for readers that must refuse them.
// A FIFO in the folder that no one writes to: opening it the ordinary way blocks.
QString makeFifo(const TempDir& dir, const QString& relativeName);
