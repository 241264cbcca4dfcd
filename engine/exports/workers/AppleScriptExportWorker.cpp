// AppleScript: the user's script, with the upstream boxes' texts put in, run at the end.
#include "engine/exports/workers/AppleScriptExportWorker.h"

#include "engine/exports/BoxExportObject.h"
#include "toolkit/foundation/CocoaFormat.h"
#include "toolkit/logging/LogMessageSender.h"
#include "toolkit/scripting/ScriptMan.h"

// Replaces each input box's title in the script with that box's values as a quoted AppleScript
// string. Boxes are taken in connection order, so where two titles overlap in the script, the one
// connected first wins.
QString AppleScriptExportWorker::appleScriptWithInputs(const BoxExportObject& box)
{
    // The script as pieces: the user's own text, where titles are still looked for, and the
    // quoted texts already put in, which later titles never match.
    struct Piece
    {
        QString text;
        bool userText;
    };
    QList<Piece> pieces{
        {box.exportAppleScript().isNull() ? QStringLiteral("") : box.exportAppleScript(), true}};
    for (const BoxPtr& inputBox : box.inConnections()) {
        const QString boxTitle = inputBox->title();
        // An empty title would match at every position without moving forward, and the search loop
        // below would never end.
        if (boxTitle.isEmpty())
            continue;
        QString text;
        for (const QVariant& object : inputBox->valueArray())
            text += BoxExportObject::formatBDObj(object);
        // Backslashes must be doubled before quotes are escaped. The other way round, the
        // backslash just put before a quote would itself be doubled and the quote would end the
        // string early.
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
                // With the script "say Name now", the title "name" and the value "Bob", the pieces
                // become "say ", the quoted "Bob" and " now". Case is ignored, and a title is
                // found inside a longer word as well.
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

void AppleScriptExportWorker::atEnd(BoxExportObject& box) const
{
    const QString answer = ScriptMan::doAppleScript(appleScriptWithInputs(box));
    // Only a null answer means that no value came back; an empty string counts as success.
    if (answer.isNull()) {
        LogMessageSender::sendLogMessageWithPriority(
            cocoaFormat(QStringLiteral("Export Object (%@):AppleScript Returned No Value!"),
                        {box.title()}),
            LogPriority::Error);
        box.setHasError(true);
    } else if (answer.startsWith(QLatin1String("AppleScript Error"))) {
        LogMessageSender::sendLogMessageWithPriority(
            cocoaFormat(QStringLiteral("Export Object (%@):AppleScript returned error:%@"),
                        {box.title(), answer}),
            LogPriority::Error);
        box.setHasError(true);
    } else {
        LogMessageSender::sendLogMessageWithPriority(
            cocoaFormat(QStringLiteral("Export Object (%@):AppleScript Success, result:%@"),
                        {box.title(), answer}),
            LogPriority::Info);
    }
}
