#pragma once

#include "core/CoreExport.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QVariantList>

#include <optional>
#include <vector>

class PageText;
class TextTable;

// A character range (location, length) in a text, counted in UTF-16 units.
struct TextRange
{
    qsizetype location = 0;
    qsizetype length = 0;

    qsizetype end() const { return location + length; }
    bool operator==(const TextRange&) const = default;
};

// The text toolkit: regular expressions, literal find/replace, extraction and cleaning,
// HTML tag and table parsing, decoding downloaded bytes, summaries, and arrays written out
// as delimited text or HTML tables. Used through short-lived instances and class methods;
// an instance keeps the text of its last error.
//
// Where a result may be "none", an optional list is empty-optional and a text is a null
// QString; an empty list or empty text is a real (empty) result.
class QUILL_CORE_EXPORT TextProcessor
{
public:
    TextProcessor();

    QString lastError() const { return m_lastError; }
    void setLastError(const QString& error) { m_lastError = error; }

    // ---- Regular expressions (POSIX; see TextProcessorRegex.cpp) ----
    // Every non-empty match, in order; none when the pattern does not compile.
    std::optional<QVariantList> doRegexOnUsingPatternUsingExtendedRegexIgnoringCaseUsingNewlines(
        const QString& subject, const QString& pattern, bool extended, bool ignoreCase,
        bool newlines);
    // The same matches held as one table, which reads as that list: one buffer rather than a
    // QString and a QVariant for each of many matches.
    std::optional<TextTable> doRegexTableOnUsingPatternUsingExtendedRegexIgnoringCaseUsingNewlines(
        const QString& subject, const QString& pattern, bool extended, bool ignoreCase,
        bool newlines);
    // The table on a text held as the Latin-1 bytes that spell it, which are its own matching
    // form: the matches are copied from the bytes, and the text is never widened to UTF-16.
    std::optional<TextTable> doRegexOnLatin1UsingPatternUsingExtendedRegexIgnoringCaseUsingNewlines(
        const QByteArray& subject, const QString& pattern, bool extended, bool ignoreCase,
        bool newlines);
    static std::optional<QVariantList>
    doRegexFactoryOnUsingPatternUsingExtendedRegexIgnoringCaseUsingNewlines(const QString& subject,
                                                                            const QString& pattern,
                                                                            bool extended,
                                                                            bool ignoreCase,
                                                                            bool newlines);
    void doRegexOnUsingPatternIntoArrayUsingExtendedRegexIgnoringCaseUsingNewlines(
        const QString& subject, const QString& pattern, QVariantList& array, bool extended,
        bool ignoreCase, bool newlines);
    // Every match replaced by the template with "$1".."$9" filled in; null when nothing
    // matched or the pattern does not compile (the latter is logged).
    static QString regexReplaceWithInIgnoringCaseUsingNewlinesReplaceInput(
        const QString& pattern, const QString& replacementTemplate, const QString& subject,
        bool ignoreCase, bool newlines, bool replaceInput);
    static QString regexReplaceWithInIgnoringCaseUsingNewlines(const QString& pattern,
                                                               const QString& replacementTemplate,
                                                               const QString& subject,
                                                               bool ignoreCase, bool newlines);

    // ---- Literal find/replace, case-insensitive ----
    void doFindAndReplaceAllWithStringInStringInPlace(const QString& find,
                                                      const QString& replacement, QString& text);
    // The same on a text held as the Latin-1 bytes that spell it, changed in place (copied
    // first while shared) into the bytes of what the text becomes. False, and the bytes as
    // they were, when the find text is not ASCII or the replacement not Latin-1.
    static bool replaceAllLatin1InPlace(const QString& find, const QString& replacement,
                                        QByteArray& text);
    // A null replacement deletes; an empty one replaces with nothing.
    QString doFindAndReplaceAllInNSStringWithString(const QString& find, const QString& text,
                                                    const QString& replacement);
    QString& doFindAndReplaceAllInStringWithString(const QString& find, QString& text,
                                                   const QString& replacement);
    QString doFindAndReplaceAllInNSStringWithStringConditionedUponFollowing(
        const QString& find, const QString& text, const QString& replacement,
        const QString& condition, bool following);

