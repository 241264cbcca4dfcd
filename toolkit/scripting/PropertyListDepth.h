#pragma once

#include <QByteArray>
#include <QString>

// How deep the containers of a property list's bytes nest, found without building its nodes:
// libplist builds and frees its trees recursively, so a file nested far deeper than any real
// list would exhaust the stack inside the library even when the conversion refuses it.
class PropertyListDepth
{
public:
    // True when no array or dictionary of the XML or binary property list lies more than
    // `limit` levels deep (text of another form passes: the library judges it); false with
    // `error` saying why otherwise, also for a binary list whose tables point outside it or
    // whose containers hold themselves.
    static bool withinLimit(const QByteArray& data, int limit, QString& error);
};
