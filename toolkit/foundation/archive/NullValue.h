#pragma once

#include <QMetaType>

// NSNull's stand-in inside lists and dictionaries: present, but no value.
struct NullValue
{
    bool operator==(const NullValue&) const { return true; }
};
Q_DECLARE_METATYPE(NullValue)
