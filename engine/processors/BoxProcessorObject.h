#pragma once

#include "core/CoreExport.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>

#include "toolkit/logging/LogPriority.h"

#include <memory>
#include <optional>

#include "engine/BoxBaseObj.h"
#include "engine/SettingsRows.h"
#include "engine/processors/BoxProcessorTypeKeys.h"
#include "engine/processors/MadeAheadTable.h"
#include "engine/processors/StepMadeAhead.h"
#include "toolkit/tasks/AsynchTaskManClient.h"

class AsynchTaskMan;
class BoxDataObj;

// The one class behind every processor subtype. It carries the settings of all subtypes at
// once, in fixed groups; only the current subtype's group takes part in a run and in the
// settings dictionary, but every group is kept and archived, so switching the subtype away
// and back finds the earlier settings again.
class QUILL_CORE_EXPORT BoxProcessorObject : public BoxBaseObj, public AsynchTaskManClient
{
public:
    static constexpr int ClassVersion = 20;

    // Registers the class and its version with the archive (once; also done at start-up).
    static void initialize();

    // A new box with every field at its default; resets the shared call counter.
    BoxProcessorObject();
    // The archive reader's starting point: fields zero, NO, empty; no runner list.
    explicit BoxProcessorObject(Uninitialized);
    ~BoxProcessorObject() override;

    static std::shared_ptr<BoxProcessorObject> create();

    // The count of per-string text-worker calls shared by every processor box.
    static int appCountSubprocessorCalls();
    static void setAppCountSubprocessorCalls(int count);

