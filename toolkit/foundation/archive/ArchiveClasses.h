#pragma once

#include <QString>

// The platform's value classes this archive knows: their superclass and class version,
// as the platform's archiver writes them in class chains.
class ArchiveClasses
{
public:
    // The superclass of a value class or a registered class ("" for NSObject, null when the
    // class is unknown).
    static QString superclassName(const QString& className);
    // The version written for a value class or a registered class, -1 when unknown.
    static int classVersion(const QString& className);
    static bool isValueClass(const QString& className);
};
