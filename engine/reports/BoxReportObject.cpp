/*
 * Collects results from the boxes before it, turns them into one report text and hands that to the
 * boxes after it. A run starts with handleDocumentDidStartProcessing(), which drops the old
 * results; addResultFrom() then files new ones under a title, and
 * handleDocumentSourcesFinishedLoading() has deliverReport() build the text and pass it on.
 * process() just marks the box as busy. One table of settings rows serves both the dictionary and
 * the archive methods, and the subtype picks the rows for the dictionary and the kind of report.
 */
#include "engine/reports/BoxReportObject.h"

#include "engine/BoxHandOff.h"
#include "engine/BoxTypeKeys.h"
#include "engine/SettingsTable.h"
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

// Registers the class during static start-up, so that it does not depend on a report being
// constructed first.
const bool kRegistered = (BoxReportObject::initialize(), true);

// For log messages: an invalid value has no useful type name, so it reads as nil.
QString typeNameOf(const QVariant& value)
{
    return value.isValid() ? QString::fromLatin1(value.metaType().name()) : QStringLiteral("nil");
}

} // namespace

void BoxReportObject::initialize()
{
    // A static local runs the lambda once however often initialize() is called, and both
    // constructors call it. The factory below must not run while this is going on, since its
    // constructor would enter initialize() again.
    static const bool done = [] {
        BoxBaseObj::initialize();
        BoxDataObj::initialize();
        ArchiveClassRegistry::ClassInfo info;
        info.className = ReportClassName;
        info.version = ClassVersion;
        info.superclassName = QStringLiteral("BoxBaseObj");
        info.factory = []() -> std::shared_ptr<ArchivableObject> {
            // Decoding fills the object afterwards, so this takes the constructor without the
            // defaults.
            return BoxPtr(new BoxReportObject(Uninitialized{}));
        };
        info.toVariant = ArchiveClassRegistry::wrapAs<BoxBaseObj>();
        ArchiveClassRegistry::registerClass(info);
        return true;
    }();
    Q_UNUSED(done);
    Q_UNUSED(kRegistered);
}

// Texts start empty rather than null, and the source is shown as a link until settings or an
// archive say otherwise.
BoxReportObject::BoxReportObject()
    : m_boxReportBasicHeader(QStringLiteral("")), m_boxReportBasicFooter(QStringLiteral("")),
      m_boxReportBasicShowSource(true), m_boxReportBasicShowSourceAsLink(true),
      m_boxReportTemplate(QStringLiteral("")), m_boxReportTemplateType(1),
      m_quilReportConditionalWhichInput(QStringLiteral("")),
      m_quilReportConditionalMatchQuantity(1), m_quilReportConditionalMatchText(QStringLiteral(""))
{
    initialize();
}

// Used by the archive factory. The defaults above are not repeated here, as decodeWithCoder()
// supplies the settings.
BoxReportObject::BoxReportObject(Uninitialized) : BoxBaseObj(BoxBaseObj::Uninitialized{})
{
    initialize();
}

BoxReportObject::~BoxReportObject() = default;

// Two types are listed, while subtypesWithSettings() has three: the conditional type is absent
// here, yet its settings are still read, written and archived.
std::optional<QVariantList> BoxReportObject::validTypesArray() const
{
    return QVariantList{WCKReportObjTypeKeyBasic, WCKReportObjTypeKeyTemplate};
}

// The settings table: each subtype's group of rows, in archive order.
const QList<BoxReportObject::Field>& BoxReportObject::settingsTable()
{
    using B = BoxReportObject;
    using F = SettingsTable::Form;
    using A = SettingsTable::Apply;
    using Group = SettingsTable::Group<Field>;
    // The groups are static because the table is built from pointers to them. The last number of a
    // row is unique across all three: 1 to 4 here, 0 and 5 in custom, 6 to 14 in conditional.
    static const Group basic{{
        {"boxReportBasicHeader", &B::m_boxReportBasicHeader, F::Text, A::Present, 1, 1},
        {"boxReportBasicFooter", &B::m_boxReportBasicFooter, F::Text, A::Present, 1, 2},
        {"boxReportBasicShowSource", &B::m_boxReportBasicShowSource, F::YesNo, A::Present, 1, 3},
        {"boxReportBasicShowSourceAsLink", &B::m_boxReportBasicShowSourceAsLink, F::YesNo,
         A::Present, 1, 4},
    }};
    static const Group custom{{
        {"boxReportTemplate", &B::m_boxReportTemplate, F::Text, A::Present, 0, 0},
        {"boxReportTemplateType", &B::m_boxReportTemplateType, F::Number, A::Present, 2, 5},
    }};
    static const Group conditional{{
        {"quilReportConditionalPassBlock", &B::m_quilReportConditionalPassBlock, F::Number,
         A::Present, 3, 6},
        {"quilReportConditionalWhichInput", &B::m_quilReportConditionalWhichInput, F::Text,
         A::Present, 3, 7},
        {"quilReportConditionalDataType", &B::m_quilReportConditionalDataType, F::Number,
         A::Present, 3, 8},
        {"quilReportConditionalCondition", &B::m_quilReportConditionalCondition, F::Number,
         A::Present, 3, 9},
        {"quilReportConditionalModifierType", &B::m_quilReportConditionalModifierType, F::Number,
         A::Present, 3, 10},
        {"quilReportConditionalMatchModifier", &B::m_quilReportConditionalMatchModifier, F::Number,
         A::Present, 3, 11},
        {"quilReportConditionalMatchQuantity", &B::m_quilReportConditionalMatchQuantity, F::Object,
         A::Present, 3, 12},
        {"quilReportConditionalMatchUnits", &B::m_quilReportConditionalMatchUnits, F::Number,
         A::Present, 3, 13},
        {"quilReportConditionalMatchText", &B::m_quilReportConditionalMatchText, F::Text,
         A::Present, 3, 14},
    }};
    // Built on the first call, then shared by settings(), configureFromSettings(),
    // encodeWithCoder() and decodeWithCoder(), so a row added to a group is seen by all four.
    static const QList<Field> table =
        SettingsTable::inArchiveOrder<Field>({},
                                             {{&WCKReportObjTypeKeyBasic, &basic},
                                              {&WCKReportObjTypeKeyTemplate, &custom},
                                              {&QUILReportObjTypeKeyConditional, &conditional}});
    return table;
}

