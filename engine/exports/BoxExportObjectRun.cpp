// The run flow of an export box: deliveries, passes, the end of the run, names, line ends,
// the encoding and the lifetime count.
#include "engine/exports/BoxExportObject.h"

#include "engine/exports/ExportRegistry.h"
#include "toolkit/foundation/StringEncodings.h"

#include "toolkit/foundation/CocoaFormat.h"
#include "toolkit/foundation/Console.h"
#include "toolkit/foundation/PreferenceKeys.h"
#include "toolkit/foundation/UserDefaults.h"
#include "toolkit/logging/LogMessageSender.h"

// Puts back what one run leaves behind, so the first delivery of the next run starts from nothing.
// The m_curResult object itself is kept and only its array is cleared, so from the second run on a
// test for a null m_curResult no longer tells whether input came; m_deliveryRecorded does that.
// The lifetime count is left alone, since it spans runs.
void BoxExportObject::handleDocumentDidStartProcessing()
{
    m_exportFileOutputProcessCount = 0;
    m_lossyConversionReported = false;
    m_deliveryRecorded = false;
    m_passFailed = false;
    if (m_curResult)
        m_curResult->dataArray().clear();
    m_resultsMan.reset();
}

void BoxExportObject::reportLossyConversion(unsigned long encoding)
{
    // One warning stands for the whole run, however many files or texts lose characters;
    // handleDocumentDidStartProcessing() arms it again.
    if (m_lossyConversionReported)
        return;
    m_lossyConversionReported = true;
    LogMessageSender::sendLogMessageWithPriority(
        cocoaFormat(QStringLiteral("Export Object (%@):WARNING:Characters that %@ cannot hold were "
                                   "replaced in this run's output."),
                    {title(), StringEncodings::localizedName(encoding)}),
        LogPriority::Quiet);
}

// Keeps the delivery twice: in m_resultsMan together with the title of the box it came from, and
// through addResult() as a record in m_curResult.
void BoxExportObject::addResultFrom(const QVariant& value, const QString& inputTitle)
{
    if (!m_resultsMan)
        m_resultsMan = std::make_shared<ResultsMan>();
    m_resultsMan->addResultFrom(value, inputTitle);
    addResult(value);
    // This must follow addResult(), which sets m_deliveredFrom back to null. The title is kept
    // even when nothing was recorded, because reportNoInput() needs it exactly then.
    m_deliveredFrom = inputTitle;
}

void BoxExportObject::addResult(const QVariant& value)
{
    LogMessageSender* sender = LogMessageSender::sharedLogMessageSender();
    sender->sendLogMessage(
        cocoaFormat(QStringLiteral("BoxExportObject:addResult:start:inResult:%@"), {value}));
    sender->sendLogMessage(cocoaFormat(
        QStringLiteral("BoxExportObject:addResult:self procPathName:%@"), {procPathName()}));
    // Both are cleared ahead of the checks, so that each early return below leaves the delivery
    // marked as having recorded nothing.
    m_deliveryRecorded = false;
    m_deliveredFrom = QString();
    // The type must be exactly QVariantList; a QStringList is refused too, although it could be
    // converted.
    if (value.typeId() != QMetaType::QVariantList) {
        Console::log("BoxExportObject", "addResult", Console::Error,
                     cocoaFormat(QStringLiteral("inResult not an Array:%@"), {value}));
        return;
    }
    const QVariantList list = value.toList();
    if (list.isEmpty()) {
        sender->sendLogMessage(QStringLiteral(
            "BoxExportObject:addResult:WARNING:inResult array didn't contain any elements"));
        return;
    }
    // The whole list becomes one record: a delivery of three items adds one entry to m_curResult,
    // not three. Records of earlier deliveries in the run stay in front of it.
    auto record = std::make_shared<WickleResultObject>();
    record->setTitle(procPathName());
    record->setDataArray(list);
    record->setType(QStringLiteral("Array"));
    if (!m_curResult) {
        m_curResult = std::make_shared<WickleResultObject>();
        m_curResult->setTitle(QStringLiteral("Process Results"));
    }
    m_curResult->dataArray().append(QVariant::fromValue(record));
    m_deliveryRecorded = true;
}

