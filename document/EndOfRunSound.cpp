/*
 * Gives the audible end of a run: a bell, the user's chosen sound or nothing. Sounds go through an
 * optional module, and the one shared object keeps a context made by it. Both playing methods call
 * ready before they touch the module, since that call loads it and sets the context. A listener is
 * told the event before the module is tried, so it hears of sounds that cannot be played.
 */
#include "document/EndOfRunSound.h"

#include "document/SystemSounds.h"
#include "toolkit/foundation/Console.h"
#include "toolkit/foundation/PreferenceKeys.h"
#include "toolkit/foundation/UserDefaults.h"
#include "toolkit/logging/LogMessageSender.h"
#include "toolkit/modules/SoundEventService.h"
#include "toolkit/modules/ModuleLoader.h"

namespace {
// Separate ids keep the two sounds apart: a beep still playing does not hold back a named sound.
constexpr uint32_t kNamedSoundId = 1;
constexpr uint32_t kBeepId = 2;
} // namespace

EndOfRunSound& EndOfRunSound::shared()
{
    // Made on first use and destroyed at process exit, when the destructor still calls through
    // m_module.
    static EndOfRunSound sound;
    return sound;
}

EndOfRunSound::EndOfRunSound() = default;

EndOfRunSound::~EndOfRunSound()
{
    if (m_context)
        m_module->destroyContext(m_context);
}

bool EndOfRunSound::ready()
{
    // libcanberra is loaded by the first sound of the process; the loader keeps the answer,
    // and the context is made once per module.
    const SoundEventService* module =
        ModuleLoader::table<SoundEventService>(QStringLiteral("sound"));
    // A context belongs to the module that made it, so it is destroyed through the old pointer
    // before that is replaced. A failed createContext is not tried again while the module stays
    // the same.
    if (module != m_module) {
        if (m_context)
            m_module->destroyContext(m_context);
        m_module = module;
        m_context = module ? module->createContext() : nullptr;
    }
    return m_context != nullptr;
}

void EndOfRunSound::playNamed(const QString& name)
{
    // A name that matches no sound plays nothing and says nothing.
    const QString eventId = SystemSounds::eventIdForName(name);
    if (eventId.isEmpty())
        return;
    if (m_listener)
        m_listener(eventId);
    // ready comes first because it fills both members used after it. While a named sound is still
    // playing, a new one is dropped.
    if (!ready() || m_module->isPlaying(m_context, kNamedSoundId))
        return;
    // A theme without the event plays nothing; its error code is not worth a line.
    m_module->playEvent(m_context, kNamedSoundId, eventId.toUtf8().constData());
}

void EndOfRunSound::beep()
{
    if (m_listener)
        m_listener(QStringLiteral("bell"));
    // Without a module or context the call is skipped, and the fallback is used just as when the
    // event fails.
    const bool played = ready() && m_module->playEvent(m_context, kBeepId, "bell");
    if (!played && m_beepFallback)
        m_beepFallback();
}

void EndOfRunSound::playAtEndOfRun(bool cancelled, const QObject* appController)
{
    // A cancel is tested first and beeps whatever the sound preference says, as does a missing
    // controller.
    if (cancelled) {
        beep();
        return;
    }
    if (!appController) {
        beep();
        Console::log("Quillmere", "Document", Console::Error,
                     QStringLiteral("Application Controller NIL"));
        return;
    }
    UserDefaults& defaults = UserDefaults::standardUserDefaults();
    // Only the exact text "YES" turns the sound on; "yes" or "1" ends at the "(Sound Off.)" line.
    if (defaults.stringForKey(QUILPrefKeyShouldUseSound) == QStringLiteral("YES")) {
        const QString name = defaults.stringForKey(QUILPrefKeyDefaultSound);
        // An empty name is logged here, while a name that matches no sound is passed over silently
        // in playNamed.
        if (name.isEmpty())
            Console::log("MyDoc", "doProcess",
                         QStringLiteral("play sound:Error:invalid sound name from defaults"));
        else
            playNamed(name);
        return;
    }
    LogMessageSender::sendLogMessageWithPriority(QStringLiteral("(Sound Off.)"),
                                                 LogPriority::Verbose);
}
