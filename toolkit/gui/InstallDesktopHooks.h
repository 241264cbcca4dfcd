#pragma once

// Installs the desktop side's HTML renderer and image-to-text drawing into DesktopHooks
// (toolkit/markup/DesktopHooks.h). The desktop program calls it at start, and so do the
// tests of what reaches the hooks.
void installDesktopHooks();
