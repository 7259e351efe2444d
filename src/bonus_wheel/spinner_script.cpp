#include "bonus_wheel/spinner_script.hpp"

#include <algorithm>
#include <cmath>
#include <optional>

#include "app/game_utility.hpp"
#include "app/preloader.hpp"
#include "app/profile.hpp"
#include "app/timer_controller.hpp"
#include "bonus_wheel/spin_wheel.hpp"
#include "bonus_wheel/wheel_effects.hpp"
#include "engine/tween.hpp"
#include "platform/ads.hpp"
#include "platform/services.hpp"
#include "platform/toasts.hpp"

using engine::Ease;
using engine::Tween;
using engine::Vec3;

namespace {
constexpr const char* kVideoUnavailable = "Reward video not available.Please try after some time";
constexpr int kCoins = 14;
constexpr float kCoinInterval = 0.1f;
constexpr int kPathPoints = 20;

bool FreeSpinDue() { return TimerController::Inst && TimerController::Inst->isAbleToCollect(); }

void Show(const engine::Ref<engine::Node>& n, bool on) {
  if (n) n->SetActive(on);
}
void SetScale(const engine::Ref<engine::Node>& n, float s) {
  if (n) n->localScale = {s, s, 1};
}
void Busy(bool on) {
  if (Preloader::Inst) Preloader::Inst->PreloaderOnOff(on);
}
// The control inside a spin holder that takes the press.
void SetPressable(const engine::Ref<engine::Node>& holder, bool on) {
  if (!holder) return;
  if (engine::Node* b = holder->Find("spin"); b && b->button()) b->button()->interactable = on;
}
// A counter value as the whole number of chips it stands for, as a 32-bit conversion truncates.
int32_t WholeChips(float value) {
  if (!std::isfinite(value)) return 0;
  return static_cast<int32_t>(std::clamp(static_cast<double>(value), -2147483648.0, 2147483647.0));
}
}  // namespace

void SpinnerScript::Awake() {
  Inst = this;
  Texts = spinDailyText;
  Show(Bg, false);
  Show(Tokan, false);
  Show(SpinBtn, false);
  Show(freeSpinBtn, false);
  Show(Texts, false);
  SetScale(freeSpinBtn, 0);
  SetScale(SpinBtn, 0);
  SetScale(spinDailyText, 0);
  if (Tokan) Tokan->localPosition = {0, 376, 0};
  SetCollectEnabled(false);
  // Evaluated once as the popup is made: on the first launch ever this records today as the
  // launch day, so the first free spin is tomorrow's.
  FreeSpinDue();
}

void SpinnerScript::OnDestroy() {
  if (Inst == this) Inst = nullptr;
}

void SpinnerScript::ResetForOpening() {
  // The popup is kept between openings; after a collect its parts are where the closing left
  // them (the wheel aside, the options panel in, the counter and the free spin control gone).
  if (!restRecorded_) {
    restRecorded_ = true;
    if (_wheelObj) wheelRest_ = _wheelObj->localPosition;
    if (_optionsObj) optionsRest_ = _optionsObj->localPosition;
    if (btnTotal) totalRest_ = btnTotal->localPosition;
    if (freeSpinBtn) freeSpinRest_ = freeSpinBtn->localPosition;
    if (SpinBtn) spinRest_ = SpinBtn->localPosition;
    return;
  }
  for (auto* n : {_wheelObj.get(), _optionsObj.get(), btnTotal.get(), freeSpinBtn.get(), SpinBtn.get(), Tokan.get(),
                  spinDailyText.get()})
    if (n) Tween::Cancel(*n);
  if (_wheelObj) _wheelObj->localPosition = wheelRest_;
  if (_optionsObj) _optionsObj->localPosition = optionsRest_;
  if (btnTotal) btnTotal->localPosition = totalRest_;
  if (freeSpinBtn) freeSpinBtn->localPosition = freeSpinRest_;
  if (SpinBtn) SpinBtn->localPosition = spinRest_;
  Show(freeSpinBtn, false);
  Show(SpinBtn, false);
  SetScale(freeSpinBtn, 0);
  SetScale(SpinBtn, 0);
  SetScale(spinDailyText, 0);
  if (Tokan) Tokan->localPosition = {0, 376, 0};
  if (_options) _options->SetEnabled(false);
  CollectValueUpdate(0);
}

