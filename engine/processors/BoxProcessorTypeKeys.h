#pragma once

#include <QString>
#include <QtGlobal>

// Processor subtype keys. The values are stored in documents, presets and settings
// dictionaries as the box's subtype; compare them by value.
inline const QString WCKProcessorTypeKeyFindReplace = QStringLiteral("Find/Replace");
inline const QString WCKProcessorTypeKeyStrip = QStringLiteral("Strip");
inline const QString WCKProcessorTypeKeyWrap = QStringLiteral("Wrap");
inline const QString WCKProcessorTypeKeyFixLinks = QStringLiteral("Fix Links");
inline const QString WCKProcessorTypeKeyUnifyLinefeeds = QStringLiteral("Unify Linefeeds");
inline const QString QUILProcessorTypeKeyHTMLEntities = QStringLiteral("HTML Entities");
inline const QString WCKProcessorTypeKeyTextBetween = QStringLiteral("Text Between");
inline const QString WCKProcessorTypeKeyTextNear = QStringLiteral("Text Near");
inline const QString WCKProcessorTypeKeyExcerpt = QStringLiteral("Excerpt");
inline const QString WCKProcessorTypeKeyRegex = QStringLiteral("REGEX");
inline const QString WCKProcessorTypeKeyTable = QStringLiteral("Table");
inline const QString WCKProcessorTypeKeySplitJoin = QStringLiteral("Split/Join");
inline const QString WCKProcessorTypeKeyUNIXCmd = QStringLiteral("UNIX Command");
inline const QString WCKProcessorTypeKeySummarize = QStringLiteral("Summarize");
inline const QString QUILProcessorTypeKeyXpath = QStringLiteral("XPath");
inline const QString QUILProcessorTypeKeyXSLT = QStringLiteral("XSLT");
inline const QString QUILProcessorTypeKeyConditional = QStringLiteral("Conditional");
inline const QString QUILProcessorTypeKeyFilterTag = QStringLiteral("Filter Tag");
// Never offered in the subtype menu; a box gets them only from a document or dictionary.
inline const QString WCKProcessorTypeKeyConcatenate = QStringLiteral("Concatenate");
inline const QString WCKProcessorTypeKeyNOOP = QStringLiteral("No operation");
inline const QString WCKProcessorTypeKeyTEST = QStringLiteral("TESTING");

// The entry of baseSettingsDict that holds the XSLT subtype's settings.
inline const QString QUILProcessorObjKeyXSLTSettings = QStringLiteral("xsltSettings");
// The entry of those settings that holds the stylesheet.
inline const QString QUILProcessorObjKeyXSLTStylesheet = QStringLiteral("XSLT");

// Stored method codes of the processor's fields. The integers are archived and travel in
// settings dictionaries: never renumber them.
enum HTMLEntitiesDirection : qint32 { HTMLEntitiesEncode = 0, HTMLEntitiesDecode = 1 };
enum ExcerptType : qint32 { ExcerptOfText = 0, ExcerptOfArray = 1 };
enum ExcerptRowsCols : qint32 { ExcerptRows = 0, ExcerptColumns = 1 };
enum FixLinksMethod : qint32 { FixLinksRelativeToPage = 0, FixLinksRelativeToHost = 1 };
enum SplitJoinSetting : qint32 { SplitJoinSplit = 0, SplitJoinJoin = 1 };
enum FilterTagFilterType : qint32 { FilterTagRemove = 0, FilterTagExtract = 1 };
enum ConditionalThenActionScope : qint32 {
    ConditionalScopeWholeText = 0,
    ConditionalScopeMatchedPart = 1
};
