#pragma once
#include <memory>

namespace assets {
struct Library;
}

namespace layouts {
// Registers every scene's template: "Start", "Dashboard", "Playing".
void RegisterScenes(std::shared_ptr<const assets::Library> library);
void RegisterPlaying();
}  // namespace layouts
