#pragma once

#include "core/CoreExport.h"

#include <QByteArray>
#include <QString>

// Plain text of an RTF document: paragraphs and line breaks as line feeds, tabs, hex and
// Unicode escapes; font and colour tables, style sheets, document info, pictures and other
// destinations are skipped. Enough for text extraction, not for layout.
class QUILL_CORE_EXPORT RtfReader
{
public:
    // A null string when the bytes are not RTF (they must begin with "{\rtf") or the
    // groups do not balance. `encoding` is the platform encoding number used for "\'hh"
    // escapes when the document names no code page (1 and 5: Latin 1; 12: Windows Latin 1).
    static QString plainTextFromRtf(const QByteArray& rtf, int encoding);
};
