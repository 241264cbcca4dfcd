/*
 * Runs small shell scripts through FilterRun::run and compares the result it returns: whether the
 * program started, whether it ended in time, whether its exit status was zero, and its standard
 * output. The first test hands the input over whole; the second leaves it empty and supplies
 * pieces through the nextInput callback of the options. Both feed a text of some two megabytes, so
 * that writing and reading must go on side by side.
 */
#include "toolkit/tasks/FilterRun.h"

#include "tests/toolkit/tasks/Shell.h"

#include <gtest/gtest.h>

namespace {

// More than a pipe holds in either direction, so that a runner that wrote all before it
// read would never end.
QByteArray manyLines()
{
    QByteArray bytes;
    // Six fixed bytes a line and one to six digits make 2,288,890 bytes.
    for (int i = 0; i < 200'000; ++i)
        bytes += "line " + QByteArray::number(i) + '\n';
    return bytes;
}

} // namespace

TEST(FilterRun, GivesTheStandardOutputOfAProgramThatEnded)
{
    const QByteArray lines = manyLines();
    struct Case
    {
        const char* name;
        QString program;
        QString script;
        QByteArray input;
        int limit;
        // The three flags part the ways a run can end: exit 3 gives true, true, false with its
        // output kept, while the time limit gives true, false, false and drops the word already
        // printed.
        bool started, finished, exitedZero;
        QByteArray output;
    };
    const Case cases[] = {
        {"input through, errors dropped", kSh, "echo warning >&2; cat; echo warning >&2", lines,
         60000, true, true, true, lines},
        {"no input: standard input is at its end",
         kSh,
         "cat; echo done",
         {},
         60000,
         true,
         true,
         true,
         "done\n"},
        {"a failing exit status",
         kSh,
         "echo partial; exit 3",
         {},
         60000,
         true,
         true,
         false,
         "partial\n"},
        {"a program that stops reading its input", kSh, "head -c 5; echo", lines, 60000, true, true,
         true, "line \n"},
        {"past the time limit", kSh, "echo early; exec sleep 30", {}, 200, true, false, false, {}},
        {"no such program", "/nonexistent/quill-filter", "", {}, 60000, false, false, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const FilterRun run =
            FilterRun::run(c.program, {QStringLiteral("-c"), c.script}, c.input, c.limit);
        EXPECT_EQ(run.started, c.started);
        EXPECT_EQ(run.finished, c.finished);
        EXPECT_EQ(run.exitedZero, c.exitedZero);
        EXPECT_EQ(run.output, c.output);
    }
}

// Input asked for piece by piece arrives whole and in order, an empty piece on the way
// included; a program that stops reading is not handed the rest.
TEST(FilterRun, TakesItsInputPieceByPieceAsItIsWritten)
{
    const QByteArray lines = manyLines();
    struct Case
    {
        const char* name;
        QString script;
        QByteArray output;
        bool allAsked;
    };
    const Case cases[] = {
        {"all of it", "cat", lines, true},
        {"a program that stops reading its input", "head -c 5; echo", "line \n", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        qsizetype handed = 0;
        int asked = 0;
        FilterRun::Options options;
        options.nextInput = [&](QByteArray& piece) {
            ++asked;
            // The callback still returns true for the empty piece, so emptiness must not be taken
            // for the end.
            if (asked != 3) { // the third piece is empty
                piece = lines.mid(handed, 70000);
                handed += piece.size();
            }
            // False comes with the last bytes: 32 pieces of 70,000 and one of 48,890.
            return handed < lines.size();
        };
        const FilterRun run =
            FilterRun::run(kSh, {QStringLiteral("-c"), c.script}, {}, 60000, options);
        EXPECT_TRUE(run.finished);
        EXPECT_TRUE(run.exitedZero);
        EXPECT_EQ(run.output, c.output);
        EXPECT_EQ(handed == lines.size(), c.allAsked);
    }
}
