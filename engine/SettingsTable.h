#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <variant>

// The settings table of a box kind: one row per field, in archive order. Read a row as
//   key      the settings-dictionary key, which is also the name of the field's getter;
//   field    the box's member the row reads and writes;
//   form     how the value travels in the settings dictionary;
//   apply    when configureFromSettings takes an incoming value;
//   subtype  the subtype whose dictionary carries the key (nullptr: no dictionary does);
//   version  the first archive version of the kind that holds the field.
// A kind's settings() writes the rows of its subtype, configureFromSettings applies them in
// table order, and its archive holds every row its version reaches; the edit sheet and the
// tests read the same rows. What a kind does beyond its rows it says next to its table.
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
};

enum class Apply {
    Always, // taken whatever the dictionary holds; an absent key reads as empty or zero
    Present, // taken when the key is present
    NonEmpty, // taken when the value is a non-empty string
    NonZero, // taken when the value is a number other than zero
    HasElements, // taken when the value is a non-empty array
    ThreeWay, // "YES" or "NO" taken, anything else reported with the row's note
    Special, // applied by the kind's own code
};

template <class Box, class... Types>
struct Row
{
    using Field = std::variant<Types Box::*...>;
    const char* key;
    Field field;
    Form form;
    Apply apply;
    const QString* subtype;
    int version;
    // The setter an incoming value goes through instead of the plain field (a secret's setter
    // stores it in the keyring); nullptr for the plain field.
    void (Box::*setter)(const QString&) = nullptr;
    // ThreeWay: the console text for a value other than "YES" and "NO" (takes the value).
    const char* note = nullptr;

    QString keyString() const { return QString::fromLatin1(key); }
    bool inSubtype(const QString& kind) const { return subtype && *subtype == kind; }
};

// The keys of a subtype's rows, in table order.
template <class R>
QStringList keysOf(const QList<R>& rows, const QString& subtype)
{
    QStringList keys;
    for (const R& row : rows) {
        if (row.inSubtype(subtype))
            keys << row.keyString();
    }
    return keys;
}

// The subtypes that have rows, each once, in the order of their first row.
template <class R>
QStringList subtypesOf(const QList<R>& rows)
{
    QStringList subtypes;
    for (const R& row : rows) {
        if (row.subtype && !subtypes.contains(*row.subtype))
            subtypes << *row.subtype;
    }
    return subtypes;
}

} // namespace SettingsTable
