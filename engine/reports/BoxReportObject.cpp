#include "engine/reports/BoxReportObject.h"

#include "engine/BoxHandOff.h"
#include "engine/BoxTypeKeys.h"
#include "engine/reports/ReportTypeKeys.h"
#include "engine/results/ResultsMan.h"
#include "toolkit/arrays/ArrayMan.h"
#include "toolkit/data/BoxDataObj.h"
#include "toolkit/foundation/CocoaFormat.h"
#include "toolkit/foundation/URLText.h"
#include "toolkit/foundation/Console.h"
#include "toolkit/foundation/StringTable.h"
#include "toolkit/foundation/archive/ArchiveClassRegistry.h"
#include "toolkit/foundation/archive/Archiver.h"
#include "toolkit/foundation/archive/Unarchiver.h"
#include "toolkit/logging/LogMessageSender.h"

namespace {

const QString ClassName = QStringLiteral("BoxReportObject");

const bool kRegistered = (BoxReportObject::initialize(), true);

QString typeNameOf(const QVariant& value)
{
    return value.isValid() ? QString::fromLatin1(value.metaType().name()) : QStringLiteral("nil");
}

} // namespace

void BoxReportObject::initialize()
{
    static const bool done = [] {
        BoxBaseObj::initialize();
        BoxDataObj::initialize();
        ArchiveClassRegistry::ClassInfo info;
        info.className = ClassName;
        info.version = ClassVersion;
        info.superclassName = QStringLiteral("BoxBaseObj");
        info.factory = []() -> std::shared_ptr<ArchivableObject> {
            return BoxPtr(new BoxReportObject(Uninitialized{}));
        };
        info.toVariant = ArchiveClassRegistry::wrapAs<BoxBaseObj>();
        ArchiveClassRegistry::registerClass(info);
        return true;
    }();
    Q_UNUSED(done);
    Q_UNUSED(kRegistered);
}

BoxReportObject::BoxReportObject()
    : m_boxReportBasicHeader(QStringLiteral("")), m_boxReportBasicFooter(QStringLiteral("")),
      m_boxReportBasicShowSource(true), m_boxReportBasicShowSourceAsLink(true),
      m_boxReportTemplate(QStringLiteral("")), m_boxReportTemplateType(1),
      m_quilReportConditionalWhichInput(QStringLiteral("")),
      m_quilReportConditionalMatchQuantity(1), m_quilReportConditionalMatchText(QStringLiteral(""))
{
    initialize();
}

BoxReportObject::BoxReportObject(Uninitialized) : BoxBaseObj(BoxBaseObj::Uninitialized{})
{
    initialize();
}

BoxReportObject::~BoxReportObject() = default;

std::optional<QVariantList> BoxReportObject::validTypesArray() const
{
    return QVariantList{WCKReportObjTypeKeyBasic, WCKReportObjTypeKeyTemplate};
}

