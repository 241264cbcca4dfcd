#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>

#include <algorithm>
#include <optional>
#include <type_traits>
#include <variant>

#include "engine/BoxBaseObj.h"
#include "engine/SettingsRows.h"
#include "toolkit/foundation/CocoaFormat.h"
#include "toolkit/foundation/Console.h"
#include "toolkit/foundation/archive/Archiver.h"
#include "toolkit/foundation/archive/StyleValues.h"
#include "toolkit/foundation/archive/Unarchiver.h"
#include "toolkit/scripting/NSObjectClassTests.h"

// The one interpreter of the settings tables (engine/SettingsRows.h): settingsValue, apply,
// encode and decode, and putting a kind's table together. Only the files that run a table
// include it; the box headers need the rows alone.
namespace SettingsTable {

// The kind's table: the common rows and the rows of each group, each marked with its
// subtype, in archive order.
template <class R>
QList<R> inArchiveOrder(const QList<R>& common, const QList<Subtyped<R>>& groups)
{
    QList<R> table = common;
    for (const auto& [subtype, group] : groups) {
        for (R row : group->rows) {
            row.subtype = subtype;
            table << row;
        }
    }
    std::sort(table.begin(), table.end(), [](const R& a, const R& b) { return a.place < b.place; });
    return table;
}

// ---- Values from a settings dictionary ----

// A string, or a number written as text; nullopt for anything else.
inline std::optional<QString> textFrom(const QVariant& value)
{
    if (isString(value))
        return value.toString();
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float: return value.toString();
    default: return std::nullopt;
    }
}

// A number, or a string that reads as one; nullopt otherwise.
inline std::optional<double> numberFrom(const QVariant& value)
{
    if (!value.isValid())
        return std::nullopt;
    bool ok = false;
    const double number =
        isString(value) ? value.toString().trimmed().toDouble(&ok) : value.toDouble(&ok);
    return ok ? std::optional<double>(number) : std::nullopt;
}

// A flag from a boolean number, any number, or the strings "YES" and "NO".
inline std::optional<bool> flagFrom(const QVariant& value)
{
    if (!value.isValid())
        return std::nullopt;
    if (isString(value)) {
        const QString text = value.toString();
        if (text == QLatin1String("YES"))
            return true;
        if (text == QLatin1String("NO"))
            return false;
        return std::nullopt;
    }
    if (value.metaType().id() == QMetaType::Bool || value.canConvert<qint64>())
        return value.toBool();
    return std::nullopt;
}

inline QStringList stringListFrom(const QVariant& value)
{
    QStringList list;
    for (const QVariant& element : value.toList())
        list << element.toString();
    return list;
}

inline QVariantList variantListOf(const QStringList& list)
{
    QVariantList out;
    for (const QString& element : list)
        out << element;
    return out;
}

// A colour travels as the archive of the colour; empty data stands for no colour.
inline ColorValue colourFromData(const QVariant& data)
{
    if (data.typeId() != QMetaType::QByteArray || data.toByteArray().isEmpty())
        return {};
    return Unarchiver::unarchiveObjectWithData(data.toByteArray()).value<ColorValue>();
}

inline QByteArray dataFromColour(const ColorValue& colour)
{
    if (!colour.isValid())
        return QByteArray("");
    return Archiver::archivedDataWithRootObject(QVariant::fromValue(colour));
}

namespace detail {

template <class T>
std::optional<T> converted(const QVariant& value, Form form)
{
    if constexpr (std::is_same_v<T, QString>) {
        return textFrom(value);
    } else if constexpr (std::is_same_v<T, bool>) {
        if (form == Form::YesNo)
            return BoxBaseObj::boolFromYesNo(value);
        return flagFrom(value);
    } else if constexpr (std::is_integral_v<T> || std::is_floating_point_v<T>) {
        if (const std::optional<double> number = numberFrom(value))
            return T(*number);
        return std::nullopt;
    } else if constexpr (std::is_same_v<T, QStringList>) {
        if (isArray(value))
            return stringListFrom(value);
        return std::nullopt;
    } else if constexpr (std::is_same_v<T, QVariantList>) {
        if (isArray(value))
            return value.toList();
        return std::nullopt;
    } else if constexpr (std::is_same_v<T, QVariantMap>) {
        if (value.typeId() == QMetaType::QVariantMap)
            return value.toMap();
        return std::nullopt;
    } else if constexpr (std::is_same_v<T, ColorValue>) {
        const ColorValue colour = colourFromData(value);
        return colour.isValid() ? std::optional<ColorValue>(colour) : std::nullopt;
    } else {
        static_assert(std::is_same_v<T, QVariant>, "a field type the table cannot carry");
        return value;
    }
}

// What an Always row takes from an absent or unreadable value.
template <class T>
std::optional<T> absentValue()
{
    if constexpr (
        std::is_same_v<
            T,
            QString> || std::is_same_v<T, bool> || std::is_integral_v<T> || std::is_floating_point_v<T>)
        return T{};
    else
        return std::nullopt;
}

template <class Box, class R, class T>
void store(Box& box, const R& row, T Box::*member, const T& value)
{
    if constexpr (std::is_same_v<T, QString>) {
        if (row.setter) {
            (box.*row.setter)(value);
            return;
        }
    }
    box.*member = value;
}

inline void note(const char* format, const QVariant& value)
{
    Console::logRaw(cocoaFormat(QString::fromLatin1(format), {value}));
}

} // namespace detail

