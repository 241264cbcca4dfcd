// Standard-output and AppleScript exports, and the text of one data object.
#include "engine/exports/BoxExportObject.h"

#include <QStringList>

#include <cerrno>
#include <csignal>
#include <unistd.h>

#include "toolkit/data/BoxDataObj.h"
#include "toolkit/foundation/CocoaFormat.h"
#include "toolkit/foundation/Console.h"
#include "toolkit/foundation/PreferenceKeys.h"
#include "toolkit/foundation/UserDefaults.h"
#include "toolkit/logging/LogMessageSender.h"
#include "toolkit/scripting/ScriptMan.h"
#include "toolkit/foundation/StringEncodings.h"
#include "toolkit/text/TextProcessor.h"

namespace {

QString listElementText(const QVariant& element)
{
    if (element.typeId() == QMetaType::QString)
        return element.toString();
    return cocoaFormat(QStringLiteral("%@"), {element});
}

} // namespace

QString BoxExportObject::formatBDObj(const QVariant& value)
{
    const auto object = BoxDataObj::fromVariant(value);
    if (!object) {
        Console::logLine(
            QStringLiteral("Export Object:formatBDObj:ERROR:inBDO is not Box Data Object!"));
        return QStringLiteral("");
    }
    const QVariant payload = object->boxDataObject();
    if (!payload.isValid() || payload.isNull())
        return QStringLiteral("");
    switch (payload.typeId()) {
    case QMetaType::QString: return payload.toString();
    case QMetaType::QByteArray: {
        const auto encoding = (unsigned long)UserDefaults::standardUserDefaults().integerForKey(
            WKLDefaultStringEncoding);
        bool ok = false;
        const QString text = StringEncodings::decode(payload.toByteArray(), encoding, &ok);
        if (ok)
            return text;
        Console::logLine(cocoaFormat(QStringLiteral("BoxExportObject:formatBDObj:ERROR:Unable to "
                                                    "convert Raw Data into ASCII String:%@"),
                                     {object->description()}));
        QVariantList encodings;
        for (int e : TextProcessor::availableStringEncodingsFromData(payload.toByteArray()))
            encodings << e;
        Console::logLine(cocoaFormat(
            QStringLiteral("BoxExportObject:formatBDObj:ERROR:Can Convert To:%@"), {encodings}));
        return QStringLiteral("");
    }
    case QMetaType::QVariantList: {
        QStringList parts;
        for (const QVariant& element : payload.toList())
            parts << listElementText(element);
        const QString joined = parts.join(QStringLiteral("<br>"));
        if (joined.isEmpty()) {
            Console::logLine(QStringLiteral(
                "BoxExportObject:formatBDObj:FAILED to convert inBDO array data to string"));
            return QStringLiteral("");
        }
        return joined;
    }
    default:
        Console::logLine(
            cocoaFormat(QStringLiteral("BoxExportObject:formatBDObj:inBDObj unknown:%@"),
                        {object->description()}));
        return QStringLiteral("");
    }
}

bool BoxExportObject::writeStdOutText(const QString& text)
{
    // A reader that went away must show as a failed write, not end the process.
    static const bool ignored = (std::signal(SIGPIPE, SIG_IGN), true);
    Q_UNUSED(ignored);
    bool ok = false;
    const QByteArray bytes = StringEncodings::encode(text, StringEncodings::ASCII, true, &ok);
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n =
            ::write(STDOUT_FILENO, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            LogMessageSender::sendLogMessageWithPriority(
                cocoaFormat(QStringLiteral(
                                "Export Object (%@):ERROR:Standard output could not be written."),
                            {title()}),
                5);
            setHasError(true);
            return false;
        }
        done += n;
    }
    return true;
}

void BoxExportObject::handleStdOutExport()
{
    if (!m_curResult || m_curResult->dataArray().isEmpty()) {
        Console::logLine(
            QStringLiteral("BoxExportObject:handleStdOutExport:DEBUG:No current result!"));
        return;
    }
    const WickleResultPtr latest = m_curResult->dataArray().last().value<WickleResultPtr>();
    if (!latest || latest->dataArray().isEmpty()) {
        Console::logLine(
            QStringLiteral("BoxExportObject:handleStdOutExport:DEBUG:No data in latest result."));
        return;
    }
    for (const QVariant& object : latest->dataArray())
        if (!writeStdOutText(formatBDObj(object)))
            return;
}

void BoxExportObject::handleStdOutExportDeferred()
{
    if (!m_curResult || m_curResult->dataArray().isEmpty()) {
        Console::logLine(
            QStringLiteral("BoxExportObject:handleStdOutExport:DEBUG:curResult 0 items"));
        return;
    }
    for (const QVariant& entry : m_curResult->dataArray()) {
        const WickleResultPtr record = entry.value<WickleResultPtr>();
        if (!record || record->dataArray().isEmpty()) {
            Console::logLine(QStringLiteral(
                "BoxExportObject:handleStdOutExportDeferred:DEBUG:No data in latest result."));
            continue;
        }
        for (const QVariant& object : record->dataArray())
            if (!writeStdOutText(formatBDObj(object)))
                return;
    }
}

QString BoxExportObject::appleScriptWithInputs() const
{
    // The script as pieces: the user's own text, where titles are still looked for, and the
    // quoted texts already put in, which later titles never match.
    struct Piece
    {
        QString text;
        bool userText;
    };
    QList<Piece> pieces{
        {m_exportAppleScript.isNull() ? QStringLiteral("") : m_exportAppleScript, true}};
    for (const BoxPtr& box : inConnections()) {
        const QString boxTitle = box->title();
        if (boxTitle.isEmpty())
            continue;
        QString text;
        for (const QVariant& object : box->valueArray())
            text += formatBDObj(object);
        text.replace(u'\\', QStringLiteral("\\\\"));
        text.replace(u'"', QStringLiteral("\\\""));
        text.remove(u'\n');
        const QString quoted = u'"' + text + u'"';
        QList<Piece> next;
        for (const Piece& piece : pieces) {
            if (!piece.userText) {
                next << piece;
                continue;
            }
            qsizetype from = 0;
            for (;;) {
                const qsizetype at = piece.text.indexOf(boxTitle, from, Qt::CaseInsensitive);
                if (at < 0)
                    break;
                next << Piece{piece.text.mid(from, at - from), true} << Piece{quoted, false};
                from = at + boxTitle.size();
            }
            next << Piece{piece.text.mid(from), true};
        }
        pieces = next;
    }
    QString script;
    for (const Piece& piece : pieces)
        script += piece.text;
    return script;
}

void BoxExportObject::handleAppleScriptExport()
{
    const QString answer = ScriptMan::doAppleScript(appleScriptWithInputs());
    if (answer.isNull()) {
        LogMessageSender::sendLogMessageWithPriority(
            cocoaFormat(QStringLiteral("Export Object (%@):AppleScript Returned No Value!"),
                        {title()}),
            5);
        setHasError(true);
    } else if (answer.startsWith(QLatin1String("AppleScript Error"))) {
        LogMessageSender::sendLogMessageWithPriority(
            cocoaFormat(QStringLiteral("Export Object (%@):AppleScript returned error:%@"),
                        {title(), answer}),
            5);
        setHasError(true);
    } else {
        LogMessageSender::sendLogMessageWithPriority(
            cocoaFormat(QStringLiteral("Export Object (%@):AppleScript Success, result:%@"),
                        {title(), answer}),
            2);
    }
}
