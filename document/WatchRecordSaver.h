#pragma once

#include "core/CoreExport.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QVariantMap>

#include "engine/BoxBaseObj.h"

// Keeps what the "Load If Changed" sources of a document run without a window learned, in
// the document file, as a window run followed by Save would. Only the watch records change:
// every other byte of the document stays as the run read it, whatever the run did to its
// boxes. The file is replaced whole (a new file renamed over it) and only when a record
// changed; it is left alone when it changed on disk since the run read it, or when it is
// read-only.
class QUILL_CORE_EXPORT WatchRecordSaver
{
public:
    enum class Outcome { NothingChanged, Saved, Refused };

    // `data` is the document as the run read it from `path`; `boxes` the boxes made of it,
    // before the run.
    WatchRecordSaver(const QString& path, QByteArray data, const BoxList& boxes);

    // Writes the records the run changed; `why`, on refusal, becomes the line saying so.
    Outcome saveChanges(const BoxList& boxes, QString* why) const;

private:
    QString m_path;
    QByteArray m_data;
    QHash<qsizetype, QVariantMap> m_records; // by the source's place in the box array
};