// ---- The interpreter ----

// The row's value in its settings form (a secret as the empty string).
template <class Box, class R>
QVariant settingsValue(const Box& box, const R& row)
{
    if (row.hooks && row.hooks->value)
        return row.hooks->value(box);
    if (row.form == Form::Secret)
        return QStringLiteral("");
    return std::visit(
        [&](auto member) -> QVariant {
            using T = std::decay_t<decltype(box.*member)>;
            const T& value = box.*member;
            if constexpr (std::is_same_v<T, QString>) {
                return value.isNull() ? QStringLiteral("") : value;
            } else if constexpr (std::is_same_v<T, bool>) {
                if (row.form == Form::BoolNumber)
                    return QVariant(value);
                return BoxBaseObj::yesNoFromBool(value);
            } else if constexpr (std::is_same_v<T, QStringList>) {
                return variantListOf(value);
            } else if constexpr (std::is_same_v<T, ColorValue>) {
                return dataFromColour(value);
            } else if constexpr (std::is_same_v<T, QVariant>) {
                return value;
            } else {
                return QVariant::fromValue(value);
            }
        },
        row.field);
}

// Takes the row's value from an incoming dictionary by the row's rule. A value of another
// kind than the row's form counts as absent.
template <class Box, class R>
void apply(Box& box, const R& row, const QVariantMap& settings)
{
    if (row.hooks && row.hooks->apply) {
        row.hooks->apply(box, settings);
        return;
    }
    const QString key = row.keyString();
    const bool present = settings.contains(key);
    const QVariant value = settings.value(key);
    if (row.form == Form::Secret) {
        const bool take = row.apply == Apply::Present
            ? present
            : (row.apply == Apply::NonEmpty && isString(value) && !value.toString().isEmpty());
        if (take && row.setter)
            (box.*row.setter)(textFrom(value).value_or(QString()));
        return;
    }
    std::visit(
        [&](auto member) {
            using T = std::decay_t<decltype(box.*member)>;
            std::optional<T> taken;
            switch (row.apply) {
            case Apply::Always:
                taken = detail::converted<T>(value, row.form);
                if (!taken)
                    taken = detail::absentValue<T>();
                break;
            case Apply::Present:
                if (present)
                    taken = detail::converted<T>(value, row.form);
                break;
            case Apply::NonEmpty:
                if (isString(value) && !value.toString().isEmpty()) {
                    if constexpr (std::is_same_v<T, bool>)
                        taken = value.toString() == QLatin1String("YES");
                    else
                        taken = detail::converted<T>(value, row.form);
                }
                break;
            case Apply::NonZero:
                if (const std::optional<double> number = numberFrom(value); number && *number != 0)
                    taken = detail::converted<T>(value, row.form);
                break;
            case Apply::HasElements:
                if (isArray(value) && !value.toList().isEmpty())
                    taken = detail::converted<T>(value, row.form);
                break;
            case Apply::ThreeWay:
                if constexpr (std::is_same_v<T, bool>) {
                    const QString text = isString(value) ? value.toString() : QString();
                    if (text == QLatin1String("YES") || text == QLatin1String("NO"))
                        taken = text == QLatin1String("YES");
                    else if (row.note)
                        detail::note(row.note, value);
                }
                break;
            case Apply::Special: break;
            }
            if (taken)
                detail::store(box, row, member, *taken);
        },
        row.field);
}

// Writes the subtype's rows into a settings dictionary.
template <class Box, class R>
void writeSubtype(const Box& box, const QList<R>& rows, const QString& subtype,
                  QVariantMap& settings)
{
    for (const R& row : rows) {
        if (row.inSubtype(subtype))
            settings.insert(row.keyString(), settingsValue(box, row));
    }
}

