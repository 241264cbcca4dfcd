#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>

#include <functional>
#include <memory>

#include "engine/BoxBaseObj.h"
#include "engine/processors/BoxProcessorObject.h"
#include "toolkit/data/BoxDataObj.h"

// Helpers of the processor run and text-worker tests.
namespace ProcessorRunTest {

inline QVariant data(const QVariant& payload, const QString& url = QStringLiteral("http://h/p"))
{
    return BoxDataObj::toVariant(
        BoxDataObj::initWithDataOfTypeFromSourceURL(payload, BoxDataObj::KindSource, url));
}

inline std::shared_ptr<BoxProcessorObject> processor(const QString& title, const QString& subtype)
{
    auto box = BoxProcessorObject::create();
    box->setTitle(title);
    box->setType(QStringLiteral("Processor"));
    box->setSubtype(subtype);
    box->setIsEnabled(true);
    return box;
}

inline QVariantList payloadsOf(const QVariantList& values)
{
    QVariantList out;
    for (const QVariant& element : values) {
        auto object = BoxDataObj::fromVariant(element);
        out << (object ? object->boxDataObject() : QVariant(QStringLiteral("<not data>")));
    }
    return out;
}

// A downstream box that records what it is handed and when it runs, into a journal shared
// by every recorder of a test.
class RecordingBox : public BoxBaseObj
{
public:
    struct Delivery
    {
        QString how; // "setValueArray" or "addResult:from:"
        QVariantList values;
        QString from;
    };

    RecordingBox(const QString& title, const QString& type, QStringList* journal)
        : m_journal(journal)
    {
        setTitle(title);
        setType(type);
        setIsEnabled(true);
    }

    void setValueArray(const QVariantList& values) override
    {
        BoxBaseObj::setValueArray(values);
        m_deliveries.append({QStringLiteral("setValueArray"), values, QString()});
        m_journal->append(title() + QStringLiteral(" gets array"));
    }
    void addResultFrom(const QVariant& value, const QString& from) override
    {
        m_deliveries.append({QStringLiteral("addResult:from:"), value.toList(), from});
        m_journal->append(title() + QStringLiteral(" gets result from ") + from);
    }
    void process() override
    {
        m_pathsSeen << procPathName();
        m_journal->append(title() + QStringLiteral(" process"));
        if (m_onProcess)
            m_onProcess();
    }

    const QList<Delivery>& deliveries() const { return m_deliveries; }
    const QStringList& pathsSeen() const { return m_pathsSeen; }
    void setOnProcess(std::function<void()> hook) { m_onProcess = std::move(hook); }

private:
    QStringList* m_journal;
    QList<Delivery> m_deliveries;
    QStringList m_pathsSeen;
    std::function<void()> m_onProcess;
};

inline void connect(const BoxPtr& from, const BoxPtr& to)
{
    from->addOutConnection(to);
    to->addInConnection(from);
}

} // namespace ProcessorRunTest
