#pragma once
// The bonus wheel's popup: opening and docking, title, spin controls, the prize counter, the
// coin flight, collection and closing. Commands arrive as strings from its controls and from
// the lobby ("open", "close"; "spin", "collect").
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/behaviour.hpp"
#include "engine/node.hpp"
#include "engine/routine.hpp"
#include "engine/types.hpp"

class OptionsAnimator;

class SpinnerScript : public engine::Behaviour {
 public:
  static inline SpinnerScript* Inst = nullptr;

  engine::Ref<engine::Node> Spinner;
  engine::Ref<engine::Node> Bg;
  engine::Ref<engine::Node> SpinTag;
  engine::Ref<engine::Node> freeSpinBtn;
  engine::Ref<engine::Node> SpinBtn;
  engine::Ref<engine::Node> Tokan;
  engine::Ref<engine::Node> _title;
  engine::Ref<engine::Node> totalAmount;
  engine::Ref<OptionsAnimator> _options;
  engine::Ref<engine::Node> _wheelObj;
  engine::Ref<engine::Node> _optionsObj;
  engine::Ref<engine::Node> _rouleteRef;
  engine::Ref<engine::Node> btnTotal;
  engine::Ref<engine::Node> spinDailyText;
  engine::Ref<engine::Node> Texts;
  std::string lastState;
  engine::Ref<engine::Node> _blurBG;
  bool isFree = false;
  std::vector<engine::Ref<engine::Node>> _curvespinRef;
  std::vector<engine::Vec3> _spinpath;

  // The lobby's container of the wheel, hidden once the popup has closed; the lobby's refresh
  // after collect; where the coins fly to (the lobby's balance, when there is one). Wired by
  // the layout: the lobby sits above this folder.
  engine::Ref<engine::Node> dailyBonusObj;
  std::function<void()> refreshLobby;
  std::function<engine::Node*()> coinTarget;
  // The options panel's collect control: usable once the prize has been credited.
  engine::Ref<engine::Node> collectBtn;
  // The popup's close control, taken away while a free spin's prize waits to be collected.
  engine::Ref<engine::Node> closeBtn;
  // The texts of the banner on `Tokan` (its caption and the caption's shadow).
  std::vector<engine::Ref<engine::Node>> bannerTexts;

  void Awake() override;
  void OnDestroy() override;

  void SpinnerClick(const std::string& type);
  void OnOptionsBtnClick(const std::string& str);
  void SetTitle(bool isHide);
  void OnSpinDisplayComplete();
  void CompleteSpin();
  void SpinDown();
  void GeneratePath();
  void GenerateiTweePaths();
  void CoinAnimations(float first, float last, std::vector<engine::Vec3> path);
  void CollectValueUpdate(float val);
  void FinishRotate(engine::Node& element);
  void FinishAnim(engine::Node& element);
  void CollectAndLoad();
  void onCloseScreen();
  void RemoveScreen();
  void hideBg();
  void CloseScreen();
  void ValueUpdateAlpha(float val);
  // The popup's close control: the wheel goes away without a spin. Not once a free spin has
  // begun: that one ends with collect.
  void OnCloseClick();

  // What the popup says this opening pays, on its banner and in its explanatory text: the
  // free spin, up to the best segment; a video, the flat reward the advertising service has
  // configured for it (the wheel does not turn for a video).
  std::string BannerText() const;
  std::string OfferText() const;

  // Coins launched by the current prize's flight.
  int coinsLaunched = 0;
  // The prize of this opening's spin has reached the balance.
  bool prizeCredited() const { return credited_; }

 private:
  // Puts every moving part back where a fresh popup has it, for an opening after a collect.
  void ResetForOpening();
  void SetCollectEnabled(bool on);
  bool spun_ = false;
  bool credited_ = false;
  bool collecting_ = false;
  bool restRecorded_ = false;
  engine::Vec3 wheelRest_, optionsRest_, totalRest_, freeSpinRest_, spinRest_;

  static engine::Routine CoinCollectAnimation(SpinnerScript* self, engine::Ref<engine::Node> parent,
                                              std::vector<engine::Vec3> path);
};
