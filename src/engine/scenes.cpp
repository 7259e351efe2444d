/*
 * Keeps a registry of named builder functions and swaps what hangs under the scene root by running
 * one of them. Load only records a name for ApplyPending to take up, while LoadNow swaps at once;
 * both paths end in Replace. They share one static State.
 */
#include "engine/scenes.hpp"

#include <map>

#include "engine/engine.hpp"
#include "engine/log.hpp"
#include "engine/node.hpp"

namespace engine::Scenes {

namespace {
struct State {
  std::map<std::string, Builder> registry;
  std::string active;
  std::string pending;
  bool hasPending = false;
};
State& S() {
  static State s;
  return s;
}

void Replace(const std::string& name) {
  auto& s = S();
  auto it = s.registry.find(name);
  // Looked up before anything is torn down, so an unknown name leaves the current scene whole.
  if (it == s.registry.end()) {
    Log::Error("no scene named \"" + name + "\"; staying in \"" + s.active + "\"");
    return;
  }
  Node& root = Engine::SceneRoot();
  while (!root.children().empty()) {
    Node* child = root.children().back().get();
    child->MarkDestroying();
    auto owned = child->Detach();
    owned.reset();
  }
  s.active = name;
  Builder builder = it->second;  // the builder may register scenes itself
  BuildScope scope;
  builder(root);
}
}  // namespace

void Register(const std::string& name, Builder builder) { S().registry[name] = std::move(builder); }
bool IsRegistered(const std::string& name) { return S().registry.count(name) > 0; }

void Load(const std::string& name) {
  // A second Load before ApplyPending overwrites the first: the last name wins.
  S().pending = name;
  S().hasPending = true;
}

void LoadNow(const std::string& name) {
  S().hasPending = false;
  Replace(name);
}

const std::string& activeScene() { return S().active; }
bool LoadPending() { return S().hasPending; }

void Reset() {
  S().active.clear();
  S().pending.clear();
  S().hasPending = false;
}

void ClearRegistry() { S().registry.clear(); }

void ApplyPending() {
  auto& s = S();
  if (!s.hasPending) return;
  // Cleared before Replace, so a Load made by the new scene's builder stays queued for the next
  // call.
  s.hasPending = false;
  Replace(s.pending);
}

}  // namespace engine::Scenes
