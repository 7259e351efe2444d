/*
 * Works a decision out ahead of time on a worker thread and hands it over when asked. Prepare
 * starts at most one job, tagged with its view. Take uses that job only for an equal view, and
 * otherwise decides on the calling thread.
 */
#include "robots/strong_player.hpp"

StrongPlayer::~StrongPlayer() {
  if (job_ && job_->result.valid()) job_->result.wait();
}

int StrongPlayer::Decide(const StrongRobot& robot, const model::Knowledge& view) {
  switch (view.phase()) {
    case model::Phase::Bidding: return robot.DecideBid(view);
    case model::Phase::HidingTrump: return robot.ChooseHidden(view);
    case model::Phase::Playing: return robot.ChooseCard(view);
    default: return model::kNoCard;
  }
}

void StrongPlayer::Prepare(const model::Knowledge& view) {
  if (view.turn() != view.seat() && view.phase() != model::Phase::HidingTrump) return;
  if (job_ && job_->view == view) return;
  if (job_ && job_->result.valid()) job_->result.wait();
  // The worker gets its own copies, so it reads neither this object nor the caller's view.
  const StrongRobot robot = robot_;
  job_.emplace(Job{view, std::async(std::launch::async, [robot, view] {
                     return Decide(robot, view);
                   })});
}

int StrongPlayer::Take(const model::Knowledge& view) {
  if (job_ && job_->view == view && job_->result.valid()) {
    // Blocks if the worker is still busy. A future yields its value once, so the job is dropped
    // afterwards.
    const int r = job_->result.get();
    job_.reset();
    return r;
  }
  return Decide(robot_, view);
}

int32_t StrongPlayer::Bid(const model::Knowledge& view) { return Take(view); }

model::Card StrongPlayer::Hidden(const model::Knowledge& view) { return static_cast<model::Card>(Take(view)); }

model::Card StrongPlayer::Card(const model::Knowledge& view) { return static_cast<model::Card>(Take(view)); }
