/*
 * Exercises a run record from construction, through archiving, to its place in a scripting
 * container. The archive tests build records through setters, flatten them with Archiver, rebuild
 * them with Unarchiver and compare the getters with what the archive should hold. The specifier
 * test works on live objects instead: a record is found by its position in the list that its
 * parent box returns for "dataArray".
 */
#include "engine/BoxBaseObj.h"
#include "engine/WickleResultObject.h"
#include "toolkit/foundation/archive/Archiver.h"
#include "toolkit/foundation/archive/Unarchiver.h"

#include <QTimeZone>
#include <gtest/gtest.h>

#include "tests/support/ConsoleCapture.h"

namespace {
// A results box as scripting sees it: its run records under "dataArray".
class RecordListingBox : public BoxBaseObj
{
public:
    // Filled by the test itself. Setting a record's parent does not add it here, so a box can be a
    // parent without listing the child.
    QVariantList records;
    QVariant valueForKey(const QString& key) const override
    {
        return key == "dataArray" ? QVariant(records) : QVariant();
    }
};

TEST(WickleResultObject, NewRecord)
{
    // Taken before construction so the two checks bracket the datestamp. The bounds are inclusive
    // because the clock may not advance between the calls.
    const QDateTime before = QDateTime::currentDateTime();
    const WickleResultObject record;
    EXPECT_GE(record.datestamp(), before);
    EXPECT_LE(record.datestamp(), QDateTime::currentDateTime());
    // isEmpty() is also true for a null QString, so the second half is what tells an empty text
    // from an unset one.
    EXPECT_TRUE(record.title().isEmpty() && !record.title().isNull());
    EXPECT_TRUE(record.data().isEmpty() && !record.data().isNull());
    EXPECT_TRUE(record.dataArray().isEmpty());
    EXPECT_TRUE(record.type().isNull());
    EXPECT_EQ(record.version(), 0);
    EXPECT_EQ(record.parentBoxObject(), nullptr);
}

TEST(WickleResultObject, ArchiveKeepsFourFieldsOnly)
{
    auto entry = std::make_shared<WickleResultObject>();
    // The 250 milliseconds would expose an archive that rounds to whole seconds, and UTC keeps the
    // test independent of the machine's time zone.
    entry->setDatestamp(QDateTime(QDate(2008, 1, 2), QTime(3, 4, 5, 250), QTimeZone::utc()));
    entry->setTitle("Feed-");
    entry->setData("text");
    entry->setType("String");
    auto run = std::make_shared<WickleResultObject>();
    run->setTitle("Process Results");
    // One entry listed twice plus a plain string covers a repeated reference and a value that is
    // not a record.
    run->setDataArray(
        {QVariant::fromValue(entry), QVariant::fromValue(entry), QStringLiteral("s")});
    const auto box = std::make_shared<BoxBaseObj>();
    // Set so that a null parent after reading means the link was left out of the archive.
    run->setParentBoxObject(box);

    const QByteArray data = Archiver::archivedDataWithRootObject(run);
    const auto back = std::dynamic_pointer_cast<WickleResultObject>(
        Unarchiver::unarchiveArchivableObjectWithData(data));
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->version(), WickleResultObject::WKRVersion);
    EXPECT_EQ(back->title(), "Process Results");
    EXPECT_EQ(back->parentBoxObject(), nullptr);
    EXPECT_TRUE(back->type().isNull());
    ASSERT_EQ(back->dataArray().size(), 3);
    const auto entryBack = back->dataArray().at(0).value<WickleResultPtr>();
    ASSERT_NE(entryBack, nullptr);
    // Compares pointers, so two equal copies would fail.
    EXPECT_EQ(entryBack, back->dataArray().at(1).value<WickleResultPtr>()); // written once
    EXPECT_EQ(entryBack->datestamp(), entry->datestamp());
    EXPECT_EQ(entryBack->title(), "Feed-");
    EXPECT_EQ(entryBack->data(), "text");
    // The entry had the type "String" when it was written, so null shows that the archive drops
    // it.
    EXPECT_TRUE(entryBack->type().isNull());
    EXPECT_EQ(back->dataArray().at(2), QVariant(QStringLiteral("s")));
    EXPECT_EQ(Archiver::archivedDataWithRootObject(back), data);
}

TEST(WickleResultObject, ParentsAndSpecifier)
{
    const auto box = std::make_shared<RecordListingBox>();
    box->setTitle("Results");
    QList<WickleResultPtr> runs;
    for (int i = 0; i < 3; ++i) {
        runs << std::make_shared<WickleResultObject>();
        // A specifier needs both the parent link and, on the next line, the entry in the box's
        // list.
        runs.last()->setParentBoxObject(box);
        box->records << QVariant::fromValue(runs.last());
    }
    const auto specifier = runs[2]->objectSpecifier();
    ASSERT_NE(specifier, nullptr);
    EXPECT_EQ(specifier->form, ObjectSpecifier::Form::Index);
    EXPECT_EQ(specifier->key, "dataArray");
    // Counted from zero: the record appended third has index 2.
    EXPECT_EQ(specifier->index, 2);
    ASSERT_NE(specifier->container, nullptr);
    EXPECT_EQ(specifier->container->name, "Results");

    const auto entry = std::make_shared<WickleResultObject>();
    EXPECT_EQ(entry->objectSpecifier(), nullptr);
    entry->setParentBoxObject(box); // a parent that does not list it
    EXPECT_EQ(entry->objectSpecifier(), nullptr);

    ConsoleCapture console;
    // A null parent leaves the earlier one in place and writes one warning line.
    runs[0]->setParentObject(nullptr);
    EXPECT_EQ(runs[0]->parentObject().get(), static_cast<ScriptableObject*>(box.get()));
    EXPECT_EQ(
        console.lines(),
        QStringList{"WickleResultObject:setParentObject:WARNING:Passed nil to set as parent."});
}

TEST(WickleResultObject, RefusesAFieldOfTheWrongKind)
{
    // A record whose date field holds a text.
    struct BadRecord : WickleResultObject
    {
        // Puts a text where the date belongs, followed by values of the usual kinds.
        void encodeWithCoder(Archiver& coder) const override
        {
            coder.encodeObject(QStringLiteral("yesterday"));
            coder.encodeObject(QStringLiteral("t"));
            coder.encodeObject(QStringLiteral("d"));
            coder.encodeObject(QVariantList(), Archiver::Mutability::Mutable);
        }
    };
    const QByteArray data = Archiver::archivedDataWithRootObject(std::make_shared<BadRecord>());
    // One bad field makes the whole read return null, not a record without a date.
    EXPECT_EQ(Unarchiver::unarchiveArchivableObjectWithData(data), nullptr);
}
} // namespace
