#pragma once
// The table chooser: eight tables at fixed stakes; a table the user can pay launches a match.
#include <cstdint>
#include <vector>

#include "app/popup_panel.hpp"

class PlayOnTableScript : public PopupPanel {
 public:
  static inline PlayOnTableScript* Inst = nullptr;
  std::vector<int64_t> bootList{100, 500, 1000, 5000, 10000, 50000, 100000, 500000};

  PlayOnTableScript() : PopupPanel(popup::kTableChooser) {}
  void Awake() override { Inst = this; }
  void OnDestroy() override {
    if (Inst == this) Inst = nullptr;
  }

  void SelectTable(int index);
  // The practice table: no stake, so whatever the balance.
  void SelectPractice();
  void onCloseScreen() override;
};

namespace stake_choice {
// Where a chooser's "not enough chips" dialog goes: the lobby's popup root, else the match
// screen's root, else `fallback`.
engine::Node* AlertParent(engine::Node& fallback);
// Launches a match at `stake` when the balance pays it (busy indicator, boot, launch);
// otherwise shows "You don't have enough chips" under AlertParent(from) and changes nothing.
// True when the launch began.
bool LaunchAtStake(int64_t stake, engine::Node& from);
// Launches a match at the practice table, at no stake. True when the launch began.
bool LaunchPractice();
}  // namespace stake_choice
