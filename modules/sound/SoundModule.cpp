/*
 * Wraps libcanberra's context calls in a table of plain functions, passing the context around as
 * an opaque pointer that createContext hands out and destroyContext takes back.
 */
#include "toolkit/modules/SoundEventService.h"

#include <canberra.h>

namespace {

void* createContext()
{
    ca_context* context = nullptr;
    return ca_context_create(&context) == CA_SUCCESS ? context : nullptr;
}

void destroyContext(void* context)
{
    ca_context_destroy(static_cast<ca_context*>(context));
}

bool isPlaying(void* context, std::uint32_t id)
{
    int playing = 0;
    // A failed query counts as not playing.
    return ca_context_playing(static_cast<ca_context*>(context), id, &playing) == CA_SUCCESS
        && playing;
}

bool playEvent(void* context, std::uint32_t id, const char* eventId)
{
    // The null ends libcanberra's variable argument list.
    return ca_context_play(static_cast<ca_context*>(context), id, CA_PROP_EVENT_ID, eventId,
                           nullptr)
        == CA_SUCCESS;
}

const SoundEventService table = {
    {QuillModuleInterfaceVersion, "sound"}, createContext, destroyContext, isPlaying, playEvent};

} // namespace

QUILL_MODULE_ENTRY(table)
