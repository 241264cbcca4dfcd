#pragma once

#include "core/CoreExport.h"

#include <QString>

#include <functional>

class QObject;

// The sounds at the end of a run, through libcanberra in the sound module: a system sound by
// its name (played as its sound-theme event, see SystemSounds, and not started again while it
// still plays) and the beep. Without a sound server, or without the module, a named sound
// stays silent and the beep falls back to the one the application sets.
class QUILL_CORE_EXPORT EndOfRunSound
{
public:
    static EndOfRunSound& shared();
    void playNamed(const QString& name);
    void beep();
    // The end of a document's run that reached a source: the beep when it was cancelled or
    // no application controller is known, else the user's sound when sounds are on.
    void playAtEndOfRun(bool cancelled, const QObject* appController);
    // Hears the sound-theme event of every sound asked for ("bell" for the beep), played or
    // not; a name that matches no system sound asks for none. Tests listen here.
    using Listener = std::function<void(const QString& eventId)>;
    void setRequestListener(Listener listener) { m_listener = std::move(listener); }
    // The beep used when the sound server cannot play one (the application sets Qt's).
    void setBeepFallback(std::function<void()> fallback) { m_beepFallback = std::move(fallback); }

    ~EndOfRunSound();
    EndOfRunSound(const EndOfRunSound&) = delete;
    EndOfRunSound& operator=(const EndOfRunSound&) = delete;

private:
    EndOfRunSound();
    bool ready();

    const struct SoundEventService* m_module = nullptr;
    void* m_context = nullptr;
    Listener m_listener;
    std::function<void()> m_beepFallback;
};
