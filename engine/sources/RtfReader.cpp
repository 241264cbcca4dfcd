#include "engine/sources/RtfReader.h"

#include <QList>
#include <QStringDecoder>

namespace {

// Windows-1252 differs from Latin 1 only in 0x80-0x9f.
const char16_t kCp1252High[32] = {0x20AC, 0xFFFD, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                  0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0xFFFD, 0x017D, 0xFFFD,
                                  0xFFFD, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                  0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0xFFFD, 0x017E, 0x0178};

// Outside 0x80-0x9f the byte value is the code point, so the table covers just these 32 values:
// 0x93 reads index 19 with the Windows flag and stays U+0093 without it.
QChar byteToChar(unsigned char byte, bool windows)
{
    if (windows && byte >= 0x80 && byte < 0xa0)
        return QChar(kCp1252High[byte - 0x80]);
    return QChar(byte);
}

// Matches the whole control word, case included and without its number. A word that is not listed
// does not hide the text of its group.
bool isSkippedDestination(const QByteArray& word)
{
    static const QList<QByteArray> skipped = {"fonttbl",
                                              "colortbl",
                                              "stylesheet",
                                              "info",
                                              "pict",
                                              "header",
                                              "footer",
                                              "headerl",
                                              "headerr",
                                              "footerl",
                                              "footerr",
                                              "footnote",
                                              "object",
                                              "themedata",
                                              "colorschememapping",
                                              "datastore",
                                              "latentstyles",
                                              "listtable",
                                              "listoverridetable",
                                              "rsidtbl",
                                              "generator",
                                              "xmlnstbl",
                                              "filetbl",
                                              "revtbl",
                                              "pgdsctbl"};
    return skipped.contains(word);
}

// Settings that a group inherits from the one around it and that end with its closing brace.
struct GroupState
{
    // Nested groups copy a set flag, so everything inside a skipped destination stays out of the
    // text.
    bool skip = false;
    int unicodeSkip = 1;
};

} // namespace

QString RtfReader::plainTextFromRtf(const QByteArray& rtf, int encoding)
{
    if (!rtf.startsWith("{\\rtf"))
        return {};
    // The search covers the whole document, so the Windows mapping already holds for bytes ahead
    // of the \ansicpg word.
    bool windows = encoding == 12 || rtf.contains("\\ansicpg1252");
    QString text = QStringLiteral("");
    QList<GroupState> stack;
    GroupState state;
    int pendingSkip = 0; // characters still to drop after a \u escape
    const qsizetype n = rtf.size();
    qsizetype i = 0;
    // Counts off a pending fallback character before looking at the skip flag, so a fallback is
    // used up even where no text is kept.
    auto put = [&](QChar c) {
        if (pendingSkip > 0) {
            --pendingSkip;
            return;
        }
        if (!state.skip)
            text += c;
    };
    while (i < n) {
        const char c = rtf.at(i);
        if (c == '{') {
            // The current state stays in force after the copy is saved, which is how the inner
            // group inherits it.
            stack.append(state);
            // A fallback never reaches across a brace, so the count ends here and at the closing
            // brace.
            pendingSkip = 0;
            ++i;
        } else if (c == '}') {
            // One closing brace too many: there is no outer state to return to.
            if (stack.isEmpty())
                return {};
            state = stack.takeLast();
            pendingSkip = 0;
            ++i;
        } else if (c == '\\') {
            ++i;
            if (i >= n)
                break;
            const char next = rtf.at(i);
            if (next == '\\' || next == '{' || next == '}') {
                put(QChar::fromLatin1(next));
                ++i;
            } else if (next == '\'') {
                bool ok = false;
                const int value = rtf.mid(i + 1, 2).toInt(&ok, 16);
                // Steps over the quote and two digits even if they are not hex. Near the end this
                // may pass n, which the loop condition allows for.
                i += 3;
                if (ok)
                    put(byteToChar(static_cast<unsigned char>(value), windows));
            } else if (next == '*') {
                // Marks the rest of the group as skipped, whatever control word comes next.
                state.skip = true;
                ++i;
            } else if (next == '~') {
                put(QChar(0x00A0));
                ++i;
            } else if (next == '\n' || next == '\r') {
                put(QLatin1Char('\n'));
                ++i;
            } else if ((next >= 'a' && next <= 'z') || (next >= 'A' && next <= 'Z')) {
                const qsizetype start = i;
                while (i < n
                       && ((rtf.at(i) >= 'a' && rtf.at(i) <= 'z')
                           || (rtf.at(i) >= 'A' && rtf.at(i) <= 'Z')))
                    ++i;
                const QByteArray word = rtf.mid(start, i - start);
                qsizetype numStart = i;
                if (i < n && rtf.at(i) == '-')
                    ++i;
                while (i < n && rtf.at(i) >= '0' && rtf.at(i) <= '9')
                    ++i;
                const QByteArray numText = rtf.mid(numStart, i - numStart);
                const bool hasNumber = !numText.isEmpty() && numText != "-";
                const int number = hasNumber ? numText.toInt() : 0;
                if (i < n && rtf.at(i) == ' ')
                    ++i; // the delimiter belongs to the control word
                if (word == "par" || word == "line" || word == "sect" || word == "page")
                    put(QLatin1Char('\n'));
                else if (word == "tab")
                    put(QLatin1Char('\t'));
                else if (word == "emdash")
                    put(QChar(0x2014));
                else if (word == "endash")
                    put(QChar(0x2013));
                else if (word == "lquote")
                    put(QChar(0x2018));
                else if (word == "rquote")
                    put(QChar(0x2019));
                else if (word == "ldblquote")
                    put(QChar(0x201C));
                else if (word == "rdblquote")
                    put(QChar(0x201D));
                else if (word == "bullet")
                    put(QChar(0x2022));
                else if (word == "uc" && hasNumber)
                    state.unicodeSkip = qMax(0, number);
                else if (word == "u" && hasNumber) {
                    const int code = number < 0 ? number + 65536 : number;
                    if (!state.skip && pendingSkip == 0)
                        text += QChar(char16_t(code));
                    pendingSkip = state.unicodeSkip;
                } else if (word == "ansicpg")
                    windows = number == 1252;
                else if (isSkippedDestination(word))
                    state.skip = true;
            } else {
                ++i; // other control symbols carry no text
            }
        } else if (c == '\n' || c == '\r') {
            ++i; // line ends in the source are not text
        } else {
            put(byteToChar(static_cast<unsigned char>(c), windows));
            ++i;
        }
    }
    // Some group was never closed, as in a document cut short.
    if (!stack.isEmpty())
        return {};
    return text;
}
