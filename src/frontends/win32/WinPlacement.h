#pragma once

#include "registry/Registry.h"

namespace varnisk::win32 {

class WinFormWindow;

// Gives the main window the zoom, size and place it had when the program
// last ended (kept through the registry port), held to the monitor that
// holds its corner now; on a first start, or when the monitor is gone, the
// zoom the screen's density asks for and the middle of the screen.
void placeMainWindow(WinFormWindow& main, Registry& registry);
// Keeps the main window's zoom, place and size for the next start.
RegistryWrite keepMainWindowPlace(const WinFormWindow& main, Registry& registry);

}  // namespace varnisk::win32
