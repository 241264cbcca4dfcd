#include <gtest/gtest.h>

#include <QSet>

#include <typeinfo>

#include "engine/BoxTypeKeys.h"
#include "engine/SettingsTable.h"
#include "engine/exports/BoxExportObject.h"
#include "engine/exports/ExportRegistry.h"
#include "engine/processors/BoxProcessorObject.h"
#include "engine/processors/ProcessorRegistry.h"
#include "engine/reports/BoxReportObject.h"
#include "engine/sources/BoxSourceObject.h"
#include "engine/sources/SourceRegistry.h"
#include "tests/support/ConsoleCapture.h"
#include "tests/support/PrivateDefaults.h"
#include "toolkit/foundation/archive/ArchiveClassRegistry.h"
#include "toolkit/foundation/archive/Archiver.h"
#include "toolkit/foundation/archive/Unarchiver.h"

namespace {

using SettingsTable::Form;

template <class Worker>
bool hasWorker(const Worker& worker)
{
    if constexpr (requires { worker.isSet(); })
        return worker.isSet();
    else
        return worker != nullptr;
}

// A value in the row's form that differs from every default, or invalid for a row whose
// value lives elsewhere (the keyring) or goes through its own hooks.
template <class Row>
QVariant sampleFor(const Row& row)
{
    if (row.form == Form::Secret || row.hooks)
        return {};
    const QString key = row.keyString();
    switch (row.form) {
    case Form::Text: return key + QStringLiteral("-text");
    case Form::YesNo:
        // Half the flags go each way, so a row that is not archived is caught.
        return key.size() % 2 ? QStringLiteral("YES") : QStringLiteral("NO");
    case Form::BoolNumber: return key.size() % 2 == 0;
    case Form::Number: return int(key.size()) + 3;
    case Form::List: return QVariantList{QStringLiteral("-x"), QStringLiteral("two words")};
    case Form::Dictionary: return QVariantMap{{QStringLiteral("k"), key}};
    case Form::ColourData:
        return SettingsTable::dataFromColour(ColorValue::fromRgb(10, key.size() % 256, 30));
    default: return {};
    }
}

template <class Box>
std::shared_ptr<Box> archivedAt(const std::shared_ptr<Box>& box, int version)
{
    ArchiveClassRegistry::setVersion(box->className(), version);
    const QByteArray bytes = Archiver::archivedDataWithRootObject(BoxPtr(box));
    ArchiveClassRegistry::setVersion(box->className(), Box::ClassVersion);
    return std::dynamic_pointer_cast<Box>(Unarchiver::unarchiveArchivableObjectWithData(bytes));
}

// Walks a kind's registry: every subtype has a worker and a panel, each key stands once, every
// row belongs to a subtype of the registry, and each subtype's rows come back from the archive
// at every version that holds them (a later row keeps the archive reader's starting value).
template <class Box, class Registry>
void walk(const QString& type, const Registry& registry)
{
    PrivateDefaults defaults;
    ConsoleCapture console;
    QSet<QString> seen;
    for (const auto& entry : registry) {
        const QString key = entry.keyString();
        SCOPED_TRACE(key.toStdString());
        EXPECT_FALSE(seen.contains(key));
        seen.insert(key);
        EXPECT_TRUE(hasWorker(entry.worker));
        EXPECT_FALSE(entry.panelName().isEmpty());
        if (!entry.hasSettings)
            continue;

        auto box = std::make_shared<Box>();
        QVariantMap dict{{QStringLiteral("title"), QStringLiteral("Walked")},
                         {QStringLiteral("type"), type},
                         {QStringLiteral("subtype"), key}};
        for (const auto& row : Box::settingsTable()) {
            if (row.inSubtype(key) && sampleFor(row).isValid())
                dict.insert(row.keyString(), sampleFor(row));
        }
        box->configureFromSettings(dict);
        const QVariantMap written = box->settings().value();
        for (auto it = dict.cbegin(); it != dict.cend(); ++it)
            EXPECT_EQ(written.value(it.key()), it.value()) << it.key().toStdString();

        const Box untouched{BoxBaseObj::Uninitialized{}};
        for (int version = 0; version <= Box::ClassVersion; ++version) {
            SCOPED_TRACE(version);
            const auto back = archivedAt(box, version);
            ASSERT_TRUE(back);
            EXPECT_EQ(back->subtype(), key);
            for (const auto& row : Box::settingsTable()) {
                if (!row.inSubtype(key) || !sampleFor(row).isValid())
                    continue;
                const QVariant expected = row.version <= version
                    ? SettingsTable::settingsValue(*box, row)
                    : SettingsTable::settingsValue(untouched, row);
                EXPECT_EQ(SettingsTable::settingsValue(*back, row), expected) << row.key;
            }
        }
    }
    for (const auto& row : Box::settingsTable()) {
        if (row.subtype) {
            EXPECT_TRUE(seen.contains(*row.subtype)) << row.key;
        }
        EXPECT_TRUE(row.version <= Box::ClassVersion || row.version == SettingsTable::NotArchived)
            << row.key;
    }
}

TEST(SubtypeRegistry, EverySourceSubtypeHasWorkerPanelAndArchivedRows)
{
    walk<BoxSourceObject>(WCKObjTypeKeySource, SourceRegistry::subtypes());
}

TEST(SubtypeRegistry, EveryProcessorSubtypeHasWorkerPanelAndArchivedRows)
{
    walk<BoxProcessorObject>(WCKObjTypeKeyProcessor, ProcessorRegistry::subtypes());
}

// The kind's table, put together from the groups, holds each archive place once, and the
// places follow the versions: a row given a place out of turn would move every later row
// of the archive, and files of every version would read wrongly.
template <class Box>
void expectOnePlaceEachInVersionOrder()
{
    const auto& table = Box::settingsTable();
    int version = 0;
    for (qsizetype i = 0; i < table.size(); ++i) {
        const auto& row = table.at(i);
        SCOPED_TRACE(row.key);
        EXPECT_EQ(row.place, i);
        EXPECT_GE(row.version, version);
        version = row.version;
    }
}

TEST(SubtypeRegistry, EveryArchivePlaceIsTakenOnceInVersionOrder)
{
    expectOnePlaceEachInVersionOrder<BoxSourceObject>();
    expectOnePlaceEachInVersionOrder<BoxProcessorObject>();
    expectOnePlaceEachInVersionOrder<BoxExportObject>();
    expectOnePlaceEachInVersionOrder<BoxReportObject>();
}

// Each subtype has a worker class of its own, so a registry line naming another subtype's
// worker is caught.
template <class Registry>
void expectOwnWorkerClasses(const Registry& registry)
{
    QSet<QString> classes;
    for (const auto& entry : registry) {
        SCOPED_TRACE(entry.keyString().toStdString());
        ASSERT_TRUE(entry.worker);
        const auto& worker = *entry.worker;
        const QString name = QString::fromLatin1(typeid(worker).name());
        EXPECT_FALSE(classes.contains(name)) << name.toStdString();
        classes.insert(name);
    }
}

TEST(SubtypeRegistry, EverySubtypeHasAWorkerClassOfItsOwn)
{
    expectOwnWorkerClasses(SourceRegistry::subtypes());
    expectOwnWorkerClasses(ProcessorRegistry::subtypes());
    expectOwnWorkerClasses(ExportRegistry::subtypes());
}

// Every processor worker, handed nothing, hands nothing on.
TEST(SubtypeRegistry, EveryProcessorWorkerGivesNothingForNothing)
{
    PrivateDefaults defaults;
    ConsoleCapture console;
    for (const ProcessorRegistry::Entry& entry : ProcessorRegistry::subtypes()) {
        SCOPED_TRACE(entry.keyString().toStdString());
        auto box = std::make_shared<BoxProcessorObject>();
        box->setSubtype(entry.keyString());
        box->setTitle(QStringLiteral("Walked"));
        EXPECT_EQ(entry.worker->process(*box, {}), QVariantList());
    }
}

TEST(SubtypeRegistry, EveryExportSubtypeHasWorkerPanelAndArchivedRows)
{
    walk<BoxExportObject>(WCKObjTypeKeyExport, ExportRegistry::subtypes());
}

} // namespace
