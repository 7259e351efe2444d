#pragma once
// The profile records and their stored JSON form.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/image.hpp"

// What a balance, a boot and a counter may hold. Chip arithmetic multiplies a boot by up to five
// (a robot is seated only above five boots) and adds twice a boot to a balance; counters grow by
// one at a time; a level's points are a hundred times the level and reach a hundred times their
// count in a percentage. Inside these bounds none of that can wrap.
namespace profile_limits {
inline constexpr int64_t kMaxChips = 100'000'000'000'000'000;  // 10^17
inline constexpr int64_t kMaxBoot = 1'000'000'000'000'000;     // 10^15
inline constexpr int32_t kMaxCount = 1'000'000'000;
inline constexpr int32_t kMaxLevel = 10'000'000;  // the level and its points
}  // namespace profile_limits

struct PlayerDetail {
  int32_t id = 0;
  std::string username = "Guest";
  int64_t chip = 150000;
  int64_t highChip = 0;
  bool isFBLogin = false;
  std::string FBUrl;
  std::string profileUrl;  // empty for robots

  // The controller's current picture, whichever record it is asked on.
  engine::SpritePtr getUserProfilePicture() const;
};
using PlayerDetailPtr = std::shared_ptr<PlayerDetail>;

struct LevelData {
  int32_t Level = 0;
  int32_t TotalPoint = 0;
  int32_t ReachedPoint = 0;
};

// Levels as one count of points: level n needs 100 × n, so reaching level l took 100 + 200 + ...
// + 100 (l - 1) = 50 l (l - 1) points. Two computers' progress adds up in these.
namespace level_points {
// Every point a record stands for, from level 1 with none (level 0 is a record never set up).
inline int64_t Earned(const LevelData& level) {
  const int64_t l = std::max<int64_t>(level.Level, 1);
  return 50 * l * (l - 1) + std::max<int32_t>(level.ReachedPoint, 0);
}
// The level `points` reach, with what is left of them in it; at most the level whose target a
// record still holds.
inline LevelData Reached(int64_t points) {
  points = std::clamp<int64_t>(points, 0, Earned({profile_limits::kMaxLevel / 100, 0, 0}));
  // The largest l with 50 l (l - 1) <= points: the square root is near enough to step from.
  int64_t l = std::max<int64_t>(1, static_cast<int64_t>(std::sqrt(static_cast<double>(points) / 50.0)));
  while (l > 1 && 50 * l * (l - 1) > points) --l;
  while (50 * (l + 1) * l <= points) ++l;
  return LevelData{static_cast<int32_t>(l), static_cast<int32_t>(100 * l), static_cast<int32_t>(points - 50 * l * (l - 1))};
}
}  // namespace level_points

struct UserStatistics {
  int32_t totalGamePlay = 0;
  int32_t totalGameWon = 0;
  int64_t highestChipsLevel = 0;
  int64_t highestHandWon = 0;
  LevelData currentLevel;
  // Hints asked of the Strong engine at the table; stored only once there is one, so a record
  // without hints reads and writes as it always did.
  int32_t hintsUsed = 0;
};

struct ProfileData {
  // Seats hold these very records, so chips paid through a seat reach the profile.
  PlayerDetailPtr myInfo = std::make_shared<PlayerDetail>();
  UserStatistics userStatistic;
  std::vector<PlayerDetailPtr> RoboPlayerDetails;
};

struct TableInfo {
  int64_t boot_amount = 0;
  // At no stake: no boot, no settlement, no statistics or history, and the user's moves may be
  // taken back.
  bool practice = false;
};

struct TablePlayerUIInfo {
  PlayerDetailPtr info = std::make_shared<PlayerDetail>();
  engine::SpritePtr pp;
};

namespace profile_json {
// Compact JSON, keys in declaration order.
std::string Write(const ProfileData& profile);

struct ReadResult {
  ProfileData profile;
  // Values that could not be read (the defaults stand for them); empty when all was read.
  std::vector<std::string> problems;
};
ReadResult Read(const std::string& text);

// The roster asset: robots appended to `out` in roster order. Elements whose "id" is not an
// integer are skipped with a log line.
void AppendRoster(const std::string& rosterJson, std::vector<PlayerDetailPtr>& out);
}  // namespace profile_json
