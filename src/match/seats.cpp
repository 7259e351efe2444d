/*
 * Answers the table's questions for a chair. The base class decides from the shared context: bids
 * and cards come from context.robots, the hidden trump from the head of the hand, and the plain
 * robot inherits all three. The strong robot overrides them, giving its player a fresh Knowledge
 * view of the seat on each call; Upcoming hands over such a view ahead of time.
 */
#include "match/seats.hpp"

#include "engine/random.hpp"
#include "match/match_context.hpp"
#include "model/knowledge.hpp"
#include "robots/robot_level.hpp"
#include "robots/strong_player.hpp"

int32_t SeatPlayer::DecideBid(MatchContext& context, int seat) {
  return context.robots.DecideBid(seat, engine::Random::GameStream());
}
// The Classic robots lay the first card of their sorted hand.
model::Card SeatPlayer::DecideHidden(MatchContext& context, int seat) { return context.match.hand(seat)[0]; }
model::Card SeatPlayer::DecideCard(MatchContext& context, int seat) { return context.robots.RobotChooseCard(seat); }

namespace {
class HumanSeat : public SeatPlayer {
 public:
  bool Automatic() const override { return false; }
};

class RobotSeat : public SeatPlayer {
 public:
  bool Automatic() const override { return true; }
};

// Decides from its seat's view only; the table's pause is its time to think.
class StrongSeat : public RobotSeat {
 public:
  StrongSeat() : player_(StrongRobot(robots::SearchSeed())) {}
  void Upcoming(const model::Match& match, int seat) override { player_.Prepare(model::Knowledge::Of(match, seat)); }
  int32_t DecideBid(MatchContext& context, int seat) override {
    return player_.Bid(model::Knowledge::Of(context.match, seat));
  }
  model::Card DecideHidden(MatchContext& context, int seat) override {
    const model::Card c = player_.Hidden(model::Knowledge::Of(context.match, seat));
    // A card the hand does not hold would be refused by HideTrump as NotInHand, so the first card
    // of the hand takes its place.
    return context.match.hand(seat).Contains(c) ? c : SeatPlayer::DecideHidden(context, seat);
  }
  model::Card DecideCard(MatchContext& context, int seat) override {
    // The search does not pass through RobotChooseCard, so the seat is recorded in context.robots
    // here.
    context.robots.CurrentRoboId = seat;
    return player_.Card(model::Knowledge::Of(context.match, seat));
  }

 private:
  StrongPlayer player_;
};
}  // namespace

std::unique_ptr<SeatPlayer> MakeHumanSeat() { return std::make_unique<HumanSeat>(); }
std::unique_ptr<SeatPlayer> MakeRobotSeat() { return std::make_unique<RobotSeat>(); }
std::unique_ptr<SeatPlayer> MakeStrongSeat() { return std::make_unique<StrongSeat>(); }
