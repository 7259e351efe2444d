/*
 * Keeps the pace and the one-click switch in PlayerPrefs and turns a pace kind into its set of
 * pauses; nothing is cached, so a change shows at the next read.
 */
#include "table_ui/table_prefs.hpp"

#include "engine/prefs.hpp"

namespace table {

Pace Pace::Of(PaceKind kind) {
  Pace p;
  p.kind = kind;
  // These are floors: a drawn robot pause of 0.5 becomes 0.8, while 1.1 stays 1.1.
  if (kind == PaceKind::Relaxed) {
    p.robotPlayAtLeast = 0.8;
    p.trickRestAtLeast = 1.5;
    p.sweepNoteSeconds = 1.8;
  }
  return p;
}

PaceKind StoredPace() {
  return engine::PlayerPrefs::GetString(kPaceKey, "Normal") == "Relaxed" ? PaceKind::Relaxed : PaceKind::Normal;
}

Pace CurrentPace() { return Pace::Of(StoredPace()); }

void StorePace(PaceKind kind) {
  engine::PlayerPrefs::SetString(kPaceKey, kind == PaceKind::Relaxed ? "Relaxed" : "Normal");
  engine::PlayerPrefs::Save();
}

std::string PaceCaption(PaceKind kind) { return kind == PaceKind::Relaxed ? "Pace: Relaxed" : "Pace: Normal"; }

bool OneClickPlay() { return engine::PlayerPrefs::GetInt(kOneClickKey, 1) != 0; }

void StoreOneClickPlay(bool on) {
  engine::PlayerPrefs::SetInt(kOneClickKey, on ? 1 : 0);
  engine::PlayerPrefs::Save();
}

}  // namespace table
