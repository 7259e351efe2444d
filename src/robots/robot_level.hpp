#pragma once
// Which computer players sit at the table: the Classic ones of the fixed rules (the default), or
// the Strong ones that search. A preference, read as each match starts.
#include <cstdint>
#include <optional>
#include <string>

namespace robots {

enum class Level { Classic, Strong };

inline constexpr const char* kLevelKey = "robotLevel";

// The stored level; anything but "Strong" reads as Classic.
Level StoredLevel();
void StoreLevel(Level level);  // saved at once
const char* LevelName(Level level);         // "Classic" / "Strong"
std::string LevelCaption(Level level);      // "Robots: Classic" / "Robots: Strong"
Level Other(Level level);

// A run that plays at a given level whatever the preference says (simulate --robots).
void ForceLevel(std::optional<Level> level);
// What the next match seats: the forced level, else the stored one.
Level LevelForNextMatch();

// The Strong robots' own random stream starts from this (the run's --seed), so a seeded match
// replays exactly.
void SetSearchSeed(uint64_t seed);
uint64_t SearchSeed();

}  // namespace robots
