#pragma once

#include <QStringList>

#include <functional>
#include <memory>

#include "document/DocumentFile.h"
#include "engine/BoxBaseObj.h"
#include "toolkit/foundation/archive/ArchiveClassRegistry.h"

// A box of any type that writes every run message it gets into one shared journal
// ("title:message"), for tests of the runs. It archives as "RecordingBox" (base fields only),
// so it can travel in a document file. A source answers its title as its data; a processor
// hands its data on to its out-connections.
class RecordingBox : public BoxBaseObj
{
public:
    static QStringList& journal()
    {
        static QStringList lines;
        return lines;
    }
    // Runs in every box's process after its own work (also in boxes read from a file).
    static std::function<void(RecordingBox&)>& onAnyProcess()
    {
        static std::function<void(RecordingBox&)> hook;
        return hook;
    }
    static void registerClass()
    {
        ArchiveClassRegistry::ClassInfo info;
        info.className = QStringLiteral("RecordingBox");
        info.version = 0;
        info.superclassName = QStringLiteral("BoxBaseObj");
        info.factory = [] { return BoxPtr(new RecordingBox(Uninitialized{})); };
        info.toVariant = ArchiveClassRegistry::wrapAs<BoxBaseObj>();
        ArchiveClassRegistry::registerClass(info);
    }
    // A clean start for a test: every box class registered, an empty journal, no hook.
    static void startTest()
    {
        DocumentFile::registerBoxClasses();
        registerClass();
        journal().clear();
        onAnyProcess() = nullptr;
    }
    static std::shared_ptr<RecordingBox> make(const QString& title, const QString& type)
    {
        return std::make_shared<RecordingBox>(title, type);
    }
    static void connect(const BoxPtr& from, const BoxPtr& to)
    {
        from->addOutConnection(to);
        to->addInConnection(from);
    }

    RecordingBox(const QString& title, const QString& type)
    {
        setTitle(title);
        setType(type);
        setIsEnabled(true);
    }
    explicit RecordingBox(Uninitialized u) : BoxBaseObj(u) { }
    QString className() const override { return QStringLiteral("RecordingBox"); }
    void note(const QString& what) const { journal().append(title() + QLatin1Char(':') + what); }
    void process() override
    {
        note(QStringLiteral("process ") + procPathName());
        if (type() == QStringLiteral("Source"))
            setValueArray({title()});
        else if (type() == QStringLiteral("Processor"))
            for (const BoxPtr& next : outConnections())
                next->addResultFrom(QVariant(valueArray()), title());
        if (onProcess)
            onProcess();
        if (onAnyProcess())
            onAnyProcess()(*this);
    }
    void addResultFrom(const QVariant& value, const QString& from) override
    {
        received << value;
        note(QStringLiteral("add ") + from + QLatin1Char('=')
             + value.toStringList().join(QLatin1Char(',')));
    }
    void addResult(const QVariant& value) override { addResultFrom(value, QString()); }
    void handleDocumentDidStartProcessing() override { note(QStringLiteral("start")); }
    void handleDocumentDidEndProcessing() override { note(QStringLiteral("end")); }
    void handleSourceObjectDidFinishPass() override { note(QStringLiteral("pass")); }
    void handleDocumentSourcesFinishedLoading() override { note(QStringLiteral("loaded")); }

    std::function<void()> onProcess;
    // Every value handed to the box, in order.
    QVariantList received;
};
