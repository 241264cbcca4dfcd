// The run's walk over real boxes: static text through two processors into a results box.
#include "document/BoxGraphRun.h"
#include "engine/processors/BoxProcessorObject.h"
#include "engine/sources/BoxSourceObject.h"
#include "engine/sources/SourceTypeKeys.h"
#include "toolkit/data/BoxDataObj.h"

#include "tests/support/PrivateDefaults.h"
#include "tests/support/RecordingBox.h"

#include <gtest/gtest.h>

namespace {

BoxPtr staticText(const QString& title, const QString& text)
{
    auto box = std::make_shared<BoxSourceObject>();
    box->setTitle(title);
    box->setType(QStringLiteral("Source"));
    box->setSubtype(QUILSourceObjTypeKeyStaticText);
    box->setSourceStaticText(text);
    box->setIsEnabled(true);
    return box;
}

BoxPtr findReplace(const QString& title, const QString& find, const QString& replace)
{
    auto box = BoxProcessorObject::create();
    box->setTitle(title);
    box->setType(QStringLiteral("Processor"));
    box->setSubtype(QStringLiteral("Find/Replace"));
    box->setFindString(find);
    box->setReplaceString(replace);
    box->setIsEnabled(true);
    return box;
}

QString payloadOf(const QVariant& delivery)
{
    const QVariantList values = delivery.toList();
    if (values.size() != 1)
        return QStringLiteral("<%1 values>").arg(values.size());
    const auto object = BoxDataObj::fromVariant(values.first());
    return object ? object->boxDataObject().toString() : QStringLiteral("<not data>");
}

// A command-line run lets every box drop its values once the boxes it feeds have them; the
// window session keeps them for the user to look at. What arrives is the same.
TEST(BoxGraphRun, CommandLineRunLetsGoOfHandedValues)
{
    RecordingBox::startTest();
    PrivateDefaults defaults;
    for (bool release : {false, true}) {
        SCOPED_TRACE(release);
        const BoxPtr source = staticText("S", "aaa");
        const BoxPtr first = findReplace("P", "a", "b");
        const BoxPtr second = findReplace("Q", "b", "c");
        const auto results = RecordingBox::make("R", "Results");
        const auto beside = RecordingBox::make("B", "Results");
        RecordingBox::connect(source, first);
        RecordingBox::connect(first, beside);
        RecordingBox::connect(first, second);
        RecordingBox::connect(second, results);
        BoxGraphRun::Rules rules;
        rules.resultsHearTheSourceTitle = true;
        rules.releaseHandedValues = release;
        BoxGraphRun::run({source, first, second, results, beside}, rules);

        ASSERT_EQ(results->received.size(), 1);
        EXPECT_EQ(payloadOf(results->received.first()), "ccc");
        ASSERT_EQ(beside->received.size(), 1);
        EXPECT_EQ(payloadOf(beside->received.first()), "bbb");
        for (const BoxPtr& box : {source, first, second})
            EXPECT_EQ(box->valueArray().isEmpty(), release) << box->title().toStdString();
    }
}

} // namespace