// Runs one pass: picks the worker by subtype and hands it the box, from which it reads its input.
// A disabled box returns before the processing and error states are touched.
void BoxExportObject::process()
{
    if (!isEnabled()) {
        LogMessageSender::sendLogMessageWithPriority(
            cocoaFormat(QStringLiteral("Export Object:Info:Object (%@) not enabled"), {title()}),
            LogPriority::Verbose);
        return;
    }
    setProcessing(true);
    // An earlier failure of this run still counts once a later pass succeeds.
    setHasError(m_passFailed);
    const QString kind = subtype();
    const ExportRegistry::Entry* entry = SubtypeRegistry::find(ExportRegistry::subtypes(), kind);
    // A delivery that recorded nothing leaves an earlier delivery's record the latest one,
    // which a pass that writes must not write again.
    const bool noInput =
        !m_curResult || (!m_deliveryRecorded && entry && entry->worker->writesOnPass(*this));
    if (noInput) {
        reportNoInput();
    } else if (entry) {
        entry->worker->pass(*this);
    } else {
        LogMessageSender::sendLogMessageWithPriority(
            cocoaFormat(
                QStringLiteral("Export Object:Process:ERROR:Unknown Export Object Subtype:%@"),
                {kind}),
            LogPriority::Error);
        setHasError(true);
    }
    // Carries the error state into the next pass, where it is the starting value. It has to be
    // read after the worker and reportNoInput(), as both may set it.
    m_passFailed = hasError();
    setProcessing(false);
}

// Tells an input that is missing from one that is empty because the sources had nothing new. The
// second case returns without a message and without an error.
void BoxExportObject::reportNoInput()
{
    if (deliveredNothingNew())
        return;
    LogMessageSender::sendLogMessageWithPriority(
        cocoaFormat(
            QStringLiteral("Export Object (%@):Process:ERROR:There was no input to process."),
            {title()}),
        LogPriority::Quiet);
    setHasError(true);
}

bool BoxExportObject::deliveredNothingNew() const
{
    // A null title means the delivery came through addResult() directly, so its giver is not
    // known. It must not be passed on, since sourcesBehindFoundNothingNew() takes null to mean all
    // inputs.
    if (m_deliveredFrom.isNull())
        return false;
    return sourcesBehindFoundNothingNew(m_deliveredFrom);
}

// Gathers the matching input boxes and what lies upstream of them, then asks the source boxes
// among them. A null inputTitle takes in every input; otherwise all inputs that share the title
// count, as titles need not be unique.
bool BoxExportObject::sourcesBehindFoundNothingNew(const QString& inputTitle) const
{
    BoxList behind;
    for (const BoxPtr& giver : inConnections()) {
        if (!inputTitle.isNull() && giver->title() != inputTitle)
            continue;
        // The giver is added itself because it may be a source; the call below is for the boxes
        // behind it.
        if (!behind.contains(giver))
            behind << giver;
        giver->upstreamConnectionsIntoArray(behind);
    }
    bool anySource = false;
    for (const BoxPtr& box : std::as_const(behind)) {
        if (box->type() != WCKObjTypeKeySource)
            continue;
        // One source that did find something settles the answer for all of them.
        if (!box->foundNothingNew())
            return false;
        anySource = true;
    }
    // With no source box behind the inputs the answer is false, so an export that is simply not
    // connected still reports its missing input.
    return anySource;
}

// Gives the worker its one call after the last pass, for work that needs the whole run, such as
// running a script. An unknown subtype is only logged here and does not set the error state,
// unlike in process().
void BoxExportObject::handleDocumentDidEndProcessing()
{
    setProcessing(true);
    const QString kind = subtype();
    const ExportRegistry::Entry* entry = SubtypeRegistry::find(ExportRegistry::subtypes(), kind);
    // The null title asks about the sources behind every input, not only those of the last
    // delivery.
    if (entry && sourcesBehindFoundNothingNew(QString())) {
        // Watched pages found unchanged are the ordinary "nothing new": nothing to write or
        // insert, and no error.
        LogMessageSender::sendLogMessageWithPriority(
            cocoaFormat(QStringLiteral("Export Object (%@):Its sources found nothing new, so "
                                       "nothing was exported at the end of the run."),
                        {title()}),
            LogPriority::Info);
    } else if (entry) {
        entry->worker->atEnd(*this);
    } else {
        Console::log("BoxExportObject", "handleDocumentDidEndProcessing", Console::Debug,
                     cocoaFormat(QStringLiteral("ERROR:Unhandled subtype:%@"), {kind}));
    }
    setProcessing(false);
}

