/*
 * Turns what an online table tells one seat, a JSON match object, into that seat's next move, a
 * small JSON object with a kind and perhaps a bid or a card. The readers at the top build the
 * hand, trick and trump from it, and the three players below share them. The Classic and fallback
 * players answer null unless OnlineDecisionDue holds, and Classic hands over to the fallback when
 * its card is not in the legal list. The careless player asks only for an object. Nothing is kept
 * between calls: only the caller's draws move on.
 */
#include "automation/online_seat.hpp"

#include <string>
#include <vector>

#include "model/model.hpp"
#include "robots/robot_move.hpp"

namespace automation {

namespace {
using Json = nlohmann::json;

model::Card CardOf(const Json& name) {
  return name.is_string() ? model::CardOfName(name.get<std::string>()) : model::kNoCard;
}

// Serves both the seat's cards and its legal plays. Repeats, entries without a card and those past
// kHandSize are skipped, and a missing list gives an empty hand, which callers must test before
// they take card 0.
model::Hand HandOf(const Json& list) {
  model::Hand hand;
  if (!list.is_array()) return hand;
  for (const auto& n : list) {
    const model::Card c = CardOf(n);
    if (c != model::kNoCard && !hand.Contains(c) && hand.size() < model::kHandSize) hand.Add(c);
  }
  return hand;
}

model::Trick TrickOf(const Json& list) {
  model::Trick trick;
  if (!list.is_array()) return trick;
  for (const auto& t : list) {
    if (!t.is_object() || trick.full()) continue;
    const model::Card c = CardOf(t.value("card", Json()));
    const Json seat = t.value("seat", Json());
    // The mask folds any integer into seats 0 to 3: 5 becomes 1, and -1 becomes 3.
    if (c != model::kNoCard && seat.is_number_integer()) trick.Add(seat.get<int>() & 3, c);
  }
  return trick;
}

// The suit of a letter the table writes; none for null or anything else.
CardType TrumpOf(const Json& letter) {
  for (CardType t : {CardType::S, CardType::F, CardType::L, CardType::K})
    if (letter.is_string() && letter.get<std::string>() == SuitLetter(t)) return t;
  return CardType::N;
}

// Asks value() for a Json, not an int, so a null or a string under the key ends as the fallback
// instead of throwing. The match must already be known to be an object.
int IntOf(const Json& match, const char* key, int fallback) {
  const Json v = match.value(key, Json());
  return v.is_number_integer() ? v.get<int>() : fallback;
}

std::string Phase(const Json& match) {
  const Json p = match.value("phase", Json());
  return p.is_string() ? p.get<std::string>() : "";
}

Json Card(const char* kind, model::Card c) { return {{"kind", kind}, {"card", model::NameOf(c)}}; }
Json Bid(int value) { return {{"kind", "bid"}, {"bid", value}}; }
Json Call() { return {{"kind", "call"}}; }
}  // namespace

bool OnlineDecisionDue(const Json& match) {
  if (!match.is_object()) return false;
  const std::string phase = Phase(match);
  const Json seat = match.value("seat", Json());
  // The integer test matters: with seat and turn both missing, the two nulls would compare equal.
  return (phase == "bidding" || phase == "hidingTrump" || phase == "playing") && seat.is_number_integer() &&
         match.value("turn", Json()) == seat;
}

Json ClassicOnlineMove(const Json& match, engine::Pcg32& draws) {
  if (!OnlineDecisionDue(match)) return nullptr;
  const int seat = match["seat"].get<int>();
  const model::Hand hand = HandOf(match.value("hand", Json()));
  const std::string phase = Phase(match);
  if (phase == "bidding")
    return Bid(RobotMove::BidFor(hand, IntOf(match, "bidRound", 0), IntOf(match, "highestBid", 0),
                                 IntOf(match, "bidder", -1), seat, draws));
  // Bidding is already answered; everything below needs at least one card.
  if (hand.empty()) return nullptr;
  if (phase == "hidingTrump") return Card("hide", hand[0]);
  const CardType trump = TrumpOf(match.value("trump", Json()));
  const model::Card c = RobotMove::ChooseFrom(hand, TrickOf(match.value("trick", Json())), trump,
                                              match.value("trumpCalled", false), seat);
  // No card means the rules want the hidden trump shown, as the rules-only table reads it from its
  // robots.
  if (c == model::kNoCard) return Call();
  // With no legal list sent this hand is empty, so the choice goes to the fallback, which then
  // calls.
  const model::Hand legal = HandOf(match.value("legal", Json()));
  // The rules' own list has the last word: a card they would refuse is not sent.
  if (!legal.Contains(c)) return FallbackOnlineMove(match);
  return Card("play", c);
}

Json FallbackOnlineMove(const Json& match) {
  if (!OnlineDecisionDue(match)) return nullptr;
  const std::string phase = Phase(match);
  // A negative bidder means nobody has bid yet, so the seat opens with the minimum; after that 0
  // passes.
  if (phase == "bidding") return Bid(IntOf(match, "bidder", -1) < 0 ? model::kMinBid : 0);
  const model::Hand hand = HandOf(match.value("hand", Json()));
  if (phase == "hidingTrump") return hand.empty() ? nullptr : Card("hide", hand[0]);
  const model::Hand legal = HandOf(match.value("legal", Json()));
  return legal.empty() ? Call() : Card("play", legal[0]);
}

Json CarelessOnlineMove(const Json& match, engine::Pcg32& draws, bool first) {
  if (!match.is_object()) return nullptr;
  if (first) return Phase(match) == "bidding" ? Call() : Bid(model::kMinBid);
  // Its own cards most of the time, now and then one already played: only cards it has seen, so
  // whatever it says names no card another seat holds.
  const model::Hand hand = HandOf(match.value("hand", Json()));
  std::vector<model::Card> seen;
  for (const auto& p : match.value("played", Json::array()))
    if (p.is_object()) seen.push_back(CardOf(p.value("card", Json())));
  // Unreadable entries came in as kNoCard and must go before the draw, which could otherwise pick
  // one.
  std::erase(seen, model::kNoCard);
  // anyCard below needs one of the two lists to hold something.
  if (hand.empty() && seen.empty()) return Call();
  const auto anyCard = [&] {
    // With both lists filled, 1 to 3 out of 0 to 3 picks from the hand and 0 a played card; with
    // nothing played no draw is spent on the choice.
    if (seen.empty() || (!hand.empty() && draws.Below(4) != 0))
      return hand[static_cast<int>(draws.Below(static_cast<uint32_t>(hand.size())))];
    return seen[draws.Below(static_cast<uint32_t>(seen.size()))];
  };
  // Half the time the kind of move the phase asks for, the other half any kind.
  const std::string phase = Phase(match);
  // Kinds 3 and 4 both play a card, so while playing a card comes up 1/2 + 1/2 * 2/5, or 7 times
  // in 10.
  const uint32_t kind = draws.Below(2) ? draws.Below(5) : phase == "bidding" ? 0 : phase == "hidingTrump" ? 1 : 3;
  switch (kind) {
    case 0:
      // A third of the bids are passes; the + 1 lets kMaxBid itself be drawn.
      return Bid(draws.Below(3) == 0 ? 0
                                     : static_cast<int>(model::kMinBid + draws.Below(model::kMaxBid - model::kMinBid + 1)));
    case 1: return Card("hide", anyCard());
    case 2: return Call();
    default: return Card("play", anyCard());
  }
}

}  // namespace automation
