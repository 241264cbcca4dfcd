#pragma once

#include <QList>
#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <climits>
#include <utility>
#include <variant>

class Archiver;
class Unarchiver;

// The settings table of a box kind: one row per field, in archive order. Read a row as
//   key      the settings-dictionary key, which is also the name of the field's getter;
//   field    the box's member the row reads and writes;
//   form     how the value travels in the settings dictionary;
//   apply    when configureFromSettings takes an incoming value;
//   version  the first archive version of the kind that holds the field;
//   place    the row's place in the kind's archive, counted from 0 across all its rows.
// A subtype's rows form a group of their own; the kind's table is its common rows and every
// group, sorted by place (a row's subtype is then the one whose group holds it). Every kind
// runs on the one interpreter of engine/SettingsTable.h: settingsValue, apply, encode and
// decode. What a row does beyond its form it says in its hooks; the edit sheet and the tests
// read the same rows.
namespace SettingsTable {

enum class Form {
    Text, // a string; a null string travels as ""
    YesNo, // a flag as the string "YES" or "NO"
    BoolNumber, // a flag as a boolean number
    Number, // an integer or real number
    List, // an array
    Dictionary, // a dictionary
    ColourData, // a colour as archived colour data
    Secret, // kept in the keyring; travels and is archived as ""
    Object, // any value, as it stands
};

enum class Apply {
    Always, // taken whatever the dictionary holds; an absent key reads as empty or zero
    Present, // taken when the key is present
    NonEmpty, // taken when the value is a non-empty string
    NonZero, // taken when the value is a number other than zero
    HasElements, // taken when the value is a non-empty array
    ThreeWay, // "YES" or "NO" taken, anything else reported with the row's note
    Special, // taken only by the row's apply hook
};

// The version of a row that only the settings dictionary carries, never the archive.
constexpr int NotArchived = INT_MAX;

// What a row does instead of its form's plain rule; each hook may be nullptr, and the plain
// rule then serves.
template <class Box>
struct Hooks
{
    // The row's value in the settings dictionary.
    QVariant (*value)(const Box& box) = nullptr;
    // Takes the row's value from an incoming dictionary.
    void (*apply)(Box& box, const QVariantMap& settings) = nullptr;
    void (*encode)(const Box& box, Archiver& coder) = nullptr;
    // Reads the row's place in the archive and gives what finish is handed.
    QVariant (*decode)(Box& box, Unarchiver& coder) = nullptr;
    // After every row is read, for a field that depends on fields archived after it or that
    // an older archive lacks: decoded is invalid when the archive's version has no such row.
    void (*finish)(Box& box, const QVariant& decoded) = nullptr;
};

template <class Box, class... Types>
struct Row
{
    using Field = std::variant<Types Box::*...>;
    using Owner = Box;
    const char* key;
    Field field;
    Form form;
    Apply apply;
    int version;
    int place;
    // The setter an incoming value goes through instead of the plain field (a secret's setter
    // stores it in the keyring); nullptr for the plain field.
    void (Box::*setter)(const QString&) = nullptr;
    // ThreeWay: the console text for a value other than "YES" and "NO" (takes the value).
    const char* note = nullptr;
    const Hooks<Box>* hooks = nullptr;
    // The subtype whose dictionary carries the key (nullptr: no dictionary does); set when
    // the kind's table is put together from the groups.
    const QString* subtype = nullptr;
    // A secret's getter, which reads it from the keyring (for the edit sheet to show it).
    QString (Box::*getter)() const = nullptr;

    QString keyString() const { return QString::fromLatin1(key); }
    bool inSubtype(const QString& kind) const { return subtype && *subtype == kind; }
};

// The rows of one subtype, with what configureFromSettings says about an incoming dictionary
// before and after it applies them.
template <class R>
struct Group
{
    QList<R> rows;
    void (*before)(const QVariantMap& settings) = nullptr;
    void (*after)(const QVariantMap& settings) = nullptr;
};

// A subtype's key and its group.
template <class R>
using Subtyped = std::pair<const QString*, const Group<R>*>;

} // namespace SettingsTable
