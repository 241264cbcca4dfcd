#pragma once

#include "core/CoreExport.h"

#include <QList>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>

#include <memory>
#include <optional>

#include "engine/BoxBaseObj.h"
#include "engine/WickleResultObject.h"

class BoxDataObj;

using WickleResultList = QList<WickleResultPtr>;
// The history of run records; a box and the edit sheet's copy of it may share one list.
using SharedWickleResultList = std::shared_ptr<WickleResultList>;

// The box that keeps what reaches it, run by run: each run that delivers something adds one
// run record (titled with the "Process Results" string) whose entries are the delivered
// values, each titled with the processing path it came through. It hands nothing on.
class QUILL_CORE_EXPORT BoxResultObject : public BoxBaseObj
{
public:
    static constexpr int ClassVersion = 0;

    static void initialize();

    BoxResultObject();
    explicit BoxResultObject(Uninitialized);
    ~BoxResultObject() override;

    int curResultCount() const { return m_curResultCount; }
    // The run record being filled in the current run; nullptr between runs.
    WickleResultPtr curResult() const { return m_curResult; }

    // The committed run records, oldest first; the list itself, not a copy.
    SharedWickleResultList results() const { return m_results; }
    // Keeps the list given (nullptr becomes a new empty list).
    void setResults(const SharedWickleResultList& results);
    // Makes the box the parent of every run record.
    void setResultsParentObject();
    // A copy of the history as list elements (QVariants holding WickleResultPtr).
    QVariantList dataArray() const;
    QVariantList contents() const { return dataArray(); }
    // The newest run record alone, or an empty list.
    QVariantList latestContent() const;
    void emptyContents() override;

    int resultsType() const { return m_resultsType; }
    void setResultsType(int type) { m_resultsType = type; }
    bool hasNewResults() const { return m_hasNewResults; }
    void setHasNewResults(bool value) { m_hasNewResults = value; }

    std::optional<QVariantMap> settings() const override;
    void configureFromSettings(const QVariantMap& settings) override;

    void handleDocumentDidStartProcessing() override;
    void addResult(const QVariant& value) override;
    void addResultFrom(const QVariant& value, const QString& title) override;
    void process() override { }
    void handleDocumentDidEndProcessing() override;

    QString resultsAsString() const;
    QVariantList resultsAsArray() const;
    // Opens a window on the most recent data object whose text holds the term.
    void handleSearchResults(const QString& term);
    void openResultWindowForResultObjectScrollToTerm(const std::shared_ptr<BoxDataObj>& object,
                                                     const QString& term);

    QVariant valueForKey(const QString& key) const override;

    QString className() const override { return QStringLiteral("BoxResultObject"); }
    void encodeWithCoder(Archiver& coder) const override;
    bool decodeWithCoder(Unarchiver& coder, int version) override;

private:
    // Every element of every entry of every run record, in order.
    QVariantList allEntryElements() const;

    int m_curResultCount = 0;
    WickleResultPtr m_curResult;
    SharedWickleResultList m_results;
    int m_resultsType = 0;
    bool m_hasNewResults = false;
};

using BoxResultPtr = std::shared_ptr<BoxResultObject>;