    // Fields, in declared order.
    QString findString() const { return m_findString; }
    void setFindString(const QString& value) { m_findString = value; }
    QString replaceString() const { return m_replaceString; }
    void setReplaceString(const QString& value) { m_replaceString = value; }
    bool findReplaceShouldUseRegex() const { return m_findReplaceShouldUseRegex; }
    void setFindReplaceShouldUseRegex(bool value) { m_findReplaceShouldUseRegex = value; }
    QString startString() const { return m_startString; }
    void setStartString(const QString& value) { m_startString = value; }
    QString endString() const { return m_endString; }
    void setEndString(const QString& value) { m_endString = value; }
    bool textbtwnIgnoreCase() const { return m_textbtwnIgnoreCase; }
    void setTextbtwnIgnoreCase(bool value) { m_textbtwnIgnoreCase = value; }
    bool textbtwnIncludeStart() const { return m_textbtwnIncludeStart; }
    void setTextbtwnIncludeStart(bool value) { m_textbtwnIncludeStart = value; }
    bool textbtwnIncludeEnd() const { return m_textbtwnIncludeEnd; }
    void setTextbtwnIncludeEnd(bool value) { m_textbtwnIncludeEnd = value; }
    QString textNearSearchString() const { return m_textNearSearchString; }
    void setTextNearSearchString(const QString& value) { m_textNearSearchString = value; }
    qint32 textNearWithinBytes() const { return m_textNearWithinBytes; }
    void setTextNearWithinBytes(qint32 value) { m_textNearWithinBytes = value; }
    qint32 textNearPositionMethod() const { return m_textNearPositionMethod; }
    void setTextNearPositionMethod(qint32 value) { m_textNearPositionMethod = value; }
    bool textNearIgnoreCase() const { return m_textNearIgnoreCase; }
    void setTextNearIgnoreCase(bool value) { m_textNearIgnoreCase = value; }
    bool textNearAllowOverlap() const { return m_textNearAllowOverlap; }
    void setTextNearAllowOverlap(bool value) { m_textNearAllowOverlap = value; }
    QString unixCMDStr() const { return m_unixCMDStr; }
    void setUnixCMDStr(const QString& value) { m_unixCMDStr = value; }
    QStringList unixCMDArgs() const { return m_unixCMDArgs; }
    void setUnixCMDArgs(const QStringList& value) { m_unixCMDArgs = value; }
    bool unixCMDUnifyLF() const { return m_unixCMDUnifyLF; }
    void setUnixCMDUnifyLF(bool value) { m_unixCMDUnifyLF = value; }
    bool unixCMDForceASCII() const { return m_unixCMDForceASCII; }
    void setUnixCMDForceASCII(bool value) { m_unixCMDForceASCII = value; }
    QString stripCharString() const { return m_stripCharString; }
    void setStripCharString(const QString& value) { m_stripCharString = value; }
    bool stripChar() const { return m_stripChar; }
    void setStripChar(bool value) { m_stripChar = value; }
    bool stripTags() const { return m_stripTags; }
    void setStripTags(bool value) { m_stripTags = value; }
    bool stripReturns() const { return m_stripReturns; }
    void setStripReturns(bool value) { m_stripReturns = value; }
    bool stripTabs() const { return m_stripTabs; }
    void setStripTabs(bool value) { m_stripTabs = value; }
    bool stripBlankLines() const { return m_stripBlankLines; }
    void setStripBlankLines(bool value) { m_stripBlankLines = value; }
    bool stripTrim() const { return m_stripTrim; }
    void setStripTrim(bool value) { m_stripTrim = value; }
    QString regexString() const { return m_regexString; }
    void setRegexString(const QString& value) { m_regexString = value; }
    bool regexExtended() const { return m_regexExtended; }
    void setRegexExtended(bool value) { m_regexExtended = value; }
    bool regexIgnoreCase() const { return m_regexIgnoreCase; }
    void setRegexIgnoreCase(bool value) { m_regexIgnoreCase = value; }
    bool regexUseNewlines() const { return m_regexUseNewlines; }
    void setRegexUseNewlines(bool value) { m_regexUseNewlines = value; }
    QString joinString() const { return m_joinString; }
    void setJoinString(const QString& value) { m_joinString = value; }
    bool tableExtractAll() const { return m_tableExtractAll; }
    void setTableExtractAll(bool value) { m_tableExtractAll = value; }
    QString tableSpecific() const { return m_tableSpecific; }
    void setTableSpecific(const QString& value) { m_tableSpecific = value; }
    bool tableMakeHTMLIntoArray() const { return m_tableMakeHTMLIntoArray; }
    void setTableMakeHTMLIntoArray(bool value) { m_tableMakeHTMLIntoArray = value; }
    bool tableExtractRowCol() const { return m_tableExtractRowCol; }
    void setTableExtractRowCol(bool value) { m_tableExtractRowCol = value; }
    QString tableSpecificRow() const { return m_tableSpecificRow; }
    void setTableSpecificRow(const QString& value) { m_tableSpecificRow = value; }
    QString tableSpecificCol() const { return m_tableSpecificCol; }
    void setTableSpecificCol(const QString& value) { m_tableSpecificCol = value; }
    QString wrapStart() const { return m_wrapStart; }
    void setWrapStart(const QString& value) { m_wrapStart = value; }
    QString wrapEnd() const { return m_wrapEnd; }
    void setWrapEnd(const QString& value) { m_wrapEnd = value; }
    qint32 fixLinksMethod() const { return m_fixLinksMethod; }
    void setFixLinksMethod(qint32 value) { m_fixLinksMethod = value; }
    bool fixLinksAHREF() const { return m_fixLinksAHREF; }
    void setFixLinksAHREF(bool value) { m_fixLinksAHREF = value; }
    bool fixLinksIMGSRC() const { return m_fixLinksIMGSRC; }
    void setFixLinksIMGSRC(bool value) { m_fixLinksIMGSRC = value; }
    QString unifyLFSetting() const { return m_unifyLFSetting; }
    void setUnifyLFSetting(const QString& value) { m_unifyLFSetting = value; }
    qint32 excerptStart() const { return m_excerptStart; }
    void setExcerptStart(qint32 value) { m_excerptStart = value; }
    qint32 excerptEnd() const { return m_excerptEnd; }
    void setExcerptEnd(qint32 value) { m_excerptEnd = value; }
    qint32 excerptType() const { return m_excerptType; }
    void setExcerptType(qint32 value) { m_excerptType = value; }
    qint32 excerptRowsCols() const { return m_excerptRowsCols; }
    void setExcerptRowsCols(qint32 value) { m_excerptRowsCols = value; }
    QString splitJoinString() const { return m_splitJoinString; }
    void setSplitJoinString(const QString& value) { m_splitJoinString = value; }
    qint32 splitJoinSetting() const { return m_splitJoinSetting; }
    void setSplitJoinSetting(qint32 value) { m_splitJoinSetting = value; }
    qint32 summarizeNumSentences() const { return m_summarizeNumSentences; }
    void setSummarizeNumSentences(qint32 value) { m_summarizeNumSentences = value; }
    qint32 htmlEntitiesToFromSetting() const { return m_htmlEntitiesToFromSetting; }
    void setHtmlEntitiesToFromSetting(qint32 value) { m_htmlEntitiesToFromSetting = value; }
    QString xpathCommandString() const { return m_xpathCommandString; }
    void setXpathCommandString(const QString& value) { m_xpathCommandString = value; }
    qint32 xpathCommandStringMethod() const { return m_xpathCommandStringMethod; }
    void setXpathCommandStringMethod(qint32 value) { m_xpathCommandStringMethod = value; }
    bool xpathTidyXML() const { return m_xpathTidyXML; }
    void setXpathTidyXML(bool value) { m_xpathTidyXML = value; }
    bool xpathTidyHTML() const { return m_xpathTidyHTML; }
    void setXpathTidyHTML(bool value) { m_xpathTidyHTML = value; }
    qint32 conditionalMatchType() const { return m_conditionalMatchType; }
    void setConditionalMatchType(qint32 value) { m_conditionalMatchType = value; }
    QString conditionalMatchString() const { return m_conditionalMatchString; }
    void setConditionalMatchString(const QString& value) { m_conditionalMatchString = value; }
    bool conditionalIgnoreCase() const { return m_conditionalIgnoreCase; }
    void setConditionalIgnoreCase(bool value) { m_conditionalIgnoreCase = value; }
    qint32 conditionalThenActionType() const { return m_conditionalThenActionType; }
    void setConditionalThenActionType(qint32 value) { m_conditionalThenActionType = value; }
    qint32 conditionalThenActionScope() const { return m_conditionalThenActionScope; }
    void setConditionalThenActionScope(qint32 value) { m_conditionalThenActionScope = value; }
    bool conditionalShouldPassEmpty() const { return m_conditionalShouldPassEmpty; }
    void setConditionalShouldPassEmpty(bool value) { m_conditionalShouldPassEmpty = value; }
    QString conditionalReplaceText() const { return m_conditionalReplaceText; }
    void setConditionalReplaceText(const QString& value) { m_conditionalReplaceText = value; }
    QString removeTagChosenTagString() const { return m_removeTagChosenTagString; }
    void setRemoveTagChosenTagString(const QString& value) { m_removeTagChosenTagString = value; }
    bool removeTagShouldRemoveTagOnly() const { return m_removeTagShouldRemoveTagOnly; }
    void setRemoveTagShouldRemoveTagOnly(bool value) { m_removeTagShouldRemoveTagOnly = value; }
    qint32 filterTagFilterType() const { return m_filterTagFilterType; }
    void setFilterTagFilterType(qint32 value) { m_filterTagFilterType = value; }
    // An older name of setUnixCMDStr(), kept for old callers; it says so on the console.
    void setUNIXCmdStr(const QString& value);