std::optional<QVariantMap> BoxReportObject::settings() const
{
    QVariantMap d = baseSettings(true, false);
    const QString kind = subtype();
    if (kind == WCKReportObjTypeKeyBasic) {
        d.insert(QStringLiteral("boxReportBasicHeader"), m_boxReportBasicHeader);
        d.insert(QStringLiteral("boxReportBasicFooter"), m_boxReportBasicFooter);
        d.insert(QStringLiteral("boxReportBasicShowSource"),
                 yesNoFromBool(m_boxReportBasicShowSource));
        d.insert(QStringLiteral("boxReportBasicShowSourceAsLink"),
                 yesNoFromBool(m_boxReportBasicShowSourceAsLink));
    } else if (kind == WCKReportObjTypeKeyTemplate) {
        d.insert(QStringLiteral("boxReportTemplate"), m_boxReportTemplate);
        d.insert(QStringLiteral("boxReportTemplateType"), m_boxReportTemplateType);
    } else if (kind == QUILReportObjTypeKeyConditional) {
        Console::log(ClassName, QStringLiteral("settings"), QStringLiteral("DEBUG"),
                     QStringLiteral("QUILReportObjTypeKeyConditional"));
        d.insert(QStringLiteral("quilReportConditionalPassBlock"),
                 m_quilReportConditionalPassBlock);
        d.insert(QStringLiteral("quilReportConditionalDataType"), m_quilReportConditionalDataType);
        d.insert(QStringLiteral("quilReportConditionalCondition"),
                 m_quilReportConditionalCondition);
        d.insert(QStringLiteral("quilReportConditionalModifierType"),
                 m_quilReportConditionalModifierType);
        d.insert(QStringLiteral("quilReportConditionalMatchModifier"),
                 m_quilReportConditionalMatchModifier);
        d.insert(QStringLiteral("quilReportConditionalMatchUnits"),
                 m_quilReportConditionalMatchUnits);
        d.insert(QStringLiteral("quilReportConditionalWhichInput"),
                 m_quilReportConditionalWhichInput);
        d.insert(QStringLiteral("quilReportConditionalMatchText"),
                 m_quilReportConditionalMatchText);
        d.insert(QStringLiteral("quilReportConditionalMatchQuantity"),
                 m_quilReportConditionalMatchQuantity);
    } else {
        Console::log(ClassName, QStringLiteral("settings"), QStringLiteral("ERROR"),
                     cocoaFormat(QStringLiteral(" Unknown/Unhandled Object Subtype:%@"), {kind}));
    }
    return d;
}

void BoxReportObject::configureFromSettings(const QVariantMap& d)
{
    configureBaseFromSettings(d, true, false);
    const QString kind = subtype();
    const auto has = [&d](const char* key) { return d.contains(QLatin1String(key)); };
    const auto value = [&d](const char* key) { return d.value(QLatin1String(key)); };
    if (kind == WCKReportObjTypeKeyBasic) {
        if (has("boxReportBasicHeader"))
            m_boxReportBasicHeader = value("boxReportBasicHeader").toString();
        if (has("boxReportBasicFooter"))
            m_boxReportBasicFooter = value("boxReportBasicFooter").toString();
        if (has("boxReportBasicShowSource"))
            m_boxReportBasicShowSource = boolFromYesNo(value("boxReportBasicShowSource"));
        if (has("boxReportBasicShowSourceAsLink"))
            m_boxReportBasicShowSourceAsLink =
                boolFromYesNo(value("boxReportBasicShowSourceAsLink"));
    } else if (kind == WCKReportObjTypeKeyTemplate) {
        if (has("boxReportTemplate"))
            m_boxReportTemplate = value("boxReportTemplate").toString();
        if (has("boxReportTemplateType"))
            m_boxReportTemplateType = value("boxReportTemplateType").toInt();
    } else if (kind == QUILReportObjTypeKeyConditional) {
        const struct
        {
            const char* key;
            qint32 BoxReportObject::*field;
        } numbers[] = {
            {"quilReportConditionalPassBlock", &BoxReportObject::m_quilReportConditionalPassBlock},
            {"quilReportConditionalDataType", &BoxReportObject::m_quilReportConditionalDataType},
            {"quilReportConditionalCondition", &BoxReportObject::m_quilReportConditionalCondition},
            {"quilReportConditionalModifierType",
             &BoxReportObject::m_quilReportConditionalModifierType},
            {"quilReportConditionalMatchModifier",
             &BoxReportObject::m_quilReportConditionalMatchModifier},
            {"quilReportConditionalMatchUnits",
             &BoxReportObject::m_quilReportConditionalMatchUnits},
        };
        for (const auto& entry : numbers) {
            if (has(entry.key))
                this->*entry.field = value(entry.key).toInt();
        }
        if (has("quilReportConditionalWhichInput"))
            m_quilReportConditionalWhichInput = value("quilReportConditionalWhichInput").toString();
        if (has("quilReportConditionalMatchText"))
            m_quilReportConditionalMatchText = value("quilReportConditionalMatchText").toString();
        if (has("quilReportConditionalMatchQuantity"))
            m_quilReportConditionalMatchQuantity = value("quilReportConditionalMatchQuantity");
        Console::log(ClassName, QStringLiteral("configureFromSettings"), QStringLiteral("DEBUG"),
                     QStringLiteral("QUILReportObjTypeKeyConditional (UNHANDLED)"));
    } else {
        Console::log(ClassName, QStringLiteral("configureFromSettings"), QStringLiteral("ERROR"),
                     cocoaFormat(QStringLiteral("Unknown/Unhandled Subtype:%@"), {kind}));
    }
}

