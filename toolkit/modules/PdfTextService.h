#pragma once

#include <QByteArray>
#include <QString>

#include "toolkit/modules/ModuleEntry.h"

// What the "pdf" module offers: the text of PDF data through Poppler.
struct PdfTextService
{
    QuillModuleHeader header;
    // The text of every page in order; false when the data is no PDF or it is locked.
    bool (*textOfDocument)(const QByteArray& data, QString* text);
};
