#pragma once

namespace cli {

// The desktop's own outside services that need no window: the analytics log in the data folder
// and web addresses opened by the desktop. Installed once the data folder is open.
void InstallDesktopServices();

}  // namespace cli
