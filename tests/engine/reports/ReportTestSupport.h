#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>

#include <memory>
#include <ostream>

#include "engine/BoxBaseObj.h"
#include "engine/BoxTypeKeys.h"
#include "engine/reports/BoxReportObject.h"
#include "engine/reports/ReportTypeKeys.h"
#include "toolkit/data/BoxDataObj.h"

// Readable failure messages for texts.
inline void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace reporttest {

inline const QString BR = QStringLiteral("<BR>\n");

inline QVariant dataObject(const QVariant& payload, const QString& source)
{
    return BoxDataObj::toVariant(
        BoxDataObj::initWithDataOfTypeFromSourceURL(payload, BoxDataObj::KindSource, source));
}

inline QVariant textObject(const QString& text, const QString& source)
{
    return dataObject(text, source);
}

inline QVariant listOf(const QStringList& texts)
{
    QVariantList list;
    for (const QString& text : texts)
        list << text;
    return list;
}

// A downstream box that records what reaches it.
class RecordingBox : public BoxBaseObj
{
public:
    void setValueArray(const QVariantList& values) override
    {
        BoxBaseObj::setValueArray(values);
        calls << QStringLiteral("setValueArray");
    }
    void addResultFrom(const QVariant& value, const QString& from) override
    {
        delivered = value;
        deliveredFrom = from;
        calls << QStringLiteral("addResultFrom");
    }
    void process() override { calls << QStringLiteral("process"); }

    QStringList calls;
    QVariant delivered;
    QString deliveredFrom;
};

inline std::shared_ptr<BoxBaseObj> inputBox(const QString& title)
{
    auto box = std::make_shared<BoxBaseObj>();
    box->setType(WCKObjTypeKeySource);
    box->setTitle(title);
    return box;
}

inline void connect(const BoxPtr& from, const BoxPtr& to)
{
    from->addOutConnection(to);
    to->addInConnection(from);
}

inline std::shared_ptr<BoxReportObject> reportBox(const QString& subtype,
                                                  const QString& title = QStringLiteral("Report"))
{
    auto box = std::make_shared<BoxReportObject>();
    box->setType(WCKObjTypeKeyReport);
    box->setSubtype(subtype);
    box->setTitle(title);
    return box;
}

} // namespace reporttest