void SpinnerScript::SpinnerClick(const std::string& type) {
  if (type == "open") {
    if (lastState != "open") {
      // A close still fading out must not hide the popup it reopens.
      CancelInvoke("hideBg");
      CancelInvoke("onCloseScreen");
      CancelInvoke("CloseScreen");
      ResetForOpening();
      spun_ = false;
      credited_ = false;
      collecting_ = false;
      coinsLaunched = 0;
      SetCollectEnabled(false);
      Show(closeBtn, true);
      if (SpinWheel::Inst && SpinWheel::Inst->_anim) SpinWheel::Inst->_anim->Restart();
      Show(SpinTag, false);
      if (_blurBG) _blurBG->opacity = 0;
      isFree = FreeSpinDue();
      if (_blurBG) Tween::Alpha(*_blurBG, 1, 2.0f).Ease(Ease::OutExpo);
      if (Spinner) {
        Tween::MoveLocal(*Spinner, {0, -30, 0}, 0.5f).Ease(Ease::OutBounce);
        Tween::Scale(*Spinner, {1, 1, 1}, 0.4f).Ease(Ease::OutBounce);
      }
      Invoke("OnSpinDisplayComplete", 0.6f, [this] { OnSpinDisplayComplete(); });
      Show(Bg, true);
    }
  } else if (type == "close") {
    Show(SpinTag, true);
    if (Spinner) {
      Tween::MoveLocal(*Spinner, {0, -275, 0}, 0.5f).Ease(Ease::OutBounce);
      Tween::Scale(*Spinner, {0.5f, 0.5f, 1}, 0.4f).Ease(Ease::OutBounce);
    }
  }
  lastState = type;
}

void SpinnerScript::OnOptionsBtnClick(const std::string& str) {
  if (GameUtility::Inst) GameUtility::Inst->PlaySFX(0);
  if (str == "spin") {
    if (FreeSpinDue()) {
      // One free spin per opening: until its prize is credited the day's spin still reads as
      // due, and a second spin would pay the day's bonus twice.
      if (spun_ || !SpinWheel::Inst || SpinWheel::Inst->Spinning()) return;
      spun_ = true;
      Show(closeBtn, false);
      SpinWheel::Inst->OnSpinBtnClick();
      SetPressable(freeSpinBtn, false);
    } else if (platform::Current().ads->IsRewardAvailable()) {
      platform::Current().ads->ShowRewardBasedVideo();
    } else if (GameUtility::Inst) {
      GameUtility::Inst->ShowToastMsg(kVideoUnavailable, 2);
    } else {
      platform::Current().toasts->ShowToast(kVideoUnavailable, 2);
    }
  } else if (str == "collect") {
    CollectAndLoad();
  }
}

void SpinnerScript::SetTitle(bool isHide) {
  if (!_title || !_title->text()) return;
  if (isHide)
    _title->text()->text = "";
  else
    _title->text()->text = isFree ? "Daily Bonus" : "Watch Video & Get Chips";
}

std::string SpinnerScript::BannerText() const {
  if (isFree) {
    if (!SpinWheel::Inst || SpinWheel::Inst->dailyPrize.empty()) return "";
    const auto& prizes = SpinWheel::Inst->dailyPrize;
    return "WIN UP TO " + assets::WheelPrizeLabel(*std::max_element(prizes.begin(), prizes.end()));
  }
  const std::optional<int64_t> chips = platform::Current().ads->RewardOnOffer();
  return chips ? TableServices::FormatNumber(*chips) + " FREE CHIPS" : "FREE CHIPS";
}

std::string SpinnerScript::OfferText() const {
  if (isFree) return "Spin every day for free chips!";
  const std::optional<int64_t> chips = platform::Current().ads->RewardOnOffer();
  return chips ? "Watch a short video for " + TableServices::FormatNumber(*chips) + " free chips"
               : "Watch a short video for free chips";
}

