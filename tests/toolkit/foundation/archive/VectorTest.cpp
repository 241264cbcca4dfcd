/*
 * Decodes archives stored as files and checks the values, and for many of them also that encoding
 * the value again gives the file's exact bytes. The main test runs through a table that pairs a
 * file name with the text describeValue must produce and with the way to re-encode. The remaining
 * tests look at what that text does not cover: runs sharing attributes, class versions, and the
 * refusal of a broken archive.
 */
#include <gtest/gtest.h>

#include <QFile>

#include "tests/toolkit/foundation/archive/ValueDescription.h"
#include "toolkit/foundation/archive/Archiver.h"
#include "toolkit/foundation/archive/StyledText.h"
#include "toolkit/foundation/archive/Unarchiver.h"

namespace {

// A vector that cannot be read fails the test: an empty input would be refused as well,
// and a test of a refusal would pass without its vector.
QByteArray readVector(const char* name)
{
    // The directory macro has to be a string literal, since it is joined to the path at compile
    // time.
    QFile file(QStringLiteral(QUILL_SHARED_DIR "/formats/typedstream-vectors/")
               + QString::fromLatin1(name));
    if (!file.open(QIODevice::ReadOnly)) {
        // ADD_FAILURE records the failure and carries on; the fatal macros return without a value
        // and so cannot be used in a function that returns one. The caller then receives empty
        // bytes.
        ADD_FAILURE() << "cannot read the vector " << file.fileName().toStdString() << ": "
                      << file.errorString().toStdString();
        return {};
    }
    const QByteArray bytes = file.readAll();
    EXPECT_FALSE(bytes.isEmpty()) << "the vector " << name << " is empty";
    return bytes;
}

// Same re-encodes with the archiver's immutable setting, Mutable with the mutable one, and No
// skips the step. The choice has to come from the table because decoding drops the difference: the
// NSString and NSMutableString vectors both come back as s"Hello, world".
enum class Reencode { Same, Mutable, No };

struct VectorCase
{
    const char* file;
    // In the notation of describeValue, so the number's type is checked too: "q333" fails if the
    // reader returns an int.
    const char* expected;
    Reencode reencode;
};

// What the platform's archiver stored in each vector, and whether writing the decoded value
// again must give the very same bytes. "No" marks vectors whose bytes depend on things the
// decoded value does not keep: dictionary hash order, shared instances, a URL's base.
const VectorCase vectorCases[] = {
    {"crabstep-NSString", "s\"Hello, world\"", Reencode::Same},
    {"crabstep-NSMutableString", "s\"Hello, world\"", Reencode::Mutable},
    {"crabstep-NSAttributedString", "styled(\"Hello, world\";12{})", Reencode::Same},
    {"crabstep-NestedAttributed", "[styled(\"styled\";6{})]", Reencode::Same},
    {"crabstep-NSData", "x'deadbeef007f'", Reencode::Same},
    {"crabstep-NSMutableData", "x'deadbeef'", Reencode::Mutable},
    {"crabstep-NumberBool", "c1", Reencode::Same},
    {"crabstep-NumberInt", "i42", Reencode::Same},
    {"crabstep-NumberFloat", "f3.5", Reencode::Same},
    {"crabstep-NumberDouble", "d100.5", Reencode::Same},
    {"crabstep-NumberInt64", "q-9000000000", Reencode::Same},
    {"crabstep-NSArray", "[s\"a\",q1,s\"b\"]", Reencode::Same},
    {"crabstep-NSMutableArray", "[s\"x\",q2]", Reencode::Mutable},
    {"crabstep-NSArrayEmpty", "[]", Reencode::Same},
    {"crabstep-NSArrayWithNull", "[s\"x\",null,s\"y\"]", Reencode::Same},
    {"crabstep-NSArrayNested", "[s\"top\",[q1,q2]]", Reencode::Same},
    {"crabstep-NSDictionary", "{k1:q1,k2:s\"v\"}", Reencode::No},
    {"crabstep-NSMutableDictionary", "{key:q9}", Reencode::Mutable},
    {"crabstep-NSDictionaryNested", "{arr:[q1,q2],data:x'0102',num:q7}", Reencode::No},
    // A set comes back as a list in the order of the file.
    {"crabstep-NSSet", "[s\"s2\",s\"s1\"]", Reencode::No},
    {"crabstep-NSMutableSet", "[s\"m1\"]", Reencode::No},
    {"crabstep-NSDate", "date(2001-09-09T01:46:40.000Z)", Reencode::Same},
    {"crabstep-NSDateFractional", "date(2023-03-08T20:26:40.523Z)", Reencode::Same},
    {"crabstep-NSURL", "url(https://example.com/path?q=1)", Reencode::Same},
    {"crabstep-NSURLRelative", "url(https://example.com/dir/page.html)", Reencode::No},
    {"uetchy-NSString", "s\"abcdefgABCDEFG!?@[]/+*^&-_\"", Reencode::Same},
    {"uetchy-NSStringNil", "s\"\"", Reencode::Same},
    {"uetchy-NSNumberWith3digits", "q333", Reencode::Same},
    {"uetchy-NSNumberWith5digits", "q55555", Reencode::Same},
    {"uetchy-NSNumberWithMinus5digits", "q-55555", Reencode::Same},
    {"uetchy-NSNumberWithULongLong", "Q18446744073709551613", Reencode::Same},
    {"uetchy-NSNumberWithFloat", "d0.1358", Reencode::Same},
    {"uetchy-NSArrayWithMixedType", "[s\"abc\",q123,d0.5,c1]", Reencode::Same},
    {"uetchy-NSArrayWithBool", "[c1,c0]", Reencode::Same},
    {"uetchy-NSArrayWithNestedArray", "[s\"first\",[s\"second\",[s\"third\",q3],q2],q1]",
     Reencode::Same},
    {"uetchy-NSDictionary", "{key:q123}", Reencode::Same},
};

} // namespace

