// The stored profile read from any text. Every value read lies within its bounds, and what is
// read, written and read again is read without a problem and written the same: one load and save
// of a damaged profile settles it for good.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "app/profile.hpp"
#include "engine/log.hpp"
#include "fuzz_support.hpp"

namespace {

using namespace profile_limits;

void CheckBounds(const PlayerDetail& p) {
  FUZZ_CHECK(p.chip >= 0 && p.chip <= kMaxChips);
  FUZZ_CHECK(p.highChip >= 0 && p.highChip <= kMaxChips);
}

void CheckBounds(const ProfileData& profile) {
  FUZZ_CHECK(profile.myInfo);
  CheckBounds(*profile.myInfo);
  const auto& s = profile.userStatistic;
  FUZZ_CHECK(s.totalGamePlay >= 0 && s.totalGamePlay <= kMaxCount);
  FUZZ_CHECK(s.totalGameWon >= 0 && s.totalGameWon <= kMaxCount);
  FUZZ_CHECK(s.highestChipsLevel >= 0 && s.highestChipsLevel <= kMaxChips);
  FUZZ_CHECK(s.highestHandWon >= 0 && s.highestHandWon <= kMaxChips);
  for (int32_t v : {s.currentLevel.Level, s.currentLevel.TotalPoint, s.currentLevel.ReachedPoint})
    FUZZ_CHECK(v >= 0 && v <= kMaxLevel);
  for (const auto& r : profile.RoboPlayerDetails) {
    FUZZ_CHECK(r);
    CheckBounds(*r);
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  engine::Log::SetEchoEnabled(false);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);

  const auto first = profile_json::Read(text);
  CheckBounds(first.profile);
  const std::string written = profile_json::Write(first.profile);
  const auto second = profile_json::Read(written);
  FUZZ_CHECK(second.problems.empty());
  FUZZ_CHECK(profile_json::Write(second.profile) == written);

  // The roster asset goes through a reader of its own, with the same bounds on chips.
  std::vector<PlayerDetailPtr> roster;
  profile_json::AppendRoster(text, roster);
  for (const auto& r : roster) {
    FUZZ_CHECK(r);
    CheckBounds(*r);
  }

  engine::Log::Clear();
  return 0;
}
