#pragma once

#include "core/CoreExport.h"

#include <QList>
#include <QMetaType>
#include <QObject>
#include <QRectF>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <optional>

#include "engine/ObjectSpecifier.h"
#include "toolkit/foundation/archive/ArchivableObject.h"

class BoxBaseObj;
class BoxDataObj;
class BoxDocument;
class LogMessageSender;

using BoxPtr = std::shared_ptr<BoxBaseObj>;
using BoxList = QList<BoxPtr>;

// The common base of every box on a canvas: frame, title, type and subtype, flags, the values
// of the current run, the processing path, connections, extra settings and the back-pointer
// to the document. Boxes are held by std::shared_ptr; connection lists and the document
// pointer do not own, so a graph of boxes never keeps itself alive.
class QUILL_CORE_EXPORT BoxBaseObj : public ArchivableObject,
                                     public ScriptableObject,
                                     public std::enable_shared_from_this<BoxBaseObj>
{
public:
    // Selects the archive reader's constructor: every field zeroed or nil, as before init.
    struct Uninitialized
    { };

    static constexpr int ClassVersion = 1;

    // Registers the class and its version with the archive (once; also done at start-up).
    static void initialize();

    BoxBaseObj();
    explicit BoxBaseObj(Uninitialized);
    ~BoxBaseObj() override;
    BoxBaseObj(const BoxBaseObj&) = delete;
    BoxBaseObj& operator=(const BoxBaseObj&) = delete;

    // Fields.
    QRectF rect() const { return m_rect; }
    void setRect(const QRectF& rect) { m_rect = rect; }
    QString title() const { return m_title; }
    void setTitle(const QString& title);
    QString type() const { return m_type; }
    void setType(const QString& type) { m_type = type; }
    // A source titled "ascii" reports the hidden ASCII-art subtype whatever is stored.
    QString subtype() const;
    void setSubtype(const QString& subtype) { m_subtype = subtype; }
    bool isEnabled() const { return m_isEnabled; }
    void setIsEnabled(bool enabled) { m_isEnabled = enabled; }
    void toggleIsEnabled() { m_isEnabled = !m_isEnabled; }
    bool selected() const { return m_selected; }
    void setSelected(bool selected) { m_selected = selected; }
    void toggleSelected() { m_selected = !m_selected; }
    bool processing() const { return m_processing; }
    void setProcessing(bool processing) { m_processing = processing; }
    bool hasError() const { return m_hasError; }
    void setHasError(bool hasError) { m_hasError = hasError; }
    // Invalid (nil) after reading from an archive until a kind fills it.
    QVariant validTypes() const { return m_validTypes; }
    void setValidTypes(const QVariant& validTypes) { m_validTypes = validTypes; }
    const QVariantList& valueArray() const { return m_valueArray; }
    QVariantList& valueArray() { return m_valueArray; }
    virtual void setValueArray(const QVariantList& values) { m_valueArray = values; }
    QString procPathName() const { return m_procPathName; }
    void setProcPathName(const QString& path) { m_procPathName = path; }
    QString taskOutputStr() const { return m_taskOutputStr; }
    void setTaskOutputStr(const QString& text) { m_taskOutputStr = text; }
    std::shared_ptr<QObject> currentTask() const { return m_currentTask; }
    void setCurrentTask(const std::shared_ptr<QObject>& task) { m_currentTask = task; }
    bool isCurrentTaskDone() const { return m_isCurrentTaskDone; }
    void setIsCurrentTaskDone(bool done) { m_isCurrentTaskDone = done; }
    // Never empty-handed: an empty dictionary when none is stored.
    QVariantMap baseSettingsDict() const { return m_baseSettingsDict; }
    void setBaseSettingsDict(const QVariantMap& settings) { m_baseSettingsDict = settings; }
    LogMessageSender* logger() const { return m_logger; }
    BoxDocument* myDocument() const { return m_myDocument; }
    // Stored without owning; the document clears it before it goes away.
    void setMyDocument(BoxDocument* document) { m_myDocument = document; }

    // Connections. Both sides of a connection are recorded by the caller (A's out, B's in);
    // the lists hold the boxes without owning them and skip boxes that have gone.
    BoxList inConnections() const;
    void setInConnections(const BoxList& boxes);
    BoxList outConnections() const;
    // Calls visit with each box of the out connections, without making a list of them: a
    // canvas pass walks every box's connections.
    template <typename Visit>
    void forEachOutConnection(Visit&& visit) const
    {
        for (const std::weak_ptr<BoxBaseObj>& weak : m_outConnections) {
            if (const BoxPtr box = weak.lock())
                visit(box);
        }
    }
    void setOutConnections(const BoxList& boxes);
    void addInConnection(const BoxPtr& box);
    void addOutConnection(const BoxPtr& box);
    // Remove every occurrence; the log line is posted even when the box was not connected.
    void removeInConnection(const BoxBaseObj* box);
    void removeOutConnection(const BoxBaseObj* box);
    void removeInConnection(const BoxPtr& box) { removeInConnection(box.get()); }
    void removeOutConnection(const BoxPtr& box) { removeOutConnection(box.get()); }

    // Nested walks: for each neighbour in order, the box (a QVariant holding a BoxPtr)
    // followed by the list the same walk gives for it. A box met again in the same walk
    // (a second path, or a loop in a crafted file) is listed with an empty list.
    QVariantList upstreamConnections() const;
    QVariantList downstreamConnections() const;
    // Flat walks, depth first in connection order. Each box is walked on from once per
    // walk, so a loop ends; upstream adds a box only when the list lacks it, downstream adds
    // each box reached the first time in this walk.
    void upstreamConnectionsIntoArray(BoxList& boxes) const;
    void downstreamConnectionsIntoArray(BoxList& boxes) const;
    void allConnectionsIntoArrayUpstreamAndArrayDownstream(BoxList& upstream,
                                                           BoxList& downstream) const;
    // Removes this box from its neighbours' lists and empties its own.
    void prepDelete();

    // What the document and other boxes send; the kinds override.
    virtual void process();
    virtual void addResult(const QVariant& value);
    virtual void addResultFrom(const QVariant& value, const QString& title);
    // The box as a settings dictionary; std::nullopt when it has none.
    virtual std::optional<QVariantMap> settings() const;
    virtual void configureFromSettings(const QVariantMap& settings);
    // The subtype list for the edit sheet's menu; std::nullopt when the kind has none.
    virtual std::optional<QVariantList> validTypesArray() const;
    virtual void handleDocumentDidStartProcessing() { }
    virtual void handleDocumentDidEndProcessing() { }
    // Run messages only some kinds act on (results boxes empty their history, report boxes
    // build once all sources are done); the rest ignore them.
    virtual void handleSourceObjectDidFinishPass() { }
    virtual void handleDocumentSourcesFinishedLoading() { }
    virtual void emptyContents() { }
    // After a run: drop what the box loaded (a source also forgets its URL text).
    virtual void dropLoadedData() { setValueArray({}); }
    // Lets go of the values the box has handed on (a source also of its finished loads).
    virtual void releaseHandedOnValues() { m_valueArray.clear(); }
    // The number of loads the box still waits for; only sources load.
    virtual int pendingLoadCount() const { return 0; }
    // Whether the end-of-run step reads the value arrays of the boxes feeding this one, so a
    // run that lets go of handed-on values must leave theirs in place.
    virtual bool readsInputValuesAtEnd() const { return false; }
    // Whether the box's latest run found nothing new to hand on (a watched page unchanged).
    virtual bool foundNothingNew() const { return false; }
    // A command-line run that has the box a source feeds work on each load as it arrives
    // (see BoxGraphRun). A box that loads tells `arrival` of each load once its data are in,
    // while one is set (empty for none), and answers true; the others answer false. `arrival`
    // answers whether the box fed took the load's data, so that the load may shrink.
    using Arrival = std::function<bool(const std::shared_ptr<BoxDataObj>& load)>;
    virtual bool setArrival(Arrival) { return false; }
    // Whether the box's run can be worked ahead on each input as it arrives, and that work
    // on one input, answering whether it was done (a processor whose text step may run
    // ahead; see BoxProcessorObject::workAheadOn). Others do no work ahead.
    virtual bool canWorkAhead() const { return false; }
    virtual bool workAheadOn(const std::shared_ptr<BoxDataObj>&) { return false; }
    // Scripting's key-value access; invalid when the box has no such value.
    virtual QVariant valueForKey(const QString& key) const;

    // Task-wrapper callbacks.
    void appendOutput(const QString& text) { m_taskOutputStr += text; }
    void processStarted() { m_isCurrentTaskDone = false; }
    void processFinished() { m_isCurrentTaskDone = true; }

    virtual QString description() const;
    // A name specifier under the document's "mySetOfBoxObjects", naming the box by title.
    std::shared_ptr<const ObjectSpecifier> objectSpecifier() const override;

    // Archive.
    QString className() const override { return QStringLiteral("BoxBaseObj"); }
    void encodeWithCoder(Archiver& coder) const override;
    bool decodeWithCoder(Unarchiver& coder, int version) override;

    // Settings conventions shared by the kinds.
    // Whether a "YES"/"NO" settings value reads as true (exactly "YES").
    static bool boolFromYesNo(const QVariant& value);
    static QString yesNoFromBool(bool value);

protected:
    // "title", "type", optionally "subtype" and "baseSettingsDict".
    QVariantMap baseSettings(bool withSubtype, bool withBaseSettingsDict) const;
    // Sets title, type and (optionally) subtype from the dictionary whatever it holds (an
    // absent key sets nil), then (optionally) baseSettingsDict or an empty one.
    void configureBaseFromSettings(const QVariantMap& settings, bool withSubtype,
                                   bool withBaseSettingsDict);

private:
    QRectF m_rect;
    QString m_title;
    QString m_type;
    QString m_subtype;
    bool m_isEnabled = false;
    bool m_selected = false;
    bool m_processing = false;
    bool m_hasError = false;
    QVariant m_validTypes;
    QVariantList m_valueArray;
    QString m_procPathName;
    QList<std::weak_ptr<BoxBaseObj>> m_inConnections;
    QList<std::weak_ptr<BoxBaseObj>> m_outConnections;
    QString m_taskOutputStr;
    std::shared_ptr<QObject> m_currentTask;
    bool m_isCurrentTaskDone = false;
    QVariantMap m_baseSettingsDict;
    LogMessageSender* m_logger = nullptr;
    BoxDocument* m_myDocument = nullptr;
};

Q_DECLARE_METATYPE(BoxPtr)
