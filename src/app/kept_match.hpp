#pragma once
// The match in progress, as the store keeps it: enough to deal it again and play it again to
// where it stood. The rules replay exactly from the same draws and the same decisions, so what
// is kept is how the match began (the stake, the chips before the boot, who opened, which robots
// sat at which level, the state of both random streams as the boot was taken) and every decision
// of the user's since, in order. The robots decide again as they did.
//
// It rides in prefs.json with the chips (kKey): the boot's own write creates it, each decision
// of the user's rewrites it, and the settlement's write, or a leave through the leave-table
// alert, drops it. So whatever ends the run, the next start finds the boot taken and the match
// to take it back to, or neither.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/random.hpp"

namespace kept_match {

inline constexpr const char* kKey = "matchInProgress";
// The boot apart from the rest, as a plain number: a record that cannot be read still tells
// what to give back.
inline constexpr const char* kBootKey = "matchInProgressBoot";
// The game's own stream as the last save left it: the next match deals from where the last
// one left off, however the run between them ended.
inline constexpr const char* kStreamKey = "gameStream";
// Far above any match: 8 bids at most a round of four, one hidden card, eight cards.
inline constexpr size_t kMaxDecisions = 64;

enum class Kind : uint8_t { Bid, Hidden, Card };

struct Decision {
  Kind kind = Kind::Bid;
  int value = 0;  // the bid (0 a pass), or the card
  friend bool operator==(const Decision&, const Decision&) = default;
};

struct Record {
  int64_t boot = 0;
  int64_t chipsBefore = 0;  // the user's chips before the boot was taken
  int firstTurn = 0;
  bool strong = false;  // the robots' level
  std::array<int32_t, 3> robots{};  // the ids of the robots in seats 1 to 3
  engine::Pcg32::State game, cosmetic;
  std::vector<Decision> decisions;
  friend bool operator==(const Record&, const Record&) = default;
};

std::string ToJson(const Record& r);
// nullopt, with `problem` said, when the text is no record of a match the rules could deal.
std::optional<Record> Parse(std::string_view text, std::string* problem = nullptr);

std::string ToJson(const engine::Pcg32::State& s);
std::optional<engine::Pcg32::State> ParseStream(std::string_view text);

}  // namespace kept_match
