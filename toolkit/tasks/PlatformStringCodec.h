#pragma once

// Older name of the string-encoding module; new code includes StringEncodings.h.
#include "toolkit/foundation/StringEncodings.h"

using PlatformStringCodec = StringEncodings;
