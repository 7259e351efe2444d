/*
 * Holders enter one shared list when made and leave it when destroyed, and ScreenAwakeFor walks it
 * in that order.
 */
#include "engine/screen_awake.hpp"

#include <algorithm>
#include <vector>

namespace engine {

namespace {
std::vector<const KeepScreenAwake*>& Holders() {
  // Built on first use, so even a static holder finds the list ready.
  static std::vector<const KeepScreenAwake*> holders;
  return holders;
}
}  // namespace

KeepScreenAwake::KeepScreenAwake() { Holders().push_back(this); }

KeepScreenAwake::~KeepScreenAwake() { std::erase(Holders(), this); }

bool KeepScreenAwake::Holding() const { return isActiveAndEnabled() && (!holds || holds()); }

std::optional<std::string> ScreenAwakeFor() {
  for (const KeepScreenAwake* h : Holders())
    if (h->Holding()) return h->activity;
  return std::nullopt;
}

}  // namespace engine
