#pragma once
// Plays the user's seat when nobody sits there: it waits to be asked, as a person waits for
// the turn cue, and then acts only as a person can - by pressing the bid popup's buttons and
// by tapping card views.
#include <functional>

#include "engine/behaviour.hpp"
#include "model/match_events.hpp"

namespace automation {

class Autoplayer : public engine::Behaviour, public MatchObserver {
 public:
  float reactionSeconds = 0.3f;
  // False when somebody else plays the seat: it then only takes the next match.
  bool playsTheSeat = true;
  // Asked when a result is shown: true takes the next match at the same table.
  std::function<bool()> playAgain;
  // Called just before the next match is taken, the table cleared for it.
  std::function<void()> beforeNextMatch;
  void OnUserPrompt() override;
  void OnSettled(int64_t chipsAfter) override;
  void Act();
};

}  // namespace automation
