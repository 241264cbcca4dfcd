#pragma once

// Processes the events already pending, once, without waiting. Long loops of a run call it
// to keep the interface alive. A no-op when there is no application object.
void pumpOnePendingEvent();