void BoxReportObject::handleDocumentDidStartProcessing()
{
    m_resultsMan.reset();
}

void BoxReportObject::addResultFrom(const QVariant& value, const QString& title)
{
    if (!m_resultsMan)
        m_resultsMan = std::make_shared<ResultsMan>();
    m_resultsMan->addResultFrom(value, title);
    addResult(value);
}

void BoxReportObject::addResult(const QVariant& value)
{
    if (value.metaType() == QMetaType::fromType<QVariantList>()) {
        const QVariantList list = value.toList();
        for (const QVariant& element : list) {
            if (!BoxDataObj::fromVariant(element)) {
                Console::log(
                    ClassName, QStringLiteral("addResult"), QStringLiteral("ERROR"),
                    QStringLiteral("can only operate on inResult array of BoxDataObjects"));
                ArrayMan::testArray(list);
                return;
            }
        }
        valueArray().append(QVariant(list));
        return;
    }
    if (BoxDataObj::fromVariant(value))
        return;
    Console::log(ClassName, QStringLiteral("addResult"), QStringLiteral("ERROR"),
                 cocoaFormat(QStringLiteral("can only add results of type Array of BoxDataObj:"
                                            "inResult class:%@"),
                             {typeNameOf(value)}));
}

void BoxReportObject::process()
{
    if (!isEnabled())
        return;
    setHasError(false);
    setProcessing(true);
    LogMessageSender* sender = LogMessageSender::sharedLogMessageSender();
    sender->sendLogMessage(QStringLiteral("BoxReportObject:process"));
    sender->sendDocUpdateUI();
}

void BoxReportObject::handleDocumentSourcesFinishedLoading()
{
    if (isEnabled()) {
        if (outConnections().isEmpty()) {
            LogMessageSender::sendLogMessageWithPriority(
                cocoaFormat(QStringLiteral("Report Object \"%@\":WARNING:Object has no outgoing "
                                           "connections."),
                            {title()}),
                3);
        } else {
            if (subtype() == QUILReportObjTypeKeyConditional)
                Console::log(ClassName, QStringLiteral("handleDocumentSourcesFinishedLoading"),
                             QStringLiteral("DEBUG"),
                             QStringLiteral("QUILReportObjTypeKeyConditional"));
            else
                deliverReport();
            LogMessageSender::sendLogMessageWithPriority(
                cocoaFormat(QStringLiteral("Report Object \"%@\":All Document Sources Done, Done "
                                           "Processing."),
                            {title()}),
                1);
        }
    }
    setProcessing(false);
    LogMessageSender::sharedLogMessageSender()->sendDocUpdateUI();
}

void BoxReportObject::deliverReport()
{
    const QString text = doGenerateReport();
    const QStringList sources = m_resultsMan ? m_resultsMan->sources() : QStringList();
    QString label;
    if (sources.size() > 1)
        label = StringTable::localizedString(QStringLiteral("Multiple Sources"));
    else if (sources.isEmpty())
        label = StringTable::localizedString(QStringLiteral("Quillmere Report"));
    else
        label = URLText::stringWithoutPassword(sources.first());
    setValueArray({BoxDataObj::toVariant(
        BoxDataObj::initWithDataOfTypeFromSourceURL(text, BoxDataObj::KindReport, label))});

    BoxHandOff::Rules rules;
    rules.procPathName = procPathName();
    rules.resultKinds = {WCKObjTypeKeyResults, WCKObjTypeKeyExport};
    rules.unknownKind = [this](const BoxPtr& box) {
        LogMessageSender::sendLogMessageWithPriority(
            cocoaFormat(QStringLiteral("Report Object (%@):Connected to unsupported downstream "
                                       "object (%@) of type %@."),
                        {title(), box->title(), box->type()}),
            5);
    };
    BoxHandOff::handOff(outConnections(), valueArray(), title(), rules);
}

