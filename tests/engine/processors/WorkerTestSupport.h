#pragma once

#include <QByteArray>
#include <QString>
#include <QVariant>
#include <QVariantList>

#include <cctype>
#include <functional>
#include <memory>
#include <string>
#include <optional>

#include "engine/processors/BoxProcessorObject.h"
#include "toolkit/data/BoxDataObj.h"
#include "toolkit/scripting/ValueDescription.h"

#include <gtest/gtest.h>

// Builders and readers shared by the subprocessor tests.
namespace WorkerTestSupport {

inline const QString kPageURL = QStringLiteral("http://example.com/a/page.html");

// A subtype's settings for one case of a table.
using Setup = std::function<void(BoxProcessorObject&)>;

// One row of a table that runs a subtype on a page held two ways and compares the outcomes.
struct PageCase
{
    const char* name;
    QString subtype;
    Setup setup;
    QByteArray page;
};

inline std::shared_ptr<BoxProcessorObject> makeProcessor(const QString& subtype)
{
    auto box = std::make_shared<BoxProcessorObject>();
    box->setType(QStringLiteral("Processor"));
    box->setSubtype(subtype);
    box->setTitle(QStringLiteral("P"));
    return box;
}

inline QVariant dataObject(const QVariant& payload, const QString& url = kPageURL, int kind = 1)
{
    return BoxDataObj::toVariant(BoxDataObj::initWithDataOfTypeFromSourceURL(payload, kind, url));
}

inline QVariantList list(std::initializer_list<QVariant> items)
{
    return QVariantList(items);
}

// The payload of every data object of the box's value array, in order; an element that is
// no data object shows as the string "<not a data object>".
inline QVariantList payloads(const BoxProcessorObject& box)
{
    QVariantList out;
    for (const QVariant& element : box.valueArray()) {
        const std::shared_ptr<BoxDataObj> d = BoxDataObj::fromVariant(element);
        out.append(d ? d->boxDataObject() : QVariant(QStringLiteral("<not a data object>")));
    }
    return out;
}

// True when every element is a data object of the processor kind carrying the URL.
inline bool allProcessorKindFrom(const BoxProcessorObject& box, const QString& url)
{
    for (const QVariant& element : box.valueArray()) {
        const std::shared_ptr<BoxDataObj> d = BoxDataObj::fromVariant(element);
        if (!d || d->boxDataType() != BoxDataObj::KindProcessor || d->boxSourceURL() != url)
            return false;
    }
    return true;
}

// The empty raw bytes that a new data object holds until a result is set.
inline QVariant emptyBytes()
{
    return QVariant(QByteArray());
}

// A case's name as a test name: every character that is no letter or digit becomes "_".
inline std::string testNameOf(const char* name)
{
    std::string out;
    for (const char* c = name; *c; ++c)
        out += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
    return out;
}

// Payloads compared by value, shown in their console form when they differ.
inline ::testing::AssertionResult samePayload(const QVariant& actual, const QVariant& expected)
{
    if (actual.metaType() == expected.metaType() && actual == expected)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
        << "actual " << ValueDescription::className(actual).toStdString() << " "
        << ValueDescription::describe(actual).toStdString() << ", expected "
        << ValueDescription::className(expected).toStdString() << " "
        << ValueDescription::describe(expected).toStdString();
}

} // namespace WorkerTestSupport
