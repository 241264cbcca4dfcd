#pragma once

#include <QByteArray>

// The large document of the window benchmarks: rows of 100 boxes, a source, processors and a
// results box each, every box connected to the next.
namespace LargeDocument {

// The document file's bytes; the box classes must be registered.
QByteArray data(int count);

} // namespace LargeDocument
