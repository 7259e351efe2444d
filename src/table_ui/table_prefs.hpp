#pragma once
// The table's own preferences, kept in PlayerPrefs: how fast the match moves, and whether one
// mouse click plays a raised card.
#include <string>

namespace table {

enum class PaceKind { Normal, Relaxed };

// The pauses the match presenters take, as one set: Normal is the game's own pacing, every
// random pause exactly as drawn; Relaxed lets a player follow each robot and each trick.
struct Pace {
  PaceKind kind = PaceKind::Normal;
  double robotPlayAtLeast = 0;  // a robot's pause before it plays a card, or bids
  double trickRestAtLeast = 0;  // a full trick lies on the table before it is swept
  double sweepNoteSeconds = 1.2;  // how long "Priya takes 5" stays up; never delays play

  static Pace Of(PaceKind kind);
  // A drawn pause, stretched to the pace's floor; Normal returns it untouched.
  double RobotPause(double drawn) const { return drawn < robotPlayAtLeast ? robotPlayAtLeast : drawn; }
  double TrickRest(double drawn) const { return drawn < trickRestAtLeast ? trickRestAtLeast : drawn; }
};

inline constexpr const char* kPaceKey = "pace";
inline constexpr const char* kOneClickKey = "oneClickPlay";

// The stored pace; anything but "Relaxed" reads as Normal.
PaceKind StoredPace();
Pace CurrentPace();
void StorePace(PaceKind kind);  // saved at once
std::string PaceCaption(PaceKind kind);  // "Pace: Normal" / "Pace: Relaxed"

// "Play with one click on a raised card": on unless switched off. Touch never uses it.
bool OneClickPlay();
void StoreOneClickPlay(bool on);  // saved at once

}  // namespace table
