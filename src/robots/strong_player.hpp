#pragma once
// A Strong robot at a live table: the decision is worked out on a worker thread while the table
// takes its usual thinking pause, and picked up on the main thread when the pause is over. The
// decision is a function of the seat's view alone, so when or where it was worked out never
// changes it.
#include <future>
#include <memory>
#include <optional>

#include "model/knowledge.hpp"
#include "robots/strong_robot.hpp"

class StrongPlayer {
 public:
  explicit StrongPlayer(StrongRobot robot) : robot_(robot) {}
  StrongPlayer(const StrongPlayer&) = delete;
  StrongPlayer& operator=(const StrongPlayer&) = delete;
  ~StrongPlayer();

  // The seat is about to be asked: start on the decision this view calls for (a bid, the hidden
  // trump or a card, by the match's phase). Nothing to do for a view that asks for nothing.
  void Prepare(const model::Knowledge& view);
  // The decision for this view: the prepared one when it was for this very view, else worked
  // out now.
  int32_t Bid(const model::Knowledge& view);
  model::Card Hidden(const model::Knowledge& view);
  model::Card Card(const model::Knowledge& view);

  const StrongRobot& robot() const { return robot_; }

 private:
  static int Decide(const StrongRobot& robot, const model::Knowledge& view);
  int Take(const model::Knowledge& view);
  StrongRobot robot_;
  struct Job {
    model::Knowledge view;
    std::future<int> result;
  };
  std::optional<Job> job_;
};
