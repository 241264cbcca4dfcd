#pragma once

#include <QString>

#include <optional>

#include "engine/exports/workers/ExportText.h"

class BoxExportObject;

// Writes an export's text to a file in the box's encoding, under its overwrite and append
// rules: encoded and written piece by piece where the encoding allows it, so that a long
// text is never held whole as bytes; whole otherwise. Logs as the box.
class EncodedFileWriter
{
public:
    explicit EncodedFileWriter(BoxExportObject& box);

    // False (logged) when nothing or not all was written.
    bool write(const QString& path, const ExportText& text);
    // The length of the text last written, in UTF-16 units, counted on the way.
    qsizetype length() const { return m_length; }

private:
    // Makes, encodes and writes a new or replacing file in one pass over the text; nullopt,
    // with nothing written, when the careful way must decide.
    std::optional<bool> writeInOnePass(const QString& path, const ExportText& text,
                                       unsigned long encoding);

    BoxExportObject& m_box;
    qsizetype m_length = 0;
};
