/*
 * Converts a box to clipboard data and back. Copying edits a copy of the box's settings and
 * archives it; pasting runs the bytes through a chain of checks and hands back the dictionary only
 * if all of them pass. Both directions meet in mimeType(), so changing that string makes earlier
 * copies unrecognized.
 */
#include "document/canvas/CanvasPasteboard.h"

#include <QMimeData>

#include "document/ToolbarPresets.h"
#include "toolkit/foundation/CocoaFormat.h"
#include "toolkit/foundation/StringTable.h"
#include "toolkit/foundation/archive/Archiver.h"
#include "toolkit/foundation/archive/Unarchiver.h"

QString CanvasPasteboard::mimeType()
{
    return QStringLiteral("application/x-quillmere-box");
}

QMimeData* CanvasPasteboard::mimeDataForBox(const BoxBaseObj& box)
{
    const std::optional<QVariantMap> settings = box.settings();
    if (!settings)
        return nullptr;
    // Another program can read the clipboard: a pasted box takes its password from the
    // keyring as every box does.
    QVariantMap copy = ToolbarPresets::withoutPasswords(*settings);
    // The copy carries no position of its own: the original's rect would place it exactly over the
    // original.
    copy.remove(QStringLiteral("rect"));
    copy.insert(
        QStringLiteral("title"),
        cocoaFormat(QStringLiteral("%@ %@"),
                    {StringTable::localizedString(QStringLiteral("CopyOfString")), box.title()}));
    Archiver archiver;
    archiver.encodeRootObject(QVariant(copy));
    // Tested before the QMimeData is made, so this way out leaves nothing to delete.
    if (archiver.failed())
        return nullptr;
    auto* data = new QMimeData;
    data->setData(mimeType(), archiver.archiverData());
    return data;
}

bool CanvasPasteboard::offersBox(const QMimeData* data)
{
    return data && data->hasFormat(mimeType());
}

std::optional<QVariantMap> CanvasPasteboard::settingsFromMimeData(const QMimeData* data,
                                                                  QString* error)
{
    // Lets each check report and return in one step; a caller that wants no reason may pass null
    // for error.
    auto refuse = [error](const QString& why) -> std::optional<QVariantMap> {
        if (error)
            *error = why;
        return std::nullopt;
    };
    if (!offersBox(data))
        return refuse(QStringLiteral("the clipboard holds no copied box"));
    const QByteArray bytes = data->data(mimeType());
    if (bytes.isEmpty())
        return refuse(QStringLiteral("the copied box's data is empty"));
    Unarchiver reader(bytes);
    const QVariant root = reader.decodeObject();
    // The reader's state is tested before the decoded value is looked at, since a failed read may
    // have left it incomplete.
    if (reader.failed())
        return refuse(reader.errorString());
    if (!reader.isAtEnd())
        return refuse(QStringLiteral("data after the settings"));
    // toMap() on another type would quietly give an empty map, which would look like a box with no
    // settings.
    if (root.typeId() != QMetaType::QVariantMap)
        return refuse(QStringLiteral("the data holds no settings dictionary"));
    return root.toMap();
}
