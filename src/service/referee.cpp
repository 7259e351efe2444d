/*
 * Runs one match on top of model::Match and turns its state into JSON. The constructor deals from
 * the seed and match number; after that Apply is the only way forward: it asks Check, makes the
 * move, counts it and lets Advance take the steps that need no decision. RobotMove only proposes a
 * move for the awaited seat, and the caller has to pass it to Apply. Since decks and robot choices
 * come from the seed, the match number and the count of moves, replaying the same moves in the
 * same order rebuilds the same match.
 */
#include "service/referee.hpp"

#include "engine/random.hpp"
#include "robots/robot_move.hpp"
#include "robots/strong_robot.hpp"

namespace service::referee {

using nlohmann::json;

namespace {

// Independent streams from one seed: the deal of each match, and each robot decision.
uint64_t Mix(uint64_t a, uint64_t b) {
  // Unsigned arithmetic wraps by definition, so the result is the same on any machine. Adding 1 to
  // b makes b = 0 change the input as well. Altering a constant or shift here changes the decks
  // and robot decisions of matches already stored as moves.
  uint64_t z = a + 0x9e3779b97f4a7c15ULL * (b + 1);
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
  z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
  return z ^ (z >> 31);
}

// These values are mixed into the seed, so renumbering them would change existing matches; a new
// use of the seed needs a new number.
enum Stream : uint64_t { kDeal = 1, kOpener = 2, kRobot = 3 };

// The search is sized for a server that plays many tables at once: a tenth of the desktop's
// deals still beats the Classic rules, and a decision stays within a few milliseconds.
constexpr StrongBudget kServerBudget{80, 30, 40};

json CardJson(model::Card c) { return c == model::kNoCard ? json(nullptr) : json(model::NameOf(c)); }

// Starts from json::array() so that an empty hand is sent as [] and not as null.
json Cards(const model::Hand& hand) {
  json out = json::array();
  for (model::Card c : hand) out.push_back(model::NameOf(c));
  return out;
}

json TrickJson(const model::Trick& trick) {
  json out = json::array();
  for (const auto& t : trick) out.push_back({{"seat", t.seat}, {"card", model::NameOf(t.card)}});
  return out;
}

// Reads the first `count` entries, so `played` must point to at least that many.
json PlayedJson(const model::PlayedCard* played, int count) {
  json out = json::array();
  for (int i = 0; i < count; ++i) out.push_back({{"seat", played[i].seat}, {"card", model::NameOf(played[i].card)}});
  return out;
}

// `finished` is looked at first because a match may be over while its phase still says something
// else.
const char* PhaseWord(model::Phase p, bool finished) {
  if (finished) return "over";
  switch (p) {
    case model::Phase::Bidding: return "bidding";
    case model::Phase::HidingTrump: return "hidingTrump";
    case model::Phase::Playing: return "playing";
    default: return "dealing";
  }
}

json Seat(int seat) { return seat < 0 ? json(nullptr) : json(seat); }

// A negative tag becomes null, while 0 stays the number 0, so a client can tell the two apart.
json Bids(const std::array<int, model::kSeats>& tags) {
  json out = json::array();
  for (int t : tags) out.push_back(t < 0 ? json(nullptr) : json(t));
  return out;
}

json TrumpJson(CardType t) { return t == CardType::N ? json(nullptr) : json(SuitLetter(t)); }

}  // namespace

// Compares against WordOf, so the words are spelled in one place. Case matters, and a new Kind has
// to join this list as well as the switch.
std::optional<Kind> KindOf(const std::string& word) {
  for (Kind k : {Kind::Bid, Kind::Hide, Kind::Call, Kind::Play})
    if (word == WordOf(k)) return k;
  return std::nullopt;
}

const char* WordOf(Kind kind) {
  switch (kind) {
    case Kind::Bid: return "bid";
    case Kind::Hide: return "hide";
    case Kind::Call: return "call";
    case Kind::Play: return "play";
  }
  return "";
}

std::optional<RobotLevel> LevelOf(const std::string& word) {
  if (word == "Classic") return RobotLevel::Classic;
  if (word == "Strong") return RobotLevel::Strong;
  return std::nullopt;
}

const char* WordOf(RobotLevel level) { return level == RobotLevel::Strong ? "Strong" : "Classic"; }

std::array<model::Card, model::kDeckSize> DeckFor(uint64_t seed, int64_t number) {
  // The seed is tied to the deal stream first and to the match number second, so each match of a
  // table has its own generator. The shuffle must start from the same StandardDeck order every
  // time, or a replay would deal other cards.
  engine::Pcg32 draws(Mix(Mix(seed, kDeal), static_cast<uint64_t>(number)), 1);
  auto deck = model::StandardDeck();
  model::Shuffle(deck, draws);
  return deck;
}

int FirstTurnFor(uint64_t seed) {
  // A separate stream, so choosing the opener uses up none of the deal's draws.
  engine::Pcg32 draws(Mix(seed, kOpener), 1);
  return static_cast<int>(draws.Below(model::kSeats));
}

Game::Game(uint64_t seed, int64_t number, int firstTurn) : seed_(seed), number_(number) {
  match_.Deal(DeckFor(seed, number), firstTurn);
  Advance();
}

// Runs after the deal and after each accepted move, whatever the phase, and so relies on the model
// ignoring the first three steps when they are not due. Collecting is guarded here: only a full
// trick during play is taken.
void Game::Advance() {
  match_.StartBidding();
  match_.StartPlay();
  match_.ShowTrump();
  if (match_.phase() == model::Phase::Playing && match_.trick().full()) match_.Collect();
}

int Game::awaited() const {
  if (over()) return -1;
  return match_.turn();
}

// Seat and card numbers are tested as plain ints before the model sees them, so a move from
// outside may hold any value. For a call, `value` is not looked at.
model::Refusal Game::Check(const Move& move) const {
  if (move.seat < 0 || move.seat >= model::kSeats) return model::Refusal::NotYourTurn;
  if (over()) return model::Refusal::WrongPhase;
  switch (move.kind) {
    case Kind::Bid: return match_.CanBid(move.seat, move.value);
    case Kind::Call: return match_.CanReveal(move.seat);
    case Kind::Play:
      if (move.value < 0 || move.value >= model::kDeckSize) return model::Refusal::NotInHand;
      return match_.CanPlay(move.seat, static_cast<model::Card>(move.value));
    case Kind::Hide: {
      if (move.value < 0 || move.value >= model::kDeckSize) return model::Refusal::NotInHand;
      // Hiding is tried on a copy of the match, whose answer is returned while the real match
      // stays as it was.
      model::Match trial = match_;
      return trial.HideTrump(move.seat, static_cast<model::Card>(move.value));
    }
  }
  return model::Refusal::WrongPhase;
}

model::Refusal Game::Apply(const Move& move) {
  // A refused move returns before anything changes, so neither the match nor the count moves.
  if (model::Refusal r = Check(move); r != model::Refusal::None) return r;
  const auto card = static_cast<model::Card>(move.value);
  switch (move.kind) {
    case Kind::Bid: match_.Bid(move.seat, move.value); break;
    case Kind::Hide: match_.HideTrump(move.seat, card); break;
    case Kind::Call: match_.Reveal(move.seat); break;
    case Kind::Play: match_.Play(move.seat, card); break;
  }
  // Counts players' and robots' moves alike, but not the steps Advance takes. RobotMove mixes this
  // count into its key, so a replay has to reach the same number.
  ++moves_;
  Advance();
  return model::Refusal::None;
}

Move Game::RobotMove(RobotLevel level) const {
  Move m;
  m.seat = awaited();
  // Once the match is over the move goes back with seat -1, which Check refuses.
  if (m.seat < 0) return m;
  // Asking twice before a move is applied gives the same key; when moves_ goes from 4 to 5 the key
  // changes.
  const uint64_t key = Mix(Mix(Mix(seed_, kRobot), static_cast<uint64_t>(number_)), static_cast<uint64_t>(moves_));
  const StrongRobot strong(key, kServerBudget);
  const bool isStrong = level == RobotLevel::Strong;
  const model::Hand& hand = match_.hand(m.seat);
  switch (match_.phase()) {
    case model::Phase::Bidding: {
      engine::Pcg32 draws(key, 3);
      m.kind = Kind::Bid;
      // The strong robot is given the seat's Knowledge, not the match. If its bid or the Classic
      // one is refused, the fallback is kMinBid while nobody has bid, and otherwise 0, a pass.
      m.value = isStrong ? strong.DecideBid(model::Knowledge::Of(match_, m.seat))
                         : RobotMove::BidFor(hand, match_.bidRound(), match_.highestBid(), match_.bidder(), m.seat, draws);
      // A bid the rules refuse becomes the nearest one they take.
      if (Check(m) != model::Refusal::None) m.value = match_.bidder() < 0 ? model::kMinBid : 0;
      return m;
    }
    case model::Phase::HidingTrump:
      m.kind = Kind::Hide;
      m.value = isStrong ? strong.ChooseHidden(model::Knowledge::Of(match_, m.seat)) : match_.dealt(m.seat)[0];
      // Both levels fall back on the first card dealt to the seat.
      if (Check(m) != model::Refusal::None) m.value = match_.dealt(m.seat)[0];
      return m;
    default: break;
  }
  const model::Card c = isStrong ? strong.ChooseCard(model::Knowledge::Of(match_, m.seat))
                                 : RobotMove::ChooseFrom(hand, match_.trick(), match_.trump(), match_.trumpCalled(), m.seat);
  m.kind = Kind::Play;
  m.value = c;
  // No card, or one the rules refuse, leads on to calling the trump if that is allowed, and last
  // to the first legal card.
  if (c != model::kNoCard && Check(m) == model::Refusal::None) return m;
  if (match_.CanReveal(m.seat) == model::Refusal::None) {
    m.kind = Kind::Call;
    // Clears the card number left from the attempt above, as a call carries no value.
    m.value = 0;
    return m;
  }
  const model::Hand legal = match_.LegalPlays(m.seat);
  m.value = legal.empty() ? model::kNoCard : legal[0];
  return m;
}

// Everything but `over` is read from the Knowledge, which limits the answer to what this seat may
// know. A field taken from the Match instead could give away other hands.
json ViewJson(const model::Knowledge& k, bool over) {
  const bool finished = over || k.phase() == model::Phase::Over;
  // The JSON library makes an object of a braced list only when each element is a pair starting
  // with a string; lists of numbers such as handSizes and scores become arrays.
  json j = {{"seat", k.seat()},
            {"phase", PhaseWord(k.phase(), finished)},
            {"hand", Cards(k.own())},
            {"wholeHand", k.wholeHandSeen()},
            {"handSizes", {k.handSize(0), k.handSize(1), k.handSize(2), k.handSize(3)}},
            {"bids", Bids({k.tag(0), k.tag(1), k.tag(2), k.tag(3)})},
            {"highestBid", k.highestBid()},
            {"bidder", Seat(k.bidder())},
            {"bidRound", k.bidRound()},
            {"trick", TrickJson(k.trick())},
            {"played", PlayedJson(k.played(), k.playedCount())},
            {"hiddenLaid", k.hiddenLaid()},
            {"hidden", CardJson(k.ownHidden())},
            {"trumpCalled", k.trumpCalled()},
            {"trump", TrumpJson(k.trump())},
            {"shownTrumpCard", CardJson(k.shownTrumpCard())},
            {"scores", {k.score(0), k.score(1)}},
            {"tricks", k.tricksCollected()}};
  j["turn"] = finished ? json(nullptr) : json(k.turn());
  // Filled only on the seat's own turn during play; while bidding or hiding the trump it is an
  // empty array.
  j["legal"] = !finished && k.turn() == k.seat() && k.phase() == model::Phase::Playing ? Cards(k.LegalPlays()) : json::array();
  return j;
}

// Works from the full Match, so the choice of fields is what keeps secrets: hands appear only as
// sizes, and the hidden card only as whether it has been laid.
json PublicJson(const model::Match& m) {
  return {{"phase", PhaseWord(m.phase(), m.Finished())},
          {"turn", m.Finished() ? json(nullptr) : json(m.turn())},
          {"handSizes", {m.hand(0).size(), m.hand(1).size(), m.hand(2).size(), m.hand(3).size()}},
          {"bids", Bids({m.tag(0), m.tag(1), m.tag(2), m.tag(3)})},
          {"highestBid", m.highestBid()},
          {"bidder", Seat(m.bidder())},
          {"bidRound", m.bidRound()},
          {"trick", TrickJson(m.trick())},
          {"played", PlayedJson(m.played(), m.playedCount())},
          {"hiddenLaid", m.hidden() != model::kNoCard},
          {"trumpCalled", m.trumpCalled()},
          {"trump", TrumpJson(m.trump())},
          {"scores", {m.score(0), m.score(1)}},
          {"tricks", m.tricksCollected()}};
}

// Does not test whether the match has finished, so the winner means something only once it has.
json ResultJson(const model::Match& m) {
  return {{"winningTeam", m.UserTeamWon() ? 0 : 1}, {"bid", m.highestBid()}, {"bidder", Seat(m.bidder())},
          {"scores", {m.score(0), m.score(1)}}};
}

}  // namespace service::referee