    // Subtypes and the settings dictionary.
    std::optional<QVariantList> validTypesArray() const override;
    std::optional<QVariantList> validProcTypesArray() const { return validTypesArray(); }
    std::optional<QVariantMap> settings() const override;
    void configureFromSettings(const QVariantMap& settings) override;
    // The settings table (engine/SettingsTable.h) behind settings, configureFromSettings and
    // the archive, put together from each subtype's group (ProcessorSettings.cpp); every field
    // is archived, whatever the subtype. A few groups write console lines for missing keys.
    using Field = SettingsTable::Row<BoxProcessorObject, QString, bool, qint32, QStringList>;
    static const QList<Field>& settingsTable();
    // The subtypes with a settings dictionary (engine/processors/ProcessorRegistry.h), XSLT
    // (whose settings travel in baseSettingsDict) with no rows of its own.
    static QStringList subtypesWithSettings();

    // The run: the subtype's worker and depth-first hand-off downstream.
    void process() override;
    void NEWprocess();
    void doSubprocess();
    // The current subtype's worker (engine/processors/workers), found through the registry,
    // on the value array, which becomes the worker's output.
    void runWorker();
    void doneProcessing();

    // A command-line run, where nobody looks at an input once it is handed on: the text step
    // on one input as it arrives, ahead of the box's run, so that the source need not hold
    // the input until then. The step runs once, there, with its lines recorded; it answers
    // whether it ran, and then the input's payload is let go and the box's run replays the
    // lines and takes the result where it would have applied the step. Lines, results and
    // the call count stay those of the run without it.
    bool workAheadOn(const std::shared_ptr<BoxDataObj>& input) override;
    // Whether the box's run will apply a text step that workAheadOn may run ahead.
    bool canWorkAhead() const override;
    // What workAheadOn made of the input, taken out by the text worker at the input's place
    // in the box's run; none when it made nothing of it.
    std::optional<StepMadeAhead> takeStepMadeAhead(const std::shared_ptr<BoxDataObj>& input);
    // While the worker runs in a command-line run that handed the box its values for good
    // (BoxHandOff::handsValuesOver): the worker may take the payload out of an input that
    // nobody else holds, and change it in place, since nobody looks at it afterwards.
    bool usesUpInputs() const { return m_usesUpInputs; }

