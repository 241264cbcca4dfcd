#pragma once

#include <QString>
#include <QVariantMap>

#include <optional>

#include "engine/BoxBaseObj.h"

class QMimeData;

// The system's name of the clipboard type of a copied box.
inline const QString QUILViewPBType = QStringLiteral("QUILViewPBType");

// A copied box on the clipboard: the typed-stream archive of its settings dictionary (as a
// document file archives its boxes), carried under one MIME format of its own.
class CanvasPasteboard
{
public:
    // The MIME format that carries QUILViewPBType's data.
    static QString mimeType();
    // What a copy of the box puts on the clipboard: its settings without "rect" and without
    // any password, titled with the copy prefix; nullptr when the box gives no settings or
    // they cannot be archived.
    static QMimeData* mimeDataForBox(const BoxBaseObj& box);
    static bool offersBox(const QMimeData* data);
    // The settings of a copied box. The clipboard is outside input: it goes through the
    // hardened archive reader and anything but one dictionary is refused, with `error` saying
    // why.
    static std::optional<QVariantMap> settingsFromMimeData(const QMimeData* data, QString* error);
};
