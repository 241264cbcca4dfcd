#pragma once

#include <QString>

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

private:
    BoxExportObject& m_box;
};