void SpinnerScript::OnSpinDisplayComplete() {
  SetTitle(false);
  const std::string banner = BannerText();
  for (const auto& t : bannerTexts)
    if (t && t->text()) t->text()->text = banner;
  if (Texts && Texts->text()) Texts->text()->text = OfferText();
  Show(Tokan, true);
  Show(Texts, true);
  engine::Node* shown = nullptr;
  if (isFree) {
    SetPressable(freeSpinBtn, true);
    Show(freeSpinBtn, true);
    shown = freeSpinBtn.get();
  } else {
    Show(SpinBtn, true);
    shown = SpinBtn.get();
  }
  if (shown) Tween::Scale(*shown, {1, 1, 1}, 0.4f);
  if (Tokan) Tween::MoveLocal(*Tokan, {0, 161, 0}, 0.4f).Ease(Ease::OutBounce);
  if (Texts) Tween::Scale(*Texts, {1, 1, 1}, 0.4f);
}

void SpinnerScript::CompleteSpin() {
  if (_wheelObj && _rouleteRef) Tween::Move(*_wheelObj, _rouleteRef->position(), 0.5f).Ease(Ease::InExpo);
  if (_optionsObj)
    Tween::MoveLocalY(*_optionsObj, -50, 0.5f).Ease(Ease::OutBounce).OnComplete([this] { SpinDown(); });
  else
    SpinDown();
}

void SpinnerScript::SpinDown() {
  if (_options) _options->SetEnabled(true);
  Invoke("GeneratePath", 1.0f, [this] { GeneratePath(); });
}

void SpinnerScript::GenerateiTweePaths() {
  // The canvas is the world here: a marker's world position is already the point on the
  // popup's plane that a camera would give back.
  std::vector<Vec3> points;
  for (size_t i = 0; i < _curvespinRef.size(); ++i) {
    engine::Node* marker = _curvespinRef[i].get();
    if (!marker) continue;
    Vec3 p = marker->position();
    if (i + 1 == _curvespinRef.size() && coinTarget) {
      if (engine::Node* target = coinTarget(); target && target->activeInHierarchy()) {
        engine::Vec2 c = target->WorldCentre();
        p = {c.x, c.y, 0};
      }
    }
    points.push_back(p);
  }
  // The curve needs four control points; a layout with fewer has the coins rise in place.
  while (!points.empty() && points.size() < 4) points.push_back(points.back() + Vec3{0, 40, 0});
  _spinpath = points.size() >= 4 ? GameUtility::AddCurve(points, kPathPoints) : std::vector<Vec3>{};
}

void SpinnerScript::GeneratePath() {
  GenerateiTweePaths();
  const int32_t prize = SpinWheel::Inst ? SpinWheel::Inst->prizeValue : 0;
  CoinAnimations(0, static_cast<float>(prize), _spinpath);
}

void SpinnerScript::CoinAnimations(float first, float last, std::vector<Vec3> path) {
  if (totalAmount)
    Tween::Value(*totalAmount, first, last, 2.0f).OnUpdate([this](float v) { CollectValueUpdate(v); });
  // The moment the prize is credited, and saved with it: the player has seen it won. The
  // prize of a free spin uses up the day in that same write, so that no moment, a kill or a
  // quit before collect included, leaves the chips kept and the day's spin still due.
  if (!credited_) {
    credited_ = true;
    // Free as the spin began: the popup may have opened in video mode before midnight.
    if (SpinWheel::Inst && SpinWheel::Inst->isFree && TimerController::Inst) TimerController::Inst->RecordBonusDay();
    if (GameUtility* g = GameUtility::Inst) {
      // One file holds the profile and the day: the credit's one atomic write keeps both or
      // neither. A prize of nothing still uses up the day.
      if (g->wallet().Credit(WholeChips(last), economy::ChipReason::WheelPrize) == 0) g->SaveProfile();
    }
    SetCollectEnabled(true);
  }
  coinsLaunched = 0;
  StartCoroutine(CoinCollectAnimation(this, engine::Ref<engine::Node>(&node()), std::move(path)));
}

engine::Routine SpinnerScript::CoinCollectAnimation(SpinnerScript* self, engine::Ref<engine::Node> parent,
                                                    std::vector<Vec3> path) {
  for (int c = kCoins; c >= 1; --c) {
    if (parent && !path.empty() && GameUtility::Inst) {
      if (engine::Node* coin = GameUtility::Inst->MakeCoin(*parent)) {
        ++self->coinsLaunched;
        coin->name = "FlyingCoin";
        coin->SetPosition(path.front());
        if (coin->image()) coin->image()->raycastTarget = false;
        Tween::MovePath(*coin, path, 2.0f).Ease(Ease::OutExpo);
        engine::Ref<engine::Node> ref(coin);
        Tween::Scale(*coin, Vec3{1, 1, 1} * 0.5f, 2.0f).Ease(Ease::OutExpo).OnComplete([self, ref] {
          if (ref) self->FinishAnim(*ref);
        });
        Tween::Rotate(*coin, {0, 80, 0}, 0.4f).Ease(Ease::InExpo).OnComplete([self, ref] {
          if (ref) self->FinishRotate(*ref);
        });
      }
    }
    co_await engine::WaitForSeconds(kCoinInterval);
  }
}