// Must name the same subtypes as the groups of settingsTable(): settings() and
// configureFromSettings() turn away a subtype missing here before they reach the table.
QStringList BoxReportObject::subtypesWithSettings()
{
    return {WCKReportObjTypeKeyBasic, WCKReportObjTypeKeyTemplate, QUILReportObjTypeKeyConditional};
}

std::optional<QVariantMap> BoxReportObject::settings() const
{
    QVariantMap d = baseSettings(true, false);
    const QString kind = subtype();
    if (kind == QUILReportObjTypeKeyConditional)
        Console::log(ReportClassName, QStringLiteral("settings"), Console::Debug,
                     QStringLiteral("QUILReportObjTypeKeyConditional"));
    // An unknown subtype still gets a dictionary, holding the base settings without report rows.
    if (subtypesWithSettings().contains(kind))
        SettingsTable::writeSubtype(*this, settingsTable(), kind, d);
    else
        Console::log(ReportClassName, QStringLiteral("settings"), Console::Error,
                     cocoaFormat(QStringLiteral(" Unknown/Unhandled Object Subtype:%@"), {kind}));
    return d;
}

void BoxReportObject::configureFromSettings(const QVariantMap& d)
{
    configureBaseFromSettings(d, true, false);
    // Read after the base step, so that a subtype the base takes from d already decides which rows
    // apply. With an unknown one, the base step stands and the report's own fields keep their
    // values.
    const QString kind = subtype();
    if (!subtypesWithSettings().contains(kind)) {
        Console::log(ReportClassName, QStringLiteral("configureFromSettings"), Console::Error,
                     cocoaFormat(QStringLiteral("Unknown/Unhandled Subtype:%@"), {kind}));
        return;
    }
    SettingsTable::applySubtype(*this, settingsTable(), kind, d);
    if (kind == QUILReportObjTypeKeyConditional)
        Console::log(ReportClassName, QStringLiteral("configureFromSettings"), Console::Debug,
                     QStringLiteral("QUILReportObjTypeKeyConditional (UNHANDLED)"));
}

void BoxReportObject::handleDocumentDidStartProcessing()
{
    // Dropped, not emptied: the next addResultFrom() makes a new manager. Until then readers must
    // cope with a null pointer, as deliverReport() and sortValueArrayByInputConnection() do.
    m_resultsMan.reset();
}

void BoxReportObject::addResultFrom(const QVariant& value, const QString& title)
{
    if (!m_resultsMan)
        m_resultsMan = std::make_shared<ResultsMan>();
    // Comes before addResult() checks the value, so a value refused there has still been passed to
    // the manager.
    m_resultsMan->addResultFrom(value, title);
    addResult(value);
}

void BoxReportObject::addResult(const QVariant& value)
{
    if (value.metaType() == QMetaType::fromType<QVariantList>()) {
        const QVariantList list = value.toList();
        for (const QVariant& element : list) {
            // One wrong element refuses the whole list: of three elements with a bad second, none
            // is added. An empty list passes the check and is added as it is.
            if (!BoxDataObj::fromVariant(element)) {
                Console::log(
                    ReportClassName, QStringLiteral("addResult"), Console::Error,
                    QStringLiteral("can only operate on inResult array of BoxDataObjects"));
                ArrayMan::testArray(list);
                return;
            }
        }
        // Wrapped in a QVariant so the list goes in as one entry. Appended bare, its elements
        // would be spread out: lists of 3 and 2 objects make two entries here, not five.
        valueArray().append(QVariant(list));
        return;
    }
    if (BoxDataObj::fromVariant(value))
        return;
    Console::log(ReportClassName, QStringLiteral("addResult"), Console::Error,
                 cocoaFormat(QStringLiteral("can only add results of type Array of BoxDataObj:"
                                            "inResult class:%@"),
                             {typeNameOf(value)}));
}