QString BoxReportObject::doGenerateReport()
{
    if (inConnections().isEmpty()) {
        LogMessageSender::sendLogMessageWithPriority(
            cocoaFormat(QStringLiteral("ERROR: this report object (%@) has no incoming "
                                       "connections, so it's returning an empty report."),
                        {title()}),
            4);
        return QStringLiteral("");
    }
    const QString kind = subtype();
    if (kind == WCKReportObjTypeKeyBasic)
        return basicReport();
    if (kind == WCKReportObjTypeKeyTemplate)
        return templateReport();
    if (kind == QUILReportObjTypeKeyConditional) {
        Console::log(ClassName, QStringLiteral("doGenerateReport"), QStringLiteral("DEBUG"),
                     QStringLiteral("QUILReportObjTypeKeyConditional (UNHANDLED HERE)"));
        return QStringLiteral("");
    }
    Console::log(ClassName, QStringLiteral("doGenerateReport"), QStringLiteral("ERROR"),
                 cocoaFormat(QStringLiteral("UNKNOWN SUBTYPE:%@"), {kind}));
    return QStringLiteral("");
}

QList<QVariantList> BoxReportObject::sortValueArrayByInputConnection() const
{
    QList<QVariantList> sorted;
    for (const BoxPtr& input : inConnections())
        sorted.append(m_resultsMan ? m_resultsMan->resultsFromInput(input->title())
                                   : QVariantList());
    return sorted;
}

void BoxReportObject::encodeWithCoder(Archiver& coder) const
{
    BoxBaseObj::encodeWithCoder(coder);
    const int version = ArchiveClassRegistry::version(ClassName);
    coder.encodeObject(m_boxReportTemplate);
    if (version >= 1) {
        coder.encodeObject(m_boxReportBasicHeader);
        coder.encodeObject(m_boxReportBasicFooter);
        coder.encodeBool(m_boxReportBasicShowSource);
        coder.encodeBool(m_boxReportBasicShowSourceAsLink);
    }
    if (version >= 2)
        coder.encodeInt(m_boxReportTemplateType);
    if (version >= 3) {
        coder.encodeInt(m_quilReportConditionalPassBlock);
        coder.encodeObject(m_quilReportConditionalWhichInput);
        coder.encodeInt(m_quilReportConditionalDataType);
        coder.encodeInt(m_quilReportConditionalCondition);
        coder.encodeInt(m_quilReportConditionalModifierType);
        coder.encodeInt(m_quilReportConditionalMatchModifier);
        coder.encodeObject(m_quilReportConditionalMatchQuantity);
        coder.encodeInt(m_quilReportConditionalMatchUnits);
        coder.encodeObject(m_quilReportConditionalMatchText);
    }
}

bool BoxReportObject::decodeWithCoder(Unarchiver& coder, int version)
{
    if (!BoxBaseObj::decodeWithCoder(coder, version))
        return false;
    const int v = coder.versionForClassName(ClassName);
    if (v < 0)
        return !coder.failed();
    m_boxReportTemplate = coder.decodeString();
    if (v >= 1) {
        m_boxReportBasicHeader = coder.decodeString();
        m_boxReportBasicFooter = coder.decodeString();
        m_boxReportBasicShowSource = coder.decodeBool();
        m_boxReportBasicShowSourceAsLink = coder.decodeBool();
    }
    if (v >= 2)
        m_boxReportTemplateType = coder.decodeInt();
    if (v >= 3) {
        m_quilReportConditionalPassBlock = coder.decodeInt();
        m_quilReportConditionalWhichInput = coder.decodeString();
        m_quilReportConditionalDataType = coder.decodeInt();
        m_quilReportConditionalCondition = coder.decodeInt();
        m_quilReportConditionalModifierType = coder.decodeInt();
        m_quilReportConditionalMatchModifier = coder.decodeInt();
        m_quilReportConditionalMatchQuantity = coder.decodeObject();
        m_quilReportConditionalMatchUnits = coder.decodeInt();
        m_quilReportConditionalMatchText = coder.decodeString();
    }
    return !coder.failed();
}
