#pragma once

#include <QByteArray>

// The large document of the benchmarks: rows of 100 boxes, a source, processors and a results
// box each, every box connected to the next.
namespace LargeDocument {

// The document file's bytes; the box classes must be registered.
// With `enabled` false every box is disabled, so a run only reads the file.
QByteArray data(int count, bool enabled = true);

} // namespace LargeDocument
