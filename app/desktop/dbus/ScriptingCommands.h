#pragma once

#include <QString>

// The commands a script sends about documents, answered by the part of the application that
// owns the document windows. A path names the file an open document was read from.
class ScriptingCommands
{
public:
    virtual ~ScriptingCommands() = default;

    // Starts a run of the open document read from the file; false when none is open. The run
    // starts once the call has been answered, so a long run keeps no caller waiting.
    virtual bool runDocument(const QString& path) = 0;
    // Empties every results box of the open document read from the file; false when none is
    // open.
    virtual bool emptyResults(const QString& path) = 0;
    // Opens the document read from the file (or brings its window up) and shows where the
    // term is in it once its window is up; false when the file cannot be opened or the term
    // is empty.
    virtual bool openWithSearch(const QString& path, const QString& term) = 0;
    // A second launch's document and term (empty: none), opened as this instance's own
    // launch would open them, alert included, once the call has been answered; false for an
    // empty path.
    virtual bool openFromLaunch(const QString& path, const QString& term) = 0;
};
