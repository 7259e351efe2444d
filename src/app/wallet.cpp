/*
 * Changes chip balances by two rules: a credit is cut at the cap, and a debit is taken whole or
 * refused. Each change of the user's balance writes the record first and then goes through one
 * private step that logs and saves, so the save callback sees the new figure. The owner is asked
 * for the record on each call, and no reference to it is kept between calls.
 */
#include "app/wallet.hpp"

#include <algorithm>
#include <string>

#include "engine/log.hpp"

namespace economy {

const char* Describe(ChipReason why) {
  switch (why) {
    case ChipReason::Boot: return "boot";
    case ChipReason::MatchWin: return "match won";
    case ChipReason::WheelPrize: return "wheel prize";
    case ChipReason::RewardedVideo: return "rewarded video";
    case ChipReason::HiLoStake: return "Hi-Lo stake";
    case ChipReason::HiLoPrize: return "Hi-Lo prize";
    case ChipReason::CloudRestore: return "cloud restore";
    case ChipReason::StartingChips: return "starting chips";
    case ChipReason::BootRefund: return "boot refunded";
  }
  return "?";
}

int64_t AfterCredit(int64_t balance, int64_t amount) {
  using profile_limits::kMaxChips;
  if (amount <= 0) return balance;
  // Comparing with the room left avoids a sum that could overflow. At 50 chips below the cap a
  // credit of 200 gives the cap; a balance already above it stays as it is.
  if (balance >= kMaxChips || amount >= kMaxChips - balance) return std::max(balance, kMaxChips);
  return balance + amount;
}

bool Covers(int64_t balance, int64_t amount) { return amount > 0 && balance >= amount; }

Wallet::Wallet(std::function<PlayerDetail&()> owner, std::function<void()> save, bool logged)
    : owner_(std::move(owner)), save_(std::move(save)), logged_(logged) {}

int64_t Wallet::balance() const { return owner_().chip; }

int64_t Wallet::Credit(int64_t amount, ChipReason why) {
  PlayerDetail& me = owner_();
  const int64_t before = me.chip;
  me.chip = AfterCredit(before, amount);
  if (amount < 0) engine::Log::Warning(std::string("a credit of less than nothing refused (") + Describe(why) + ")");
  // A credit that moves nothing is not saved here, so a caller with other changes to keep must
  // save them itself.
  if (me.chip != before) Changed(before, me.chip, why);
  return me.chip - before;
}

bool Wallet::Debit(int64_t amount, ChipReason why) {
  PlayerDetail& me = owner_();
  if (!Covers(me.chip, amount)) {
    if (amount < 0) engine::Log::Warning(std::string("a debit of less than nothing refused (") + Describe(why) + ")");
    return false;
  }
  const int64_t before = me.chip;
  me.chip -= amount;
  Changed(before, me.chip, why);
  return true;
}

void Wallet::Restore(int64_t balance, ChipReason why) {
  PlayerDetail& me = owner_();
  const int64_t before = me.chip;
  me.chip = std::clamp<int64_t>(balance, 0, profile_limits::kMaxChips);
  Changed(before, me.chip, why);
}

bool Wallet::DebitSeat(PlayerDetail& seat, int64_t amount) {
  if (!Covers(seat.chip, amount)) return false;
  seat.chip -= amount;
  return true;
}

void Wallet::Changed(int64_t before, int64_t after, ChipReason why) {
  if (logged_ && before != after)
    engine::Log::Info("chips: " + std::to_string(before) + " -> " + std::to_string(after) + " (" + Describe(why) + ")");
  // Calling an empty std::function would throw, and a wallet held in memory has none to call.
  if (save_) save_();
}

}  // namespace economy
