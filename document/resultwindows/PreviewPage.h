#pragma once

#include <QString>
#include <QVariantList>

class StyledText;

// The preview page that a result window and the edit sheet's results view write: both share
// one file (the user default's preview path), and each preview replaces it.
namespace PreviewPage {

// "Results From: <a href=...>...</a>" with the source URL escaped for HTML, so a URL taken
// from a page cannot add markup of its own.
QString heading(const QString& sourceURL);
// The array as an HTML table with numbered rows.
QString table(const QVariantList& array);
// A styled text's HTML in the monospace wrapper, or its plain text in <pre> when no HTML can
// be made of it.
QString styled(const StyledText& text);

// The default string encoding of the user defaults (ASCII when none is stored).
int defaultStringEncoding();
QString previewPath();

struct WriteResult
{
    bool written = false;
    // The page could not be encoded in the encoding (nothing was written).
    bool encodingFailed = false;
    // A file was at the path before the write.
    bool fileExisted = false;
    QString path;
    int encoding = 0;
};
// Encodes the page in the default string encoding and replaces the preview file atomically
// (a failed write leaves the old file whole).
WriteResult write(const QString& page);
// Hands the written file to the desktop (its browser).
bool open(const QString& path);

} // namespace PreviewPage
