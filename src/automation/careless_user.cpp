/*
 * Sends random gestures in an endless chain: Act schedules its successor, picks a target among the
 * shown buttons and cards, then taps, double-taps or drags it. Waits, targets and gestures are all
 * drawn from draws_, so the order of the draws is part of what a seed replays.
 */
#include "automation/careless_user.hpp"

#include <vector>

#include "automation/driver.hpp"
#include "engine/input.hpp"
#include "engine/node.hpp"
#include "engine/time.hpp"
#include "match/bid_select_popup.hpp"
#include "match/card_distribution.hpp"
#include "match/playing_script.hpp"
#include "table_ui/card_cell.hpp"

namespace automation {

namespace {
// Drops null and hidden nodes only; one that refuses presses stays in as a target.
void Add(std::vector<engine::Node*>& out, engine::Node* n) {
  if (n && n->activeInHierarchy()) out.push_back(n);
}
}  // namespace

void CarelessUser::Start() { ScheduleNext(); }

void CarelessUser::Restart(uint64_t seed) {
  Seed(seed);
  // Without this the pending Act would go on scheduling successors beside the new chain. Seeding
  // comes first so that the new wait is drawn from the new seed.
  CancelInvoke("Act");
  ScheduleNext();
}

void CarelessUser::ScheduleNext() {
  // Sooner than most animations end, but after the last gesture's finger is up.
  const float wait = 0.12f + static_cast<float>(draws_.Below(380)) / 1000.0f;
  // The wait runs from 0.12 to 0.499 seconds, while a gesture's last part comes 0.1 seconds after
  // its start.
  Invoke("Act", wait, [this] { Act(); });
}

engine::Node* CarelessUser::PickTarget() {
  std::vector<engine::Node*> targets;
  if (auto* popup = BidSelectPopup::Inst; popup && popup->node().activeInHierarchy()) {
    for (auto& b : popup->btnList) Add(targets, b.get());
    Add(targets, popup->btnPass.get());
  }
  if (auto* cd = CardDistribution::Inst) {
    for (auto& c : cd->UserCards) Add(targets, c ? &c->node() : nullptr);
    for (auto& c : cd->DeckCARDCELLlist) Add(targets, c ? &c->node() : nullptr);
  }
  if (auto* ps = PlayingScript::Inst) Add(targets, ps->HideHukamCardCell ? &ps->HideHukamCardCell->node() : nullptr);
  if (targets.empty()) return nullptr;
  return targets[draws_.Below(static_cast<uint32_t>(targets.size()))];
}

void CarelessUser::Act() {
  // Scheduled before the early return below, so the chain survives a moment with nothing to press.
  ScheduleNext();
  engine::Node* target = PickTarget();
  if (!target) return;
  ++gestures_;
  const engine::Vec2 at = target->WorldCentre();
  switch (draws_.Below(3)) {
    case 0:
      TapNode(*target);
      break;
    case 1: {
      TapNode(*target);
      // The second tap lands where the first did, whatever has moved there since.
      Invoke("SecondTap", 0.1f, [at] {
        const double t = engine::Time::realtimeSinceStartup;
        engine::Input::QueuePointerDown(at, t);
        engine::Input::QueuePointerUp(at, t);
      });
      break;
    }
    default: {
      const double t = engine::Time::realtimeSinceStartup;
      engine::Input::QueuePointerDown(at, t);
      // Below(121) gives 0 to 120, so x shifts by -60 to 60 units: a draw of 30 moves it by -30. y
      // always shifts by 60.
      const engine::Vec2 to{at.x + static_cast<float>(draws_.Below(121)) - 60.0f, at.y + 60.0f};
      Invoke("DragMove", 0.05f, [at, to] {
        engine::Input::QueuePointerMove({(at.x + to.x) / 2, (at.y + to.y) / 2}, engine::Time::realtimeSinceStartup);
      });
      Invoke("DragEnd", 0.1f, [to] { engine::Input::QueuePointerUp(to, engine::Time::realtimeSinceStartup); });
      break;
    }
  }
}

}  // namespace automation
