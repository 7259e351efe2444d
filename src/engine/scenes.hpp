#pragma once
// Scenes by name. A load takes effect at the end of the frame and destroys everything under
// the scene root; objects kept with DontDestroyOnLoad survive.
#include <functional>
#include <string>

namespace engine {

class Node;

namespace Scenes {
using Builder = std::function<void(Node& sceneRoot)>;
void Register(const std::string& name, Builder builder);
bool IsRegistered(const std::string& name);
void Load(const std::string& name);     // at the end of this frame
void LoadNow(const std::string& name);  // at once (start-up and tests)
const std::string& activeScene();
bool LoadPending();
void Reset();         // forgets the active scene (registrations stay)
void ClearRegistry();

// Internal to the runtime.
void ApplyPending();
}  // namespace Scenes

}  // namespace engine
