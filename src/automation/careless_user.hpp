#pragma once
// A user who does not wait for the turn cue: at random moments, animations included, it
// presses any bid button and taps, double-taps or drags any card view, allowed or not, exactly
// where a finger would land. Whatever it does, the match must keep to the rules.
#include <cstdint>

#include "engine/behaviour.hpp"
#include "engine/random.hpp"

namespace engine {
class Node;
}

namespace automation {

class CarelessUser : public engine::Behaviour {
 public:
  void Seed(uint64_t seed) { draws_ = engine::Pcg32(seed, 0x5eed0ca5e1e55ULL); }
  // Starts over from `seed`, its next gesture drawn from there: a match it is restarted for
  // is played the same whatever it did before.
  void Restart(uint64_t seed);
  void Start() override;
  int gestures() const { return gestures_; }

 private:
  void Act();
  void ScheduleNext();
  engine::Node* PickTarget();
  engine::Pcg32 draws_;
  int gestures_ = 0;
};

}  // namespace automation
