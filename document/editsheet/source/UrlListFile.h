#pragma once

#include <QString>
#include <QVariantList>

// The plain-text file a URL list is loaded from and saved to: one URL per line when the
// default delimiter is a line end.
namespace UrlListFile {

// The list with the file's acceptable URLs appended (each rejected line is logged); the list
// unchanged when the file is missing or cannot be read.
QVariantList appendFromFile(const QVariantList& list, const QString& path);
// Joins the URLs with the default delimiter, no delimiter after the last, and writes them in
// the default string encoding (lossy), replacing the file. Logs the outcome.
bool save(const QVariantList& list, const QString& path);

} // namespace UrlListFile
