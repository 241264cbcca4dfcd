#pragma once

#include <QMetaType>

// Which part of a box a change touched, so an observer redraws or refreshes only what it
// shows of it.
enum class BoxAspect {
    Geometry, // its rectangle
    Title,
    Selection, // its selected flag
    State, // enabled, error or processing flags
    Settings, // anything its settings dictionary carries (title included)
};

Q_DECLARE_METATYPE(BoxAspect)