// Applies the subtype's rows in table order, its secrets last: they are stored for the user,
// host and URL that the other rows name.
template <class Box, class R>
void applySubtype(Box& box, const QList<R>& rows, const QString& subtype,
                  const QVariantMap& settings)
{
    for (bool secrets : {false, true}) {
        for (const R& row : rows) {
            if (row.inSubtype(subtype) && (row.form == Form::Secret) == secrets)
                apply(box, row, settings);
        }
    }
}

// applySubtype, with the notes of the subtype's group (none when it has no group).
template <class Box, class R>
void applyGroup(Box& box, const QList<R>& rows, const QString& subtype, const Group<R>* group,
                const QVariantMap& settings)
{
    if (group && group->before)
        group->before(settings);
    applySubtype(box, rows, subtype, settings);
    if (group && group->after)
        group->after(settings);
}

template <class Box, class R>
void encode(Archiver& coder, const Box& box, const R& row)
{
    if (row.hooks && row.hooks->encode) {
        row.hooks->encode(box, coder);
        return;
    }
    if (row.form == Form::Secret) {
        coder.encodeObject(QStringLiteral(""));
        return;
    }
    std::visit(
        [&](auto member) {
            using T = std::decay_t<decltype(box.*member)>;
            const T& value = box.*member;
            if constexpr (std::is_same_v<T, bool>)
                coder.encodeBool(value);
            else if constexpr (std::is_same_v<T, float>)
                coder.encodeFloat(value);
            else if constexpr (std::is_integral_v<T>)
                coder.encodeInt(qint32(value));
            else if constexpr (std::is_same_v<T, QString> || std::is_same_v<T, QVariant>)
                coder.encodeObject(QVariant(value));
            else if constexpr (std::is_same_v<T, ColorValue>)
                coder.encodeObject(QVariant(dataFromColour(value)));
            else if constexpr (std::is_same_v<T, QStringList>)
                coder.encodeObject(variantListOf(value), Archiver::Mutability::Mutable);
            else
                coder.encodeObject(QVariant::fromValue(value), Archiver::Mutability::Mutable);
        },
        row.field);
}

// Reads the row's place; gives what was read (for the row's finish hook).
template <class Box, class R>
QVariant decode(Unarchiver& coder, Box& box, const R& row)
{
    if (row.hooks && row.hooks->decode)
        return row.hooks->decode(box, coder);
    if (row.form == Form::Secret)
        return coder.decodeObject();
    return std::visit(
        [&](auto member) -> QVariant {
            using T = std::decay_t<decltype(box.*member)>;
            if constexpr (std::is_same_v<T, bool>)
                box.*member = coder.decodeBool();
            else if constexpr (std::is_same_v<T, float>)
                box.*member = coder.decodeFloat();
            else if constexpr (std::is_integral_v<T>)
                box.*member = T(coder.decodeInt());
            else if constexpr (std::is_same_v<T, QString>)
                detail::store(box, row, member, coder.decodeString());
            else if constexpr (std::is_same_v<T, QVariant>)
                box.*member = coder.decodeObject();
            else if constexpr (std::is_same_v<T, ColorValue>)
                box.*member = colourFromData(coder.decodeObject());
            else if constexpr (std::is_same_v<T, QStringList>)
                box.*member = stringListFrom(coder.decodeArray());
            else if constexpr (std::is_same_v<T, QVariantList>)
                box.*member = coder.decodeArray();
            else
                box.*member = coder.decodeDictionary();
            return {};
        },
        row.field);
}

// Every row the archive version reaches, in table order.
template <class Box, class R>
void encodeAll(Archiver& coder, const Box& box, const QList<R>& rows, int version)
{
    for (const R& row : rows) {
        if (row.version <= version)
            encode(coder, box, row);
    }
}

// Every row the archive version reaches; then the rows' finish hooks, in table order. False
// when the archive failed.
template <class Box, class R>
bool decodeAll(Unarchiver& coder, Box& box, const QList<R>& rows, int version)
{
    QList<std::pair<const R*, QVariant>> finishing;
    for (const R& row : rows) {
        QVariant decoded;
        if (row.version <= version) {
            decoded = decode(coder, box, row);
            if (coder.failed())
                return false;
        }
        if (row.hooks && row.hooks->finish)
            finishing.append({&row, decoded});
    }
    for (const auto& [row, decoded] : finishing)
        row->hooks->finish(box, decoded);
    return true;
}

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

// The row of a key in a subtype's rows; nullptr when the subtype has none.
template <class R>
const R* rowOf(const QList<R>& rows, const QString& subtype, const QString& key)
{
    for (const R& row : rows) {
        if (row.inSubtype(subtype) && row.keyString() == key)
            return &row;
    }
    return nullptr;
}

} // namespace SettingsTable
