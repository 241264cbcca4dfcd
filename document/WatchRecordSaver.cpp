#include "document/WatchRecordSaver.h"

#include "document/DocumentFile.h"
#include "engine/sources/BoxSourceObject.h"
#include "engine/sources/SourceTypeKeys.h"
#include "toolkit/foundation/CocoaFormat.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace {

BoxSourceObject* watchingSource(const BoxPtr& box)
{
    auto* source = dynamic_cast<BoxSourceObject*>(box.get());
    return source && source->subtype() == QUILSourceObjTypeKeyLoadIfChanged ? source : nullptr;
}

QString refusal(const QString& path, const QString& reason)
{
    return cocoaFormat(QStringLiteral("Sorry, what Load If Changed learned was not kept in %@: %@"),
                       {path, reason});
}

} // namespace

WatchRecordSaver::WatchRecordSaver(const QString& path, QByteArray data, const BoxList& boxes)
    : m_path(path), m_data(std::move(data))
{
    for (qsizetype i = 0; i < boxes.size(); ++i) {
        if (const BoxSourceObject* source = watchingSource(boxes.at(i)))
            m_records.insert(i, source->sourceLoadIfChangedSettings());
    }
}

WatchRecordSaver::Outcome WatchRecordSaver::saveChanges(const BoxList& boxes, QString* why) const
{
    QHash<qsizetype, QVariantMap> changed;
    for (auto it = m_records.cbegin(); it != m_records.cend(); ++it) {
        const BoxSourceObject* source = watchingSource(boxes.value(it.key()));
        if (source && source->sourceLoadIfChangedSettings() != it.value())
            changed.insert(it.key(), source->sourceLoadIfChangedSettings());
    }
    if (changed.isEmpty())
        return Outcome::NothingChanged;

    auto refuse = [&](const QString& reason) {
        if (why)
            *why = refusal(m_path, reason);
        return Outcome::Refused;
    };
    // A file the user made read-only is not replaced behind their back, though its folder
    // would allow the rename (and a superuser may write it all the same).
    const QFileInfo info(m_path);
    constexpr QFile::Permissions writable =
        QFile::WriteOwner | QFile::WriteGroup | QFile::WriteOther;
    if (!info.isWritable() || !(info.permissions() & writable))
        return refuse(QStringLiteral("the document is read-only."));
    // Whoever saved the file meanwhile keeps their version.
    QFile current(m_path);
    if (!current.open(QIODevice::ReadOnly) || current.readAll() != m_data)
        return refuse(QStringLiteral("the document changed on disk since this run read it."));
    current.close();

    // The boxes as read, not as run: the run's data, errors and results stay out of the file.
    QString error;
    std::optional<BoxList> fresh = DocumentFile::boxesFromData(m_data, &error);
    if (!fresh || fresh->size() != boxes.size())
        return refuse(error.isEmpty() ? QStringLiteral("the document could not be read again.")
                                      : error);
    for (auto it = changed.cbegin(); it != changed.cend(); ++it) {
        BoxSourceObject* source = watchingSource(fresh->at(it.key()));
        if (!source)
            return refuse(QStringLiteral("the document could not be read again."));
        source->setSourceLoadIfChangedSettings(it.value());
    }
    const QByteArray data = DocumentFile::dataOfBoxes(*fresh, &error);
    if (data.isEmpty())
        return refuse(error);

    // Written beside the document and renamed over it: a run that breaks off leaves the old
    // file whole. A link is followed, so the document it names is the one replaced.
    const QString target = info.isSymLink() ? info.canonicalFilePath() : m_path;
    QSaveFile file(target);
    if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size() || !file.commit())
        return refuse(file.errorString() + u'.');
    return Outcome::Saved;
}