// No report is made here: that waits until the sources have finished loading, and
// handleDocumentSourcesFinishedLoading() also ends the busy state.
void BoxReportObject::process()
{
    // A disabled box keeps its earlier error flag and is not marked busy.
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
        // With no box to receive it, the report is not generated at all.
        if (outConnections().isEmpty()) {
            LogMessageSender::sendLogMessageWithPriority(
                cocoaFormat(QStringLiteral("Report Object \"%@\":WARNING:Object has no outgoing "
                                           "connections."),
                            {title()}),
                LogPriority::Minimum);
        } else {
            if (subtype() == QUILReportObjTypeKeyConditional)
                Console::log(ReportClassName,
                             QStringLiteral("handleDocumentSourcesFinishedLoading"), Console::Debug,
                             QStringLiteral("QUILReportObjTypeKeyConditional"));
            else
                deliverReport();
            LogMessageSender::sendLogMessageWithPriority(
                cocoaFormat(QStringLiteral("Report Object \"%@\":All Document Sources Done, Done "
                                           "Processing."),
                            {title()}),
                LogPriority::Verbose);
        }
    }
    // Stands outside the conditions, so the busy state ends for a disabled or unconnected box too.
    setProcessing(false);
    LogMessageSender::sharedLogMessageSender()->sendDocUpdateUI();
}

void BoxReportObject::deliverReport()
{
    // Generated before setValueArray() below replaces the lists gathered by addResult() with this
    // single report.
    const QString text = doGenerateReport();
    const QStringList sources = m_resultsMan ? m_resultsMan->sources() : QStringList();
    QString label;
    // The label is given as the report's source: no source gives a general name, one gives its own
    // address, and two or more give a common label. The password is cut from the address because
    // the label travels on with the report.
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
    // Captures this, so the handler must not be called once the box is gone. It logs both titles
    // and leaves the error flag alone.
    rules.unknownKind = [this](const BoxPtr& box) {
        LogMessageSender::sendLogMessageWithPriority(
            cocoaFormat(QStringLiteral("Report Object (%@):Connected to unsupported downstream "
                                       "object (%@) of type %@."),
                        {title(), box->title(), box->type()}),
            LogPriority::Error);
    };
    BoxHandOff::handOff(outConnections(), valueArray(), title(), rules);
}

// Returns an empty, non-null string when there are no inputs or the subtype has no generator here;
// deliverReport() would pass that on like any other text.
QString BoxReportObject::doGenerateReport()
{
    if (inConnections().isEmpty()) {
        LogMessageSender::sendLogMessageWithPriority(
            cocoaFormat(QStringLiteral("ERROR: this report object (%@) has no incoming "
                                       "connections, so it's returning an empty report."),
                        {title()}),
            LogPriority::Quiet);
        return QStringLiteral("");
    }
    const QString kind = subtype();
    if (kind == WCKReportObjTypeKeyBasic)
        return basicReport();
    if (kind == WCKReportObjTypeKeyTemplate)
        return templateReport();
    if (kind == QUILReportObjTypeKeyConditional) {
        Console::log(ReportClassName, QStringLiteral("doGenerateReport"), Console::Debug,
                     QStringLiteral("QUILReportObjTypeKeyConditional (UNHANDLED HERE)"));
        return QStringLiteral("");
    }
    Console::log(ReportClassName, QStringLiteral("doGenerateReport"), Console::Error,
                 cocoaFormat(QStringLiteral("UNKNOWN SUBTYPE:%@"), {kind}));
    return QStringLiteral("");
}

// Gives one list per incoming connection, in connection order, so index 1 belongs to the second
// input even if the first gave nothing. The lookup goes by title, which has to be the one given to
// addResultFrom(). Without a manager all the lists are empty.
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
    // The base part goes first, and decodeWithCoder() must read in the same order. The whole table
    // is then handed over, not just the rows of the current subtype.
    BoxBaseObj::encodeWithCoder(coder);
    SettingsTable::encodeAll(coder, *this, settingsTable(),
                             ArchiveClassRegistry::version(ReportClassName));
}

bool BoxReportObject::decodeWithCoder(Unarchiver& coder, int version)
{
    // A failed base part ends the decoding, as the report's rows come after it.
    if (!BoxBaseObj::decodeWithCoder(coder, version))
        return false;
    // The version the coder gives for this class, not the one passed in, decides how the rows are
    // read. If it is negative no rows are read: the fields stay as they are, and the outcome
    // depends on whether the coder has failed.
    const int v = coder.versionForClassName(ReportClassName);
    if (v < 0)
        return !coder.failed();
    return SettingsTable::decodeAll(coder, *this, settingsTable(), v);
}