// Passes the question to the subtype's worker; an unknown subtype reads nothing.
bool BoxExportObject::readsInputValuesAtEnd() const
{
    const ExportRegistry::Entry* entry =
        SubtypeRegistry::find(ExportRegistry::subtypes(), subtype());
    return entry && entry->worker->readsInputValuesAtEnd(*this);
}

// Builds the name without folder or extension. The two URL methods return null at once, without
// the modifier, because their name depends on the source URL and not on a field of the box.
QString BoxExportObject::getOutputNameFromTypeAndModifier() const
{
    QString name;
    switch (m_exportNameMethod) {
    case ExportNameFromProcPath: name = procPathName(); break;
    case ExportNameFromTitle: name = title(); break;
    case ExportNameFromText: name = m_exportNameStr; break;
    case ExportNameFromURLLastComponent:
    case ExportNameFromURLPath: return QString();
    default: name = QStringLiteral("DEFAULT_OUTPUT_NAME"); break;
    }
    // A null title or text becomes empty here, which leaves a null result to mean the URL methods
    // and nothing else.
    if (name.isNull())
        name = QStringLiteral("");
    if (m_exportModStr.isEmpty())
        return name;
    // With the name "page" and the modifier "-old", the prefix method gives "-oldpage". Any other
    // stored code, even an unknown one, gives "page-old".
    return m_exportModMethod == ExportModPrefix ? m_exportModStr + name : name + m_exportModStr;
}

QString BoxExportObject::getOutputReturnsType() const
{
    switch (m_exportReturnMethod) {
    case ExportReturnCR: return QStringLiteral("\r");
    case ExportReturnLF: return QStringLiteral("\n");
    case ExportReturnCRLF: return QStringLiteral("\r\n");
    // The tag breaks the line in a browser and the line feed breaks it in the file.
    case ExportReturnBR: return QStringLiteral("<BR>\n");
    default:
        Console::log(
            "BoxExportObject", "getOutputReturnsType", Console::Warning,
            cocoaFormat(QStringLiteral("unknown WCKExportReturnMethod:%d (defaulting to LF)"),
                        {m_exportReturnMethod}));
        return QStringLiteral("\n");
    }
}

void BoxExportObject::incrementLifetimeCount()
{
    // Read, add and write back at the moment of counting, so boxes made at different times
    // (or read from old documents) never move the installation's count backwards.
    UserDefaults& defaults = UserDefaults::standardUserDefaults();
    const qint64 count = defaults.incrementIntegerForKey(WKLPrefKeyExportFileLifetimeCount);
    defaults.synchronize();
    // The box's own field is overwritten with the shared count, not added to, so a box holding an
    // old number catches up at its next export.
    m_exportFileOutputLifetimeCount = count;
    LogMessageSender::sendLogMessageWithPriority(
        cocoaFormat(QStringLiteral("Lifetime File Export Count:%d"),
                    {defaults.integerForKey(WKLPrefKeyExportFileLifetimeCount)}),
        LogPriority::Info);
}

// Turns the stored menu code into the encoding number that reportLossyConversion() takes as well.
// Codes 3 and 9 both give 4. Code 5 has no case, so it ends in the warning and the ASCII fallback,
// like any unknown code.
unsigned long BoxExportObject::currentEncodingSetting() const
{
    switch (m_exportEncodingMethod) {
    case 0: return 1;
    case 1: return 10;
    case 2: return 12;
    case 3: return 4;
    case 4: return 5;
    case 6: return 11;
    case 7: return 8;
    case 8: return 3;
    case 9: return 4;
    default:
        Console::log("BoxExportObject", "currentEncodingSetting", Console::Warning,
                     cocoaFormat(QStringLiteral("exportEncodingMethod UNKNOWN:%d (using ASCII)"),
                                 {m_exportEncodingMethod}));
        return 1;
    }
}
