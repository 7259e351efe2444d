/*
 * Builds one JSON record from a match's events and hands it to onMatch once the chips are settled.
 * OnMatchStart must come first: it replaces the previous record and sets the keys in their output
 * order, and later events fill them in. Trick events write to the newest trick and count only
 * between OnTrickStart and OnTrickCollected.
 */
#include "automation/match_log.hpp"

#include "robots/robot_level.hpp"


namespace automation {

using Json = nlohmann::ordered_json;

namespace {
Json Names(const model::Hand& cards) {
  Json a = Json::array();
  for (model::Card c : cards) a.push_back(model::NameOf(c));
  return a;
}
Json Names(const model::Trick& cards) {
  Json a = Json::array();
  for (const auto& c : cards) a.push_back(model::NameOf(c.card));
  return a;
}
}  // namespace

void MatchLog::OnMatchStart(int64_t boot, int64_t chipsBefore, int firstTurn) {
  current_ = Json::object();
  // count_ grows only in OnSettled, so a match that never settles leaves its number to the next.
  current_["match"] = count_ + 1;
  current_["seed"] = seed_;
  current_["boot"] = boot;
  current_["first_turn"] = firstTurn;
  // Only when they are not the Classic ones, so logs of the default robots stay as they were.
  if (robots::LevelForNextMatch() == robots::Level::Strong) current_["robots"] = "strong";
  current_["deal"] = Json::array();
  current_["bids"] = Json::array();
  current_["highest_bid"] = 0;
  current_["bidder"] = -1;
  current_["hidden_trump"] = nullptr;
  current_["tricks"] = Json::array();
  current_["trump"] = nullptr;
  current_["score"] = Json::array({0, 0});
  current_["user_team_won"] = false;
  // The second amount is a placeholder until OnSettled.
  current_["chips"] = Json::array({chipsBefore, chipsBefore});
  trickOpen_ = false;
}

void MatchLog::OnDealt(const model::Match& m) {
  Json deal = Json::array();
  for (int s = 0; s < model::kSeats; ++s) deal.push_back(Names(m.dealt(s)));
  current_["deal"] = std::move(deal);
}

void MatchLog::OnBid(int seat, int bid) { current_["bids"].push_back(Json::array({seat, bid})); }

void MatchLog::OnHiddenTrump(const model::Match& m) {
  current_["hidden_trump"] = model::NameOf(m.hiddenCard());
  current_["highest_bid"] = m.highestBid();
  current_["bidder"] = m.bidder();
}

// Needs a trick in the array, which trickOpen_ guarantees; callers check it first.
Json& MatchLog::Trick() { return current_["tricks"].back(); }

void MatchLog::OnTrickStart(int leader) {
  Json t = Json::object();
  t["leader"] = leader;
  t["cards"] = Json::array();
  t["reveal"] = nullptr;
  t["winner"] = nullptr;
  t["points"] = 0;
  current_["tricks"].push_back(std::move(t));
  trickOpen_ = true;
}

void MatchLog::OnCardPlayed(int seat, model::Card card) {
  if (!trickOpen_) return;
  Trick()["cards"].push_back(Json::array({seat, model::NameOf(card)}));
}

void MatchLog::OnRevealAsked(int seat, const model::Trick& table) {
  if (!trickOpen_) return;
  // Keeps the cards on the table at the moment of asking; a second call in the same trick replaces
  // the first.
  Trick()["reveal"] = Json::array({seat, Names(table)});
}

void MatchLog::OnTrickCollected(int winner, int points) {
  if (!trickOpen_) return;
  Trick()["winner"] = winner;
  Trick()["points"] = points;
  trickOpen_ = false;
}

void MatchLog::OnResult(const model::Match& m) {
  current_["score"] = Json::array({m.score(0), m.score(1)});
  current_["user_team_won"] = m.UserTeamWon();
  // Stays null when the trump was never called or the suit is N.
  current_["trump"] = m.trumpCalled() && m.trump() != CardType::N ? Json(SuitLetter(m.trump())) : Json(nullptr);
  current_["highest_bid"] = m.highestBid();
  current_["bidder"] = m.bidder();
}

void MatchLog::OnSettled(int64_t chipsAfter) {
  current_["chips"][1] = chipsAfter;
  // Counted before the callback, so matches() already includes this record there. The callback
  // gets a reference that the next OnMatchStart overwrites, so it must copy what it keeps.
  ++count_;
  if (onMatch) onMatch(current_);
}

}  // namespace automation
