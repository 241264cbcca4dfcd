#pragma once

#include <QString>
#include <QVariant>

#include "engine/exports/workers/ExportText.h"
#include "engine/exports/workers/ExportWorker.h"

class BoxDataObj;
struct FileFormat;

// File: a file per pass, or one combined file at the end of the run.
class FileExportWorker : public ExportWorker
{
public:
    void pass(BoxExportObject& box) const override;
    void atEnd(BoxExportObject& box) const override;
    bool writesOnPass(const BoxExportObject& box) const override;

    // Writes the text to the path in the box's encoding, under its overwrite and append rules.
    static bool doHandleActualExport(BoxExportObject& box, const QString& path,
                                     const QString& text);
    static bool doHandleActualExport(BoxExportObject& box, const QString& path,
                                     const ExportText& text);

private:
    static bool handleExportFileMethodCombined(BoxExportObject& box);
    static bool handleExportFileMethod(BoxExportObject& box);
    static QString exportFolder(BoxExportObject& box);
    // A folder never set would put the files at the file-system root: refused, logged.
    static bool folderIsSet(BoxExportObject& box, const QString& folder);
    // A file name from outside data (a URL's last component) that may stand in the folder.
    static bool fileNameIsSafe(BoxExportObject& box, const QString& name, const QString& folder);
    static QString perPassText(BoxExportObject& box, const QVariant& payload,
                               const QString& sourceURL, const FileFormat& format,
                               const QString& lineEnd, const QString& recordTitle, bool& refused);
    static ExportText perPassExportText(BoxExportObject& box, const BoxDataObj& object,
                                        const FileFormat& format, const QString& lineEnd,
                                        const QString& recordTitle, bool& refused);
    static QString combinedPieceForSource(BoxExportObject& box, const FileFormat& format,
                                          const QString& source, int sourceCount,
                                          const QString& lineEnd);
};
