#include "engine/exports/workers/MySQLClientInput.h"

#include "toolkit/foundation/StringEncodings.h"

#include <gtest/gtest.h>

namespace {

// The texts one after the other, those at odd places given as their ASCII bytes.
MySQLClientInput::NextText oddTextsAsBytes(const QStringList& texts)
{
    return [texts, next = qsizetype(0)](MySQLClientInput::Piece& piece) mutable {
        if (next < texts.size()) {
            if (next % 2 == 1)
                piece.ascii = texts.at(next).toLatin1();
            else
                piece.text = texts.at(next);
            ++next;
        }
        return next < texts.size();
    };
}

// All the bytes the client would read, and how many pieces they came in.
QByteArray allClientBytes(const QStringList& texts, unsigned long encoding, bool oddAsBytes,
                          int* pieces)
{
    MySQLClientInput input(encoding,
                           oddAsBytes ? oddTextsAsBytes(texts) : MySQLClientInput::ofPieces(texts));
    QByteArray all;
    *pieces = 0;
    for (bool more = true; more;) {
        QByteArray piece;
        more = input(piece);
        all += piece;
        ++*pieces;
    }
    return all;
}

} // namespace

// Made piece by piece, the input is the bytes of the whole text encoded at once, ended by
// one line feed unless it ends with one, however the pieces and the runs fall.
TEST(MySQLClientInput, GivesTheBytesOfTheWholeTextEndedOnce)
{
    const QString pair = QStringLiteral("\U0001F600");
    // A pair across every boundary of the encoded runs and of the pieces.
    QString long1;
    while (long1.size() < 700 * 1024)
        long1 += QStringLiteral("caf\u00e9 ") + pair;
    QStringList statements;
    for (int i = 0; i < 20000; ++i)
        statements << QStringLiteral("INSERT INTO t VALUES ('\u00e9%1');").arg(i);
    // Text and bytes in turn: short and long, a line feed ending the bytes or the text.
    QStringList inTurn;
    for (int i = 0; i < 5000; ++i)
        inTurn << QStringLiteral("caf\u00e9 %1").arg(i) << QStringLiteral("\\r%1").arg(i);
    inTurn << QString(300 * 1024, u'x') << QString(600 * 1024, u'y') << QStringLiteral("\u00e9");
    struct Case
    {
        const char* name;
        QStringList texts;
        unsigned long encoding;
        bool oddAsBytes = false;
    };
    const Case cases[] = {
        {"nothing", {}, StringEncodings::UTF8},
        {"empty texts", {QString(), QStringLiteral("")}, StringEncodings::UTF8},
        {"ended already", {QStringLiteral("a;\n")}, StringEncodings::UTF8},
        {"ended in an earlier text", {QStringLiteral("a;\n"), QString()}, StringEncodings::UTF8},
        {"a long value among short texts",
         {QStringLiteral("INSERT ('"), long1, QStringLiteral("')")},
         StringEncodings::UTF8},
        {"many statements", statements, StringEncodings::UTF8},
        {"many statements, a converter's encoding", statements, StringEncodings::WindowsCP1252},
        {"Latin-1",
         {QStringLiteral("caf\u00e9"), QStringLiteral("\r\n")},
         StringEncodings::ISOLatin1},
        {"text and bytes in turn", inTurn, StringEncodings::UTF8, true},
        {"text and bytes in turn, a converter's encoding", inTurn, StringEncodings::WindowsCP1252,
         true},
        {"bytes last, ended",
         {QStringLiteral("\u00e9"), QStringLiteral("a;\n")},
         StringEncodings::UTF8,
         true},
        {"bytes last",
         {QStringLiteral("\u00e9"), QStringLiteral("a;")},
         StringEncodings::UTF8,
         true},
        {"empty bytes",
         {QStringLiteral("\u00e9\n"), QString(), QString()},
         StringEncodings::UTF8,
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString whole = c.texts.join(QString());
        bool ok = false;
        const QByteArray expected = StringEncodings::encode(
            whole.endsWith(u'\n') ? whole : whole + u'\n', quint32(c.encoding), true, &ok);
        ASSERT_TRUE(ok);
        int pieces = 0;
        const QByteArray bytes = allClientBytes(c.texts, c.encoding, c.oddAsBytes, &pieces);
        EXPECT_EQ(bytes.size(), expected.size());
        EXPECT_TRUE(bytes == expected);
        // No piece is much larger than a pipe's share: large input comes in several.
        EXPECT_GE(pieces, int(expected.size() / (512 * 1024)));
    }
}
