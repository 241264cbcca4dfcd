#pragma once

#include <QString>
#include <QVariantList>

#include "toolkit/foundation/CocoaFormat.h"
#include "toolkit/foundation/Console.h"
#include "toolkit/logging/LogMessageSender.h"

// The one pair of helpers every box and toolkit class writes its formatted lines through:
// a cocoaFormat format filled with its arguments, to the user's log or to the console.
namespace LogLines {

// A prioritised line in the user's log.
inline void post(const QString& format, const QVariantList& arguments, int priority)
{
    LogMessageSender::sendLogMessageWithPriority(cocoaFormat(format, arguments), priority);
}

// A developer line on the console.
inline void console(const QString& format, const QVariantList& arguments = {})
{
    Console::logLine(cocoaFormat(format, arguments));
}

} // namespace LogLines