    // ---- Extraction and cleaning (TextProcessorExtraction.cpp) ----
    QVariantList
    doGetArrayOfTextBetweenStringsStartStringEndStringIgnoringCaseIncludeStartIncludeEnd(
        const QString& text, const QString& startString, const QString& endString, bool ignoreCase,
        bool includeStart, bool includeEnd);
    // The same over a page's bytes; the start and end strings search it like its text
    // (PageText::searchesLikeText), and only the pieces are decoded, into one table.
    TextTable doGetArrayOfTextBetweenStringsStartStringEndStringIgnoringCaseIncludeStartIncludeEnd(
        const PageText& page, const QString& startString, const QString& endString, bool ignoreCase,
        bool includeStart, bool includeEnd);
    QVariantList doGetArrayOfTextBetweenStringsStartStringEndStringIgnoringCase(
        const QString& text, const QString& startString, const QString& endString, bool ignoreCase);
    QVariantList OLDdoGetArrayOfTextBetweenStringsStartStringEndStringIgnoringCase(
        const QString& text, const QString& startString, const QString& endString, bool ignoreCase);
    void doGetTextBetweenStringsStartStringEndString(QString& text, const QString& startString,
                                                     const QString& endString);

    // position: 0 before, 1 centred, 2 after; none for any other value.
    std::optional<QVariantList> textNearInStringWithinPositionedIgnoringCaseAllowingOverlap(
        const QString& needle, const QString& text, uint within, int positioned, bool ignoreCase,
        bool allowOverlap);
    std::optional<QVariantList>
    textNearInStringWithinPositionedIgnoringCase(const QString& needle, const QString& text,
                                                 uint within, int positioned, bool ignoreCase);

    static QString excerptStartingAtEndingAt(const QString& text, int start, int end);
    static QString trimStringFrontAndBack(const QString& text, bool front, bool back);
    // The same trimming done on the text itself (no copy of what stays).
    static void trimStringFrontAndBackInPlace(QString& text, bool front, bool back);
    static QString convertToControlChars(const QString& text);
    static QString convertFromControlChars(const QString& text);
    static QString unifyLinefeedsTo(const QString& text, const QString& lineEnd);
    static QString doRot13WithCharSet(const QString& text, const QString& charSetName);
    static void doTestCharactersFactory(const QString& text);
    void doTestCharacters(const QString& text);

    QString doStripThisUnicharFromThisString(char16_t character, const QString& text);
    void doStripThisUnicharFromThisStringInPlace(char16_t character, QString& text);
    void OLDdoStripThisUnicharFromThisStringInPlace(char16_t character, QString& text);
    QString doStripThisCharacterFromThisString(char character, const QString& text);
    void doStripThisCharacterFromThisStringInPlace(char character, QString& text);

    void doStripBlankLinesInPlace(QString& text);
    // True when every character is CR, LF, space or tab (so also for the empty text).
    static bool stringContainsOnlyCRLFSPTAB(const QString& text);

    // The self-test of the class; throws SelfTestFailure at the first failed check.
    void textProcessorTestSuite();

    // ---- HTML tags and tables (TextProcessorHTML.cpp) ----
    // Every element the stack parsers hand out is a copy, so each level of nesting copies
    // the text inside it once more: elements nested deeper than this end the parse (with a
    // log line), which keeps the copies of a page within this many times its size.
    static constexpr int MaximumElementNesting = 16;
    void doStripTagsInPlace(QString& text);
    // trimStringFrontAndBackInPlace on both sides, then doStripTagsInPlace, with the text
    // written once.
    void doTrimAndStripTagsInPlace(QString& text);
    // ---- A text held as the Latin-1 bytes that spell it ----
    // Steps changing such a text in place (copied first while shared) into the bytes of what
    // the same step on the text gives: a large page then never widens to UTF-16 on its way
    // through a chain of them.
    // doTrimAndStripTagsInPlace when trimFirst, else doStripTagsInPlace.
    static void stripTagsLatin1InPlace(QByteArray& text, bool trimFirst);
    // trimStringFrontAndBackInPlace on both sides.
    static void trimLatin1InPlace(QByteArray& text);
    // Every occurrence of each of the characters taken out.
    static void removeLatin1CharactersInPlace(QByteArray& text, QByteArrayView characters);
    QVariantList doStackParseThisTagInThisHTMLOmittingTheTag(const QString& tag,
                                                             const QString& html,
                                                             bool omittingTheTag);
    QString removeTagFromThisHTMLOmittingTagContentsReturningTags(const QString& tag,
                                                                  const QString& html,
                                                                  bool omittingTagContents,
                                                                  bool returningTags);
    QString removeTagFromThisHTMLOmittingTagContents(const QString& tag, const QString& html,
                                                     bool omittingTagContents);
    QVariantList doParseHTMLTables(const QString& html);
    // The tables doParseHTMLTables cuts, as ranges of the page's bytes; nothing is copied.
    std::vector<TextRange> doParseHTMLTableRanges(const PageText& page);
    // doStackParseThisTagInThisHTMLOmittingTheTag with the tags kept, as ranges: of the
    // page's bytes, or of the text.
    std::vector<TextRange> doStackParseRangesOfThisTagInThisPage(const QString& tag,
                                                                 const PageText& page);
    std::vector<TextRange> doStackParseRangesOfThisTagInThisHTML(const QString& tag,
                                                                 const QString& html);
    QVariantList htmlTableToArray(const QString& table);
    // htmlTableToArray of the page's table at range, as rows of one table cut straight from
    // the page; false, with rows untouched, for a table holding another one.
    bool htmlTableToTable(const PageText& page, const TextRange& range, TextTable& rows);
    // Whether the page's table at range holds another table, which htmlTableToTable leaves.
    bool htmlTableHoldsTables(const PageText& page, const TextRange& range);
    // What htmlTableToTable takes for that table; nothing for a table holding another one.
    struct TableSize
    {
        qsizetype texts = 0;
        qsizetype characters = 0;
        qsizetype rows = 0;
    };
    std::optional<TableSize> htmlTableSize(const PageText& page, const TextRange& range);
    // htmlTableToTable adding the rows after those of rows (of rows or of tables), into the
    // room it has.
    bool appendHTMLTableRows(const PageText& page, const TextRange& range, TextTable& rows);
    QVariantList OLDhtmlTableToArray(QString& table);
    int doSubstr_CountInString(const QString& needle, const QString& text);
    QList<TextRange> doSortTheseTablesEnds(const QList<qsizetype>& starts,
                                           const QList<qsizetype>& ends);
    QList<TextRange> doGetOutermostNests(const QList<TextRange>& ranges);
    static int rangeSort(const TextRange& a, const TextRange& b);
    void testThisArray(const QVariantList& array);
    void testThisRangeArray(const QList<TextRange>& ranges);

