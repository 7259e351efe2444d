/*
 * Keeps the running account of a series of matches: each accepted match moves the chips, adds to
 * the totals and may write a log line. Blocks go through the same per-match step, so both routes
 * share one count, one balance and one expected opening seat. Matches must arrive in order,
 * because each one fixes the seat that opens the next. Once the done flag is set it stays set, and
 * later matches are turned away.
 */
#include "automation/match_ledger.hpp"

#include <ostream>

#include "automation/match_log.hpp"
#include "model/model.hpp"

namespace automation {

MatchLedger::MatchLedger(int64_t wanted, int64_t boot, int64_t chips, MatchLogFile* log)
    : wanted_(wanted), boot_(boot), log_(log && log->isOpen() ? log : nullptr) {
  // The balance must be in place before CanStart() reads it on the next line.
  wallet_.Restore(chips, economy::ChipReason::StartingChips);
  done_ = wanted_ <= 0 || !CanStart();
}

bool MatchLedger::CanStart() const { return economy::Covers(wallet_.balance(), boot_); }

bool MatchLedger::Take(const PlayedMatch& m) {
  if (done_) return false;
  // Checked before anything changes, so a refused match leaves chips and totals as they were. The
  // first match must be opened by seat 0.
  if (m.firstTurn != opener_) {
    broken_ = "match " + std::to_string(counted_ + 1) + " was opened by seat " + std::to_string(m.firstTurn) +
              ", not by seat " + std::to_string(opener_) + " that the match before handed it to";
    done_ = true;
    return false;
  }
  // Read before the boot is debited, so the logged pair spans the whole match.
  const int64_t before = wallet_.balance();
  wallet_.Debit(boot_, economy::ChipReason::Boot);
  wallet_.Credit(model::Settle(boot_, m.userTeamWon).chipsAdded, economy::ChipReason::MatchWin);
  ++counted_;
  opener_ = m.nextFirstTurn;
  if (m.userTeamWon) ++wins_;
  pointsA_ += m.points[0];
  pointsB_ += m.points[1];
  ++bids_[m.highestBid];
  refused_ += m.refused;
  gestures_ += m.gestures;
  // A log that lost a line ends the run: the matches after it would be played for nobody. The
  // line goes out as it is put together (the record's fields, then the chips), copied once.
  if (log_) {
    std::string_view fields = m.record;
    // The record's last character is dropped so the chips can follow the fields; the tail brings
    // its own newline.
    if (!fields.empty()) fields.remove_suffix(1);
    tail_.clear();
    AppendChips(tail_, before, wallet_.balance());
    tail_ += '\n';
    if (!log_->WriteText(fields) || !log_->WriteText(tail_)) done_ = true;
  }
  // Tested before the chips: running out on the last wanted match is not an early stop.
  if (counted_ >= wanted_) {
    done_ = true;
  } else if (!CanStart()) {
    stoppedForChips_ = true;
    done_ = true;
  }
  return true;
}

bool MatchLedger::TakeBlock(const BlockResult& b) {
  if (done_) return false;
  // With 40 matches counted, only a block whose first is 41 is taken.
  if (b.request.first != counted_ + 1) {
    broken_ = "the matches from " + std::to_string(b.request.first) + " on came where match " +
              std::to_string(counted_ + 1) + " was due";
    done_ = true;
    return false;
  }
  const auto matches = b.From(opener_);
  for (const PlayedMatch* m : matches)
    if (!Take(*m)) return false;
  // If 7 matches come from a block of 10, those 7 stay counted but the answer is false.
  return !done_ && static_cast<int64_t>(matches.size()) == b.request.count;
}

void NoMatchForChips(std::ostream& out, int64_t chips, int64_t boot) {
  out << "The user has " << chips << " chips and cannot pay the boot of " << boot << "; no match played.\n";
}

void MatchLedger::Print(std::ostream& out, double seconds, bool careless, bool stopped) const {
  if (stoppedForChips_)
    out << "The user has " << wallet_.balance() << " chips left and cannot pay the boot of " << boot_
        << "; stopped after " << counted_ << " matches.\n";
  if (careless) out << "careless gestures: " << gestures_ << "\n";
  out << "matches: " << counted_ << "\n";
  if (counted_ > 0) {
    const double n = static_cast<double>(counted_);
    out << "user team win rate: " << (100.0 * wins_ / n) << "%\n";
    out << "average points: my team " << static_cast<double>(pointsA_) / n << ", opponents "
        << static_cast<double>(pointsB_) / n << "\n";
    out << "winning bids:";
    for (auto& [bid, count] : bids_) out << " " << bid << "x" << count;
    out << "\n";
  }
  if (refused_ > 0) out << "moves refused by the rules: " << refused_ << "\n";
  out << "matches per second: " << (seconds > 0 ? static_cast<double>(counted_) / seconds : 0.0) << "\n";
  // Figures of fewer matches than asked must not pass for the whole run's.
  if (stopped && counted_ < wanted_ && !stoppedForChips_)
    out << "partial: the figures cover " << counted_ << " of " << wanted_ << " matches (the run was stopped)\n";
}

}  // namespace automation
