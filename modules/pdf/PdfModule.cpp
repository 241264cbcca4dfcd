/*
 * Extracts the text of a PDF held in memory and offers that function to the host through a
 * constant table.
 */
#include "toolkit/modules/PdfTextService.h"

#include <poppler-qt6.h>

#include <memory>

namespace {

bool textOfDocument(const QByteArray& data, QString* text)
{
    std::unique_ptr<Poppler::Document> document = Poppler::Document::loadFromData(data);
    // Unreadable and still locked documents fail before text is touched.
    if (!document || document->isLocked())
        return false;
    *text = QStringLiteral("");
    for (int i = 0; i < document->numPages(); ++i) {
        std::unique_ptr<Poppler::Page> page = document->page(i);
        if (page)
            *text += page->text(QRectF());
    }
    return true;
}

const PdfTextService table = {{QuillModuleInterfaceVersion, "pdf"}, textOfDocument};

} // namespace

QUILL_MODULE_ENTRY(table)
