#pragma once

#include "toolkit/foundation/Console.h"

#include <QString>
#include <QVariant>

#include <memory>

class BoxDataObj;
class BoxSourceObject;

// The worker of one source subtype: it reads its settings from the box and brings the data
// in. What it has at once it adds to the box's values (addData); pages it loads it starts
// through BoxSourceObject::doProcessArrayOfURLs, which returns at once. The box's run then
// waits for those loads, and in a command-line run hands each on as soon as it arrives. The
// worker reports through the box's log lines and the console, as the run has always
// reported; one that produced nothing because something failed sets the box's error flag too.
class SourceWorker
{
public:
    virtual ~SourceWorker() = default;

    virtual void start(BoxSourceObject& box) const = 0;

protected:
    // Adds a data object of the source kind, holding the payload, to the box's values.
    static std::shared_ptr<BoxDataObj> addData(BoxSourceObject& box, const QVariant& payload,
                                               const QString& sourceURL);
    // A console line "BoxSourceObject:method:LEVEL:text".
    static void console(const char* method, Console::Level level, const QString& text);
};
