/*
 * Seats the user and the robots of a match, and carries refusals to the log and the listeners. The
 * constructor fills seat 0 once and takes the services' listener list if there is one; otherwise
 * reports go to a shared plain observer.
 */
#include "match/match_context.hpp"

#include "app/table_services.hpp"
#include "engine/log.hpp"
#include "robots/robot_level.hpp"

namespace {
MatchObserver& Nobody() {
  static MatchObserver none;
  return none;
}
}  // namespace

void MatchContext::SeatRobots(std::optional<bool> level) {
  const bool strong = level.value_or(robots::LevelForNextMatch() == robots::Level::Strong);
  // The empty seat 1 lets the constructor's call through even though strongSeats starts out false.
  if (seats[1] && strong == strongSeats) return;
  strongSeats = strong;
  for (int s = 1; s < model::kSeats; ++s) seats[static_cast<size_t>(s)] = strong ? MakeStrongSeat() : MakeRobotSeat();
}

MatchContext::MatchContext() {
  seats[0] = MakeHumanSeat();
  SeatRobots();
  if (TableServices::Inst) events = &TableServices::Inst->matchListeners();
}

void MatchContext::Refused(const std::string& move, int seat, model::Refusal why) {
  engine::Log::Warning("refused " + move + (seat >= 0 ? " of seat " + std::to_string(seat) : std::string()) + ": " +
                       model::Explain(why));
  Events().OnRefused(seat, why);
}

MatchObserver& MatchContext::Events() { return events ? static_cast<MatchObserver&>(*events) : Nobody(); }
