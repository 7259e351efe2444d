#pragma once
// The more-games popup: one cell per promoted game, added one every 0.2 s of real time.
#include <functional>

#include "app/popup_panel.hpp"
#include "engine/node.hpp"
#include "engine/routine.hpp"

class MoregameCell;

class MoreGameUI : public PopupPanel {
 public:
  static inline MoreGameUI* Inst = nullptr;

  engine::Ref<engine::Node> _moregamecellParent;
  // The cell template: builds one cell under the list and returns it.
  std::function<MoregameCell*(engine::Node& parent)> prefeb;
  // Told after each cell is added, so the list can lay its cells out.
  std::function<void()> onCellAdded;

  static constexpr double kCellInterval = 0.2;

  MoreGameUI() : PopupPanel(popup::kMoreGames) {}

  void Awake() override;
  void Start() override;
  void OnDestroy() override;
  void OnMoreGameCloseClick();
  int CellCount() const { return cells_; }

 private:
  static engine::Routine AddCells(MoreGameUI* self);
  int cells_ = 0;
};
