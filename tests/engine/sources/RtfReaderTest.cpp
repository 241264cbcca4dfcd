/*
 * Runs a table of small RTF byte strings through the reader and compares the plain text that comes
 * back, a null string standing for input that is refused.
 */
#include "engine/sources/RtfReader.h"

#include <QList>

#include <gtest/gtest.h>

namespace {

TEST(RtfReader, PlainTextOfCommonConstructs)
{
    struct Case
    {
        const char* name;
        QByteArray rtf;
        QString text; // null: not readable
    };
    // The negative unicode case is a signed 16-bit number: 65536 - 4064 = 61472, which is 0xF020.
    const QList<Case> cases = {
        {"paragraphs and tabs", "{\\rtf1 one\\par two\\tab three}", "one\ntwo\tthree"},
        {"tables skipped",
         "{\\rtf1{\\fonttbl{\\f0 Times;}}{\\colortbl;\\red0\\green0\\blue0;}\\f0 body}", "body"},
        {"ignorable destination", "{\\rtf1{\\*\\generator Writer;}text}", "text"},
        {"hex escapes in 1252", "{\\rtf1\\ansi\\ansicpg1252 caf\\'e9 \\'93q\\'94}",
         QString::fromUtf8("caf\xc3\xa9 \xe2\x80\x9cq\xe2\x80\x9d")},
        {"unicode with fallback", "{\\rtf1\\uc1 a\\u8364?b}",
         QString::fromUtf8("a\xe2\x82\xac"
                           "b")},
        {"negative unicode", "{\\rtf1\\u-4064?}", QString(QChar(0xF020))},
        {"escaped braces", "{\\rtf1 \\{x\\}\\\\}", "{x}\\"},
        {"source line ends ignored", "{\\rtf1 a\nb\r\nc}", "abc"},
        {"not rtf", "plain text", QString()},
        {"unbalanced", "{\\rtf1 {open", QString()},
        {"too many closings", "{\\rtf1 x}}", QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString text = RtfReader::plainTextFromRtf(c.rtf, 1);
        // Qt compares a null string equal to an empty one, so the next check alone would let an
        // empty answer pass for a refusal.
        EXPECT_EQ(text.isNull(), c.text.isNull());
        EXPECT_EQ(text, c.text);
    }
}

} // namespace
