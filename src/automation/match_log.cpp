#include "automation/match_log.hpp"

#include "match/playing_script.hpp"

namespace automation {

using Json = nlohmann::ordered_json;

namespace {
Json Names(const std::vector<CardPtr>& cards) {
  Json a = Json::array();
  for (auto& c : cards) a.push_back(c->card_name);
  return a;
}
}  // namespace

void MatchLog::OnMatchStart(int64_t boot, int64_t chipsBefore) {
  current_ = Json::object();
  current_["match"] = count_ + 1;
  current_["seed"] = seed_;
  current_["boot"] = boot;
  current_["first_turn"] = CardDistribution::Inst ? CardDistribution::Inst->First_Turn : 0;
  current_["deal"] = Json::array();
  current_["bids"] = Json::array();
  current_["highest_bid"] = 0;
  current_["bidder"] = -1;
  current_["hidden_trump"] = nullptr;
  current_["tricks"] = Json::array();
  current_["trump"] = nullptr;
  current_["score"] = Json::array({0, 0});
  current_["user_team_won"] = false;
  current_["chips"] = Json::array({chipsBefore, chipsBefore});
  trickOpen_ = false;
}

void MatchLog::OnDealt(const std::vector<std::vector<CardPtr>>& hands) {
  Json deal = Json::array();
  for (auto& h : hands) deal.push_back(Names(h));
  current_["deal"] = std::move(deal);
}

void MatchLog::OnBid(int seat, int bid) { current_["bids"].push_back(Json::array({seat, bid})); }

void MatchLog::OnHiddenTrump(int, const CardPtr& card) {
  current_["hidden_trump"] = card->card_name;
  if (auto* cd = CardDistribution::Inst) {
    current_["highest_bid"] = cd->HighestBid;
    current_["bidder"] = cd->HighestBidderId;
  }
}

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

void MatchLog::OnCardPlayed(int seat, const CardPtr& card) {
  if (!trickOpen_) return;
  Trick()["cards"].push_back(Json::array({seat, card->card_name}));
}

void MatchLog::OnRevealAsked(int seat, const std::vector<CardPtr>& table) {
  if (!trickOpen_) return;
  Trick()["reveal"] = Json::array({seat, Names(table)});
}

void MatchLog::OnTrickCollected(int winner, int points) {
  if (!trickOpen_) return;
  Trick()["winner"] = winner;
  Trick()["points"] = points;
  trickOpen_ = false;
}

void MatchLog::OnResult(bool userTeamWon, int teamA, int teamB) {
  current_["score"] = Json::array({teamA, teamB});
  current_["user_team_won"] = userTeamWon;
  if (auto* cd = CardDistribution::Inst) {
    current_["trump"] = cd->isHukamOpen && cd->hukamType != CardType::N ? Json(SuitLetter(cd->hukamType)) : Json(nullptr);
    current_["highest_bid"] = cd->HighestBid;
    current_["bidder"] = cd->HighestBidderId;
  }
}

void MatchLog::OnSettled(int64_t chipsAfter) {
  current_["chips"][1] = chipsAfter;
  ++count_;
  if (onMatch) onMatch(current_);
}

}  // namespace automation