    // Callbacks of the asynchronous command runner.
    void AsynchTaskDidFinishLoading(AsynchTaskMan* runner) override;
    void AsynchTaskDidFailWithError(AsynchTaskMan* runner, const QString& error) override;

    // For tests: whether the box has its runner list (new boxes do, decoded ones do not)
    // and how many runners it holds.
    bool hasAsynchTaskMenList() const { return m_asynchTaskMen.has_value(); }
    qsizetype asynchTaskMenCount() const { return m_asynchTaskMen ? m_asynchTaskMen->size() : 0; }

    // Archive.
    QString className() const override { return QStringLiteral("BoxProcessorObject"); }
    void encodeWithCoder(Archiver& coder) const override;
    bool decodeWithCoder(Unarchiver& coder, int version) override;

private:
    // The groups of the subtypes' rows reach the fields they read and write.
    friend struct ProcessorSettings;
    void runProcess(const QString& startFormat, const QString& noConnectionsFormat,
                    LogPriority noConnectionsPriority);

    QString m_findString;
    QString m_replaceString;
    bool m_findReplaceShouldUseRegex = false;
    QString m_startString;
    QString m_endString;
    bool m_textbtwnIgnoreCase = false;
    bool m_textbtwnIncludeStart = false;
    bool m_textbtwnIncludeEnd = false;
    QString m_textNearSearchString;
    qint32 m_textNearWithinBytes = 0;
    qint32 m_textNearPositionMethod = 0;
    bool m_textNearIgnoreCase = false;
    bool m_textNearAllowOverlap = false;
    QString m_unixCMDStr;
    QStringList m_unixCMDArgs;
    bool m_unixCMDUnifyLF = false;
    bool m_unixCMDForceASCII = false;
    QString m_stripCharString;
    bool m_stripChar = false;
    bool m_stripTags = false;
    bool m_stripReturns = false;
    bool m_stripTabs = false;
    bool m_stripBlankLines = false;
    bool m_stripTrim = false;
    QString m_regexString;
    bool m_regexExtended = false;
    bool m_regexIgnoreCase = false;
    bool m_regexUseNewlines = false;
    QString m_joinString;
    bool m_tableExtractAll = false;
    QString m_tableSpecific;
    bool m_tableMakeHTMLIntoArray = false;
    bool m_tableExtractRowCol = false;
    QString m_tableSpecificRow;
    QString m_tableSpecificCol;
    QString m_wrapStart;
    QString m_wrapEnd;
    qint32 m_fixLinksMethod = 0;
    bool m_fixLinksAHREF = false;
    bool m_fixLinksIMGSRC = false;
    QString m_unifyLFSetting;
    qint32 m_excerptStart = 0;
    qint32 m_excerptEnd = 0;
    qint32 m_excerptType = 0;
    qint32 m_excerptRowsCols = 0;
    QString m_splitJoinString;
    qint32 m_splitJoinSetting = 0;
    qint32 m_summarizeNumSentences = 0;
    qint32 m_htmlEntitiesToFromSetting = 0;
    QString m_xpathCommandString;
    qint32 m_xpathCommandStringMethod = 0;
    bool m_xpathTidyXML = false;
    bool m_xpathTidyHTML = false;
    qint32 m_conditionalMatchType = 0;
    QString m_conditionalMatchString;
    bool m_conditionalIgnoreCase = false;
    qint32 m_conditionalThenActionType = 0;
    qint32 m_conditionalThenActionScope = 0;
    bool m_conditionalShouldPassEmpty = false;
    QString m_conditionalReplaceText;
    QString m_removeTagChosenTagString;
    bool m_removeTagShouldRemoveTagOnly = false;
    qint32 m_filterTagFilterType = 0;
    // Runners of this box; never archived, absent on a decoded box.
    std::optional<QList<std::shared_ptr<AsynchTaskMan>>> m_asynchTaskMen;
    // What workAheadOn made, by input.
    MadeAheadTable m_madeAhead;
    bool m_usesUpInputs = false;

    // ---- Added by the subprocessors' author ----
public:
    // A debugging hook: writes one console line and does nothing else.
    void count() const;
    // ---- end of the subprocessors' additions ----
};
