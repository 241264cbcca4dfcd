// The table of what a processor's step made ahead of its run, taken in the run's input order,
// which for pages that finished loading in another order is not the order they arrived in.
#include "engine/processors/MadeAheadTable.h"

#include "toolkit/data/BoxDataObj.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

namespace {

StepMadeAhead madeAheadValue(const QString& text)
{
    return StepMadeAhead{{QVariant(text), std::nullopt}, {}, {}};
}

} // namespace

TEST(MadeAheadTable, EachInputGetsWhatWasMadeOfItWhateverTheOrder)
{
    struct Case
    {
        const char* name;
        std::vector<int> taken; // indexes of the inputs, added 0, 1, 2, 3
    };
    const Case cases[] = {{"in arrival order", {0, 1, 2, 3}},
                          {"the last first", {3, 0, 1, 2}},
                          {"backwards", {3, 2, 1, 0}},
                          {"out of order, then in order", {1, 0, 2, 3}},
                          {"the middle first", {2, 0, 1, 3}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MadeAheadTable table;
        std::vector<std::shared_ptr<BoxDataObj>> inputs;
        for (int i = 0; i < 4; ++i) {
            inputs.push_back(BoxDataObj::create());
            table.add(inputs.back(), madeAheadValue(QStringLiteral("made of %1").arg(i)));
        }
        const auto stranger = BoxDataObj::create();
        EXPECT_FALSE(table.take(stranger));
        for (int i : c.taken) {
            std::optional<StepMadeAhead> made = table.take(inputs.at(i));
            ASSERT_TRUE(made) << i;
            EXPECT_EQ(std::move(*made).replay().value.toString(),
                      QStringLiteral("made of %1").arg(i));
            // What was taken is gone: the run applies each step once.
            EXPECT_FALSE(table.take(inputs.at(i))) << i;
        }
    }
}

// A step that made more than a value gives it all back: the Latin-1 bytes of its text, or
// what it threw, thrown again where the run applies it.
TEST(MadeAheadTable, WhatAStepMadeBesidesItsValueComesBack)
{
    MadeAheadTable table;
    const auto bytes = BoxDataObj::create();
    const auto thrown = BoxDataObj::create();
    table.add(bytes, StepMadeAhead{{QVariant(), QByteArray("caf\xe9")}, {}, {}});
    table.add(thrown,
              StepMadeAhead{{}, {}, std::make_exception_ptr(std::runtime_error("step failed"))});
    std::optional<StepMadeAhead> failed = table.take(thrown);
    ASSERT_TRUE(failed);
    EXPECT_THROW(std::move(*failed).replay(), std::runtime_error);
    std::optional<StepMadeAhead> made = table.take(bytes);
    ASSERT_TRUE(made);
    EXPECT_EQ(std::move(*made).replay().latin1, QByteArray("caf\xe9"));
}