    // ---- Encodings and summaries (TextProcessorEncodings.cpp) ----
    static QString unicodeFromDataWithEncodingHint(const QByteArray& data, const QString& hint);
    // The same; *latin1Reading tells whether the text is the bytes read one byte per
    // character (Latin-1), so that a caller may keep the bytes in place of the text.
    static QString unicodeFromDataWithEncodingHint(const QByteArray& data, const QString& hint,
                                                   bool* latin1Reading);
    static QString unicodeFromData(const QByteArray& data);
    // The same reading of bytes that come as text (program output, raw payloads): the charset
    // they declare, else UTF-8 when they are valid UTF-8, else the 8-bit encoding given (a
    // platform encoding number); null, not a lenient reading, when they do not decode in it.
    static QString unicodeFromDataOrNullInEncoding(const QByteArray& data, quint32 encoding);
    // The same, in the user's default text encoding.
    static QString unicodeFromDataOrNullInDefaultEncoding(const QByteArray& data);
    static bool hasUsefulEncodingTags(const QString& text);
    // The same answer for bytes as they would read "as ASCII", without making that text.
    static bool bytesHaveUsefulEncodingTags(QByteArrayView bytes);
    // Platform encoding numbers, from 1, 4, 7, 10, 8 in that order, that decode the data.
    static QList<int> availableStringEncodingsFromData(const QByteArray& data);
    // Converter encodings use the converter's own numbers (0x0A01 Shift-JIS, ...).
    static QString convertDataToUnicodeFromEncodingWithVariant(const QByteArray& data,
                                                               quint32 encoding, quint32 variant);
    static QString convertDataToUnicodeFromEncoding(const QByteArray& data, quint32 encoding);
    static QString convertDataToUTF8FromEncoding(const QByteArray& data, quint32 encoding);
    static void sniffTextEncodingsFromData(const QByteArray& data);
    static QString summarizeIntoSentences(const QString& text, int sentences);
    static QString summarizeNewIntoSentences(const QString& text, int sentences);
    static QString summarizeOLDIntoSentences(const QString& text, int sentences);

    // ---- Arrays written as text (TextProcessorArrays.cpp) ----
    static QString MDArrayToStringWithDelimiterAndReturnsNumberingRows(const QVariantList& array,
                                                                       const QString& delimiter,
                                                                       const QString& returns,
                                                                       bool numberingRows);
    QString MDArrayToString(const QVariantList& array);
    // A null attribute text writes a bare "<table>".
    QString arrayToHTMLTableWithTableAttributes(const QVariantList& array,
                                                const QString& attributes);
    QString arrayToHTMLTableWithTableAttributesNumberingRows(const QVariantList& array,
                                                             const QString& attributes,
                                                             bool numberingRows);

private:
    QVariantList htmlTableRows(QString& table, bool tracing);
    template <typename View>
    std::vector<TextRange> parseHTMLTableRanges(View html);

    QString m_lastError;
};
