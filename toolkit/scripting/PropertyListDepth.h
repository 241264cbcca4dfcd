#pragma once

#include <QByteArray>
#include <QString>

// How deep the containers of a property list's bytes nest, found without building its nodes:
// libplist builds and frees its trees recursively, so a file nested far deeper than any real
// list would exhaust the stack inside the library even when the conversion refuses it.
// A binary list's objects may be referred to many times, and the library copies one at every
// reference: a few hundred bytes whose containers refer to one another can expand to
// gigabytes, so what the references expand to is bounded as well.
class PropertyListDepth
{
public:
    // A binary list expands to at most as many nodes as it has bytes (at least this many),
    static constexpr quint64 MinimumNodeLimit = 64 * 1024;
    // and to at most this many text and data bytes per byte of it (at least the minimum).
    static constexpr quint64 ByteLimitPerFileByte = 16;
    static constexpr quint64 MinimumByteLimit = 16 * 1024 * 1024;

    // True when no array or dictionary of the XML or binary property list lies more than
    // `limit` levels deep (text of another form passes: the library judges it) and a binary
    // list expands within the limits above; false with `error` saying why otherwise, also for
    // a binary list whose tables point outside it or whose containers hold themselves.
    static bool withinLimit(const QByteArray& data, int limit, QString& error);
};
