#pragma once
// The profile records and their stored JSON form.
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
