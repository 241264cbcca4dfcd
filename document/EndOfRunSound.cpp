#include "document/EndOfRunSound.h"

#include <canberra.h>

#include "document/SystemSounds.h"

namespace {
constexpr uint32_t kNamedSoundId = 1;
constexpr uint32_t kBeepId = 2;
}

EndOfRunSound& EndOfRunSound::shared()
{
    static EndOfRunSound sound;
    return sound;
}

EndOfRunSound::EndOfRunSound() = default;

EndOfRunSound::~EndOfRunSound()
{
    if (m_context)
        ca_context_destroy(m_context);
}

bool EndOfRunSound::ready()
{
    if (!m_tried) {
        m_tried = true;
        if (ca_context_create(&m_context) != CA_SUCCESS)
            m_context = nullptr;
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
    if (!ready())
        return;
    int playing = 0;
    if (ca_context_playing(m_context, kNamedSoundId, &playing) == CA_SUCCESS && playing)
        return;
    // A theme without the event plays nothing; its error code is not worth a line.
    const QByteArray id = eventId.toUtf8();
    ca_context_play(m_context, kNamedSoundId, CA_PROP_EVENT_ID, id.constData(), nullptr);
}

void EndOfRunSound::beep()
{
    if (m_listener)
        m_listener(QStringLiteral("bell"));
    const bool played = ready() && ca_context_play(m_context, kBeepId, CA_PROP_EVENT_ID, "bell", nullptr) == CA_SUCCESS;
    if (!played && m_beepFallback)
        m_beepFallback();
}
