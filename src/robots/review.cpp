/*
 * Runs recorded decisions back through the engine and ranks what they cost. JudgeAll pairs each
 * decision with the engine's verdict on the same view, Judged::cost turns the two chances into a
 * loss, and Worst sorts by that loss. Worst returns positions in the vector it was given, so they
 * are valid only while that vector keeps its order.
 */
#include "robots/review.hpp"

#include <algorithm>

#include "engine/language.hpp"

namespace review {

// Adding 0.5 before the cast rounds to the nearest percent: 0.176 gives 18.1, cut to 18.
std::string Percent(double share) { return std::to_string(static_cast<int>(share * 100 + 0.5)) + " %"; }

std::string CardShown(model::Card card) {
  if (card >= model::kDeckSize) return model::Spoken(card);
  const std::string rank = model::ValueLabel(model::ValueOf(card));
  // The suit is a sign every language reads alike: only the rank's letter changes.
  return engine::language::InContext("card", rank.c_str()) + model::Spoken(card).substr(rank.size());
}

double Judged::cost() const {
  if (sameAsEngine() || chosenChance < 0 || engineChance < 0) return 0;
  // The engine ranks by an outcome that also counts points, so its pick can have the lower chance;
  // the clamp makes that 0.
  return std::max(0.0, engineChance - chosenChance);
}

bool Judged::sameAsEngine() const {
  return decision.kind == Kind::Bid ? decision.bid == engineBid : decision.card == engineCard;
}

std::vector<Judged> JudgeAll(const MatchRecord& record, const StrongRobot& engine) {
  std::vector<Judged> out;
  out.reserve(record.decisions.size());
  for (const Decision& d : record.decisions) {
    StrongRobot::Verdict v;
    switch (d.kind) {
      case Kind::Bid: v = engine.JudgeBid(d.view, d.bid, false); break;
      case Kind::Hidden: v = engine.JudgeHidden(d.view, d.card, false); break;
      case Kind::Card: v = engine.JudgeCard(d.view, d.card, false); break;
    }
    Judged j;
    j.decision = d;
    j.engineBid = v.engine.bid;
    j.engineCard = v.engine.card;
    j.engineChance = v.engine.winChance;
    j.chosenChance = v.chosenChance;
    out.push_back(j);
  }
  return out;
}

std::vector<size_t> Worst(const std::vector<Judged>& judged, size_t n) {
  std::vector<size_t> order;
  for (size_t i = 0; i < judged.size(); ++i)
    if (judged[i].cost() > 0) order.push_back(i);
  // Stable, so decisions of equal cost stay in match order.
  std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return judged[a].cost() > judged[b].cost(); });
  if (order.size() > n) order.resize(n);
  return order;
}

}  // namespace review
