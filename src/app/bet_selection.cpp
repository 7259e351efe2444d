/*
 * Turns the slider's position into a stake from the controller's betOptions and launches a table
 * at it. Start fits the slider to the list of stakes. OnValueUpdate and the play command both ask
 * SelectedStake, so the label written on a change and the stake launched follow one rule.
 */
#include "app/bet_selection.hpp"

#include "app/economy.hpp"
#include "app/game_utility.hpp"
#include "app/play_on_table_script.hpp"

namespace {
constexpr const char* kBootPrefix = "Boot Amount : ";

engine::ui::Slider* SliderOf(const engine::Ref<engine::Node>& n) { return n ? n->slider() : nullptr; }
}  // namespace

void BetSelection::Start() {
  GameUtility* g = GameUtility::Inst;
  const size_t steps = g ? g->betOptions.size() : 0;
  if (auto* s = SliderOf(betSlider)) {
    s->minValue = 0;
    // Positions are indexes into betOptions: five stakes give a range of 0 to 4.
    s->maxValue = steps > 0 ? static_cast<float>(steps - 1) : 0.0f;
    s->SetValueWithoutNotify(s->value());
  }
  if (bootVaueText && bootVaueText->text() && steps > 0)
    bootVaueText->text()->text = kBootPrefix + GameUtility::FormatNumber(g->betOptions[0]);
  PopupPanel::Start();
}

int64_t BetSelection::SelectedStake() const {
  GameUtility* g = GameUtility::Inst;
  if (!g || g->betOptions.empty()) return 0;
  const auto* s = SliderOf(betSlider);
  // Without a slider the position counts as 0, which selects the first stake.
  return g->betOptions[economy::SliderIndex(s ? s->value() : 0.0f, g->betOptions.size())];
}

void BetSelection::OnValueUpdate() {
  GameUtility* g = GameUtility::Inst;
  if (!g || g->betOptions.empty() || !bootVaueText || !bootVaueText->text()) return;
  bootVaueText->text()->text = kBootPrefix + GameUtility::FormatNumber(SelectedStake());
}

void BetSelection::OnBetCreateBtnClick(const std::string& str) {
  GameUtility* g = GameUtility::Inst;
  if (!g) return;
  g->PlaySFX(0);
  if (str == "play") {
    if (g->betOptions.empty()) return;
    // The popup's parent is passed on when there is one, the popup's own node only otherwise.
    stake_choice::LaunchAtStake(SelectedStake(), node().parent() ? *node().parent() : node());
  } else if (str == "close") {
    onCloseScreen();
  }
}

void BetSelection::CloseScreen() {
  if (_blurBG) _blurBG->opacity = 0;
  node().localScale = engine::Vec3::zero();
  PopupPanel::CloseScreen();
}
