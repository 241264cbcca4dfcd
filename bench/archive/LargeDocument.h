#pragma once

#include <QByteArray>

// The document of `count` boxes in rows of a hundred: a source, processors, a results box,
// each connected to the next, every box disabled so that a run only reads the file.
QByteArray largeDocument(int count);