void SpinnerScript::CollectValueUpdate(float val) {
  if (!totalAmount || !totalAmount->text()) return;
  int64_t v = 0;
  if (std::isfinite(val)) v = static_cast<int64_t>(std::clamp(static_cast<double>(val), -9.0e18, 9.0e18));
  totalAmount->text()->text = TableServices::FormatNumber(v);
}

void SpinnerScript::FinishRotate(engine::Node& element) {
  Tween::Rotate(element, {0, 0, 0}, 0.8f).Ease(Ease::OutExpo);
}

void SpinnerScript::FinishAnim(engine::Node& element) { engine::Destroy(&element); }

void SpinnerScript::CollectAndLoad() {
  // Collect means the prize is in: before that there is nothing to collect, and a free spin
  // taken without its prize would be lost for the day.
  if (!credited_ || collecting_) return;
  collecting_ = true;
  SetCollectEnabled(false);
  Busy(true);
  // The prize and the day are stored already; collect only raises the best balance.
  if (GameUtility* g = GameUtility::Inst) {
    auto& me = *g->_profileInfo.myInfo;
    auto& stats = g->_profileInfo.userStatistic;
    if (me.chip > stats.highestChipsLevel) {
      stats.highestChipsLevel = me.chip;
      g->SaveProfile();
    }
  }
  if (_options) _options->SetEnabled(false);
  if (refreshLobby) refreshLobby();
  Invoke("onCloseScreen", 0.4f, [this] { onCloseScreen(); });
}

void SpinnerScript::OnCloseClick() {
  if (lastState != "open" || spun_ || collecting_) return;
  if (SpinWheel::Inst && SpinWheel::Inst->Spinning()) return;
  if (GameUtility::Inst) GameUtility::Inst->PlaySFX(0);
  collecting_ = true;  // one close: the controls are on their way out
  onCloseScreen();
}

void SpinnerScript::onCloseScreen() {
  if (_blurBG) Tween::Alpha(*_blurBG, 0, 2.0f).From(1).Ease(Ease::OutExpo);
  RemoveScreen();
  Invoke("hideBg", 1.0f, [this] { hideBg(); });
}

void SpinnerScript::RemoveScreen() {
  if (isFree) {
    if (freeSpinBtn) {
      Tween::Scale(*freeSpinBtn, {0, 0, 1}, 0.4f);
      Tween::MoveLocalY(*freeSpinBtn, 400, 0.4f).Ease(Ease::InBack);
    }
  } else if (SpinBtn) {
    Tween::Scale(*SpinBtn, {0, 0, 1}, 0.4f);
  }
  if (Tokan) Tween::MoveLocal(*Tokan, {0, 376, 0}, 0.4f).Ease(Ease::InBack);
  if (Texts) Tween::Scale(*Texts, {0, 0, 1}, 0.4f);
  if (btnTotal) Tween::MoveLocalY(*btnTotal, 400, 0.4f).Ease(Ease::InBack);
  Invoke("CloseScreen", 0.4f, [this] { CloseScreen(); });
}

void SpinnerScript::CloseScreen() {
  SpinnerClick("close");
  CollectValueUpdate(0);
  Show(Tokan, false);
  Show(SpinBtn, false);
  Show(Texts, false);
  SetTitle(true);
}

void SpinnerScript::hideBg() {
  CancelInvoke("hideBg");
  Show(Bg, false);
  Busy(false);
  // Last: hiding the container takes this popup down with it, with its pending calls.
  Show(dailyBonusObj, false);
}

void SpinnerScript::ValueUpdateAlpha(float val) {
  if (_blurBG) _blurBG->opacity = val;
}

void SpinnerScript::SetCollectEnabled(bool on) {
  if (collectBtn && collectBtn->button()) collectBtn->button()->interactable = on;
}
