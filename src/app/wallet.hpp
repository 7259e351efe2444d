#pragma once
// The one owner of a balance. Every credit and debit of the user's chips comes through here:
// each names its reason, keeps the balance inside [0, kMaxChips] by one rule, is logged as
// "chips: old -> new (reason)" and reaches the store at once, in one write.
#include <cstdint>
#include <functional>

#include "app/profile.hpp"

namespace economy {

enum class ChipReason : uint8_t {
  Boot,           // a match's stake, paid as it starts
  MatchWin,       // twice the boot, for a won match
  WheelPrize,     // the daily wheel's prize
  RewardedVideo,  // a finished rewarded video
  HiLoStake,      // a Hi-Lo game's stake
  HiLoPrize,      // a won Hi-Lo game
  CloudRestore,   // the cloud copy of the profile, taken over
  StartingChips,  // a simulation's chips before its first match
  BootRefund,     // the boot of a match that could not be taken up again
};
const char* Describe(ChipReason why);

// The one rule: a credit stops at the most a balance may hold, and a debit is taken whole or not
// at all. `amount` is whole chips, more than zero; anything else moves nothing.
int64_t AfterCredit(int64_t balance, int64_t amount);
bool Covers(int64_t balance, int64_t amount);

class Wallet {
 public:
  // The balance is `owner`'s `chip`; `save` writes the profile to the store (none for a balance
  // that lives only in memory). `logged` off keeps a simulation's thousands of matches quiet.
  Wallet(std::function<PlayerDetail&()> owner, std::function<void()> save, bool logged = true);

  int64_t balance() const;
  // Adds `amount` for `why`; the chips actually added (0 for an amount of zero or less, fewer
  // at the cap).
  int64_t Credit(int64_t amount, ChipReason why);
  // Takes `amount` for `why` when the balance covers it; false, with nothing taken, otherwise
  // (and for an amount of zero or less).
  bool Debit(int64_t amount, ChipReason why);
  // The balance becomes `balance`, held inside the bounds: a record the player owns elsewhere
  // replaces this one, so the store is written even when the figure stays.
  void Restore(int64_t balance, ChipReason why);

  // A robot's seat pays its boot from its own record, by the same rule; it reaches the store
  // with the user's change that follows.
  static bool DebitSeat(PlayerDetail& seat, int64_t amount);

 private:
  void Changed(int64_t before, int64_t after, ChipReason why);
  std::function<PlayerDetail&()> owner_;
  std::function<void()> save_;
  bool logged_;
};

}  // namespace economy