// Takes each table row through decoding, description and, unless the row says No, encoding. Only
// the empty-file check is fatal; the other checks let the loop go on to the next vector, with
// SCOPED_TRACE naming the file in the message.
TEST(TypedStreamVectors, DecodeToTheValuesTheyHoldAndWriteBackTheSameBytes)
{
    for (const VectorCase& c : vectorCases) {
        SCOPED_TRACE(c.file);
        const QByteArray data = readVector(c.file);
        // Leaves the whole test, not just this row, as there is nothing to decode after a failed
        // read.
        ASSERT_FALSE(data.isEmpty());
        Unarchiver reader(data);
        const QVariant value = reader.decodeObject();
        EXPECT_FALSE(reader.failed()) << reader.errorString().toStdString();
        // Catches a reader that returns the right value but leaves bytes of the file unread.
        EXPECT_TRUE(reader.isAtEnd());
        EXPECT_EQ(describeValue(value).toStdString(), c.expected);
        if (c.reencode == Reencode::No)
            continue;
        const QByteArray again = Archiver::archivedDataWithRootObject(
            value,
            c.reencode == Reencode::Mutable ? Archiver::Mutability::Mutable
                                            : Archiver::Mutability::Immutable);
        // Compared as hex text so that a mismatch prints readable bytes.
        EXPECT_EQ(again.toHex().toStdString(), data.toHex().toStdString());
    }
}

// Runs 1 and 3 must carry equal attributes, while runs 0 and 2 must each differ from run 1.
// Equality alone would also hold if the reader gave every run the same attributes, so the
// inequalities are needed.
TEST(TypedStreamVectors, StylesWithARepeatedIdShareTheirAttributes)
{
    const QVariant value =
        Unarchiver::unarchiveObjectWithData(readVector("crabstep-TextStylesMixed"));
    ASSERT_EQ(value.metaType(), QMetaType::fromType<StyledText>());
    const StyledText text = value.value<StyledText>();
    EXPECT_EQ(text.string(), QStringLiteral("Underline normal jitter normal"));
    // Fatal, because the at() calls below need indexes up to 3 to exist.
    ASSERT_EQ(text.runs().size(), 4);
    // The run lengths have to account for the string, which the attribute comparisons would not
    // notice.
    EXPECT_TRUE(text.runsCoverString());
    EXPECT_EQ(text.runs().at(1).attributes, text.runs().at(3).attributes);
    EXPECT_NE(text.runs().at(1).attributes, text.runs().at(2).attributes);
    EXPECT_NE(text.runs().at(0).attributes, text.runs().at(1).attributes);
}

// The loop asks only that each archive is read to its end and gives a list; the contents are
// checked for the nested strings alone.
TEST(TypedStreamVectors, BackReferencedClassesAndCStringsDecode)
{
    for (const char* file : {"crabstep-NestedStrings", "crabstep-NestedData",
                             "crabstep-NestedContainers", "crabstep-NestedScalars"}) {
        SCOPED_TRACE(file);
        Unarchiver reader(readVector(file));
        const QVariant value = reader.decodeObject();
        EXPECT_FALSE(reader.failed()) << reader.errorString().toStdString();
        EXPECT_TRUE(reader.isAtEnd());
        EXPECT_EQ(value.metaType().id(), QMetaType::QVariantList);
    }
    Unarchiver reader(readVector("crabstep-NestedStrings"));
    EXPECT_EQ(describeValue(reader.decodeObject()), QStringLiteral("[s\"imm\",s\"mut\"]"));
    // Versions are asked of the same reader after it has decoded the archive, because they are
    // those the archive recorded. A result of -1 stands apart from 0, which is a real version, as
    // NSArray shows.
    EXPECT_EQ(reader.versionForClassName(QStringLiteral("NSMutableString")), 1);
    EXPECT_EQ(reader.versionForClassName(QStringLiteral("NSArray")), 0);
    EXPECT_EQ(reader.versionForClassName(QStringLiteral("BoxDataObj")), -1);
}

// Tries both ways of reading: the reader object must report the failure with a message, and the
// static helper, which returns only a variant, must signal it with an invalid one.
TEST(TypedStreamVectors, TheBrokenVectorIsRefused)
{
    Unarchiver reader(readVector("crabstep-ExtraData.bad"));
    const QVariant value = reader.decodeObject();
    EXPECT_TRUE(reader.failed());
    EXPECT_FALSE(reader.errorString().isEmpty());
    EXPECT_FALSE(
        Unarchiver::unarchiveObjectWithData(readVector("crabstep-ExtraData.bad")).isValid());
}
