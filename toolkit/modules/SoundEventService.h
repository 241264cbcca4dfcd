#pragma once

#include <cstdint>

#include "toolkit/modules/ModuleEntry.h"

// What the "sound" module offers: sound-theme events through libcanberra, on a context of its own.
struct SoundEventService
{
    QuillModuleHeader header;
    // nullptr when there is no sound server to talk to.
    void* (*createContext)();
    void (*destroyContext)(void* context);
    // True while the sound started under that id still plays.
    bool (*isPlaying)(void* context, std::uint32_t id);
    // True when the server took the event (a theme without it plays nothing).
    bool (*playEvent)(void* context, std::uint32_t id, const char* eventId);
};
