#pragma once

#include "core/CoreExport.h"

#include <functional>

// The pause after each load of a URL list that asks for a delay between loads. It blocks for
// the delay unless a test set its own function, through which it counts the pauses.
namespace PauseBetweenLoads {

using Pause = std::function<void(double seconds)>;
// An empty function restores the blocking sleep.
QUILL_CORE_EXPORT void setPause(Pause pause);
QUILL_CORE_EXPORT void pause(double seconds);

} // namespace PauseBetweenLoads
