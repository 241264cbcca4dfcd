#pragma once

#include <QString>

class Archiver;
class Unarchiver;

// An object of our own that travels in a typed-stream archive with its identity: written once
// however often it is referenced, read back as one shared instance (cycles included).
// A class registers itself with ArchiveClassRegistry under className(); the unarchiver makes
// it with the registered factory (not the usual constructor defaults) and calls
// decodeWithCoder().
class ArchivableObject
{
public:
    virtual ~ArchivableObject() = default;

    // The name written in the class chain; must be registered with ArchiveClassRegistry.
    virtual QString className() const = 0;
    // Writes this object's fields; a subclass calls its base class's encodeWithCoder() first.
    virtual void encodeWithCoder(Archiver& coder) const = 0;
    // Reads the fields back. `version` is the class version the stream holds for className();
    // a base class asks coder.versionForClassName() for its own. Return false to refuse the
    // object (the unarchiver then fails with a log line); a failed decode call already makes
    // coder.failed() true, so returning !coder.failed() is the usual ending.
    virtual bool decodeWithCoder(Unarchiver& coder, int version) = 0;
};
