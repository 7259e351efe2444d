// A seat of an online table played from the service's answers alone: the Classic choice made
// from a seat's view is the one the service's own Classic robot makes over the whole match, the
// fallback is always a move the rules take, and a careless seat names only cards it has seen.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>

#include "automation/online_seat.hpp"
#include "model/knowledge.hpp"
#include "service/referee.hpp"

namespace {

using nlohmann::json;
using service::referee::Game;
using service::referee::Kind;
using service::referee::Move;

json ViewOf(const Game& g, int seat) { return service::referee::ViewJson(model::Knowledge::Of(g.match(), seat), g.over()); }

Move MoveOf(const json& j, int seat) {
  Move m;
  m.seat = seat;
  m.kind = *service::referee::KindOf(j.at("kind").get<std::string>());
  if (m.kind == Kind::Bid) m.value = j.at("bid").get<int>();
  if (m.kind == Kind::Hide || m.kind == Kind::Play) m.value = model::CardOfName(j.at("card").get<std::string>());
  return m;
}

TEST(OnlineSeat, TheClassicChoiceFromTheViewIsTheServicesClassicRobots) {
  int compared = 0;
  for (uint64_t seed = 1; seed <= 60; ++seed) {
    Game g(seed, 1, service::referee::FirstTurnFor(seed));
    engine::Pcg32 draws(seed, 9);
    while (!g.over()) {
      const int seat = g.awaited();
      const json view = ViewOf(g, seat);
      ASSERT_TRUE(automation::OnlineDecisionDue(view)) << view.dump();
      for (int other = 0; other < model::kSeats; ++other) {
        if (other != seat) {
          EXPECT_FALSE(automation::OnlineDecisionDue(ViewOf(g, other)));
        }
      }
      const Move robot = g.RobotMove(service::referee::RobotLevel::Classic);
      const Move mine = MoveOf(automation::ClassicOnlineMove(view, draws), seat);
      EXPECT_EQ(g.Check(MoveOf(automation::FallbackOnlineMove(view), seat)), model::Refusal::None) << view.dump();
      if (robot.kind == Kind::Bid) {
        // The bid's draws are each side's own; the band rule keeps it one the rules take.
        EXPECT_EQ(mine.kind, Kind::Bid);
        const Move taken = g.Check(mine) == model::Refusal::None ? mine : robot;
        ASSERT_EQ(g.Apply(taken), model::Refusal::None);
        continue;
      }
      EXPECT_EQ(mine.kind, robot.kind) << "seed " << seed << " " << view.dump();
      EXPECT_EQ(mine.value, robot.value) << "seed " << seed << " " << view.dump();
      ++compared;
      ASSERT_EQ(g.Apply(robot), model::Refusal::None);
    }
    EXPECT_FALSE(automation::OnlineDecisionDue(ViewOf(g, 0)));
  }
  EXPECT_GT(compared, 60 * 8);
}

TEST(OnlineSeat, ACarelessSeatNamesOnlyCardsItHoldsOrHasSeenPlayed) {
  for (uint64_t seed = 1; seed <= 30; ++seed) {
    Game g(seed, 1, service::referee::FirstTurnFor(seed));
    engine::Pcg32 draws(seed, 11);
    bool decided[4] = {};
    int refused = 0;
    while (!g.over()) {
      const int seat = g.awaited();
      const json view = ViewOf(g, seat);
      std::set<std::string> seen;
      for (const auto& c : view["hand"]) seen.insert(c.get<std::string>());
      for (const auto& p : view["played"]) seen.insert(p["card"].get<std::string>());
      const bool first = !std::exchange(decided[seat], true);
      const json move = automation::CarelessOnlineMove(view, draws, first);
      if (first) {
        EXPECT_NE(g.Check(MoveOf(move, seat)), model::Refusal::None) << "a first move the phase allows: " << move.dump();
      }
      if (move.contains("card")) {
        EXPECT_TRUE(seen.count(move["card"].get<std::string>())) << move.dump() << view.dump();
      }
      const Move m = MoveOf(move, seat);
      if (g.Check(m) == model::Refusal::None) {
        ASSERT_EQ(g.Apply(m), model::Refusal::None);
      } else if (++refused % 3 == 0) {
        ASSERT_EQ(g.Apply(g.RobotMove(service::referee::RobotLevel::Classic)), model::Refusal::None);
      }
    }
    EXPECT_GT(refused, 0);
  }
}

}  // namespace
