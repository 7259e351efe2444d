/*
 * Holds which computer players the next match seats, and the seed for the searching ones. A forced
 * level lives only in memory and wins over the stored preference.
 */
#include "robots/robot_level.hpp"

#include <atomic>

#include "engine/prefs.hpp"

namespace robots {

namespace {
std::optional<Level> forced;
std::atomic<uint64_t> searchSeed{1};
}  // namespace

Level StoredLevel() {
  return engine::PlayerPrefs::GetString(kLevelKey, "Classic") == "Strong" ? Level::Strong : Level::Classic;
}

void StoreLevel(Level level) {
  engine::PlayerPrefs::SetString(kLevelKey, LevelName(level));
  engine::PlayerPrefs::Save();
}

const char* LevelName(Level level) { return level == Level::Strong ? "Strong" : "Classic"; }

std::string LevelCaption(Level level) { return std::string("Robots: ") + LevelName(level); }

Level Other(Level level) { return level == Level::Strong ? Level::Classic : Level::Strong; }

// An empty optional lifts the override, so LevelForNextMatch reads the stored preference again.
void ForceLevel(std::optional<Level> level) { forced = level; }

Level LevelForNextMatch() { return forced ? *forced : StoredLevel(); }

void SetSearchSeed(uint64_t seed) { searchSeed = seed; }

uint64_t SearchSeed() { return searchSeed; }

}  // namespace robots
