#pragma once

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QStringList>

#include "tests/support/TempDir.h"

// The test plug-in bundles built beside the tests, and the journal their classes keep.
namespace TestBundles {

// A fresh plug-in folder "PlugIns" in `dir` holding copies of the named bundles (each copy
// is its own library file, so no test sees another's loaded code).
inline QString assemblePluginFolder(const TempDir& dir, const QStringList& names)
{
    const QString folder = dir.makeFolder(QStringLiteral("PlugIns"));
    for (const QString& name : names) {
        const QString from =
            QStringLiteral(QUIL_TEST_BUNDLES_DIR "/") + name + QStringLiteral(".plugin");
        QDirIterator it(from, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString file = it.next();
            const QString to = folder + QLatin1Char('/') + name + QStringLiteral(".plugin")
                + file.mid(from.size());
            QDir().mkpath(QFileInfo(to).absolutePath());
            QFile::copy(file, to);
        }
    }
    return folder;
}

// Every call the test classes heard, as "Class:call[:bundle]".
inline QStringList journal()
{
    return QCoreApplication::instance()->property("quilTestPluginJournal").toStringList();
}
inline void clearJournal()
{
    QCoreApplication::instance()->setProperty("quilTestPluginJournal", QStringList());
}

} // namespace TestBundles
