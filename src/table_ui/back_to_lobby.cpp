#include "table_ui/back_to_lobby.hpp"

#include "app/table_services.hpp"
#include "engine/input.hpp"
#include "engine/tween.hpp"
#include "robots/robot_level.hpp"
#include "table_ui/table_constants.hpp"
#include "table_ui/table_prefs.hpp"

using engine::Tween;

void BackToLobby::Awake() { Inst = this; }

void BackToLobby::OnDestroy() {
  if (Inst == this) Inst = nullptr;
}

void BackToLobby::Update() {
  if (engine::Input::GetKeyDown(engine::KeyCode::Escape, node())) OnLobbyBtnClick("back");
}

void BackToLobby::ShowSwitch(const engine::Ref<engine::Node>& image, bool on) const {
  if (image && image->image()) image->image()->sprite = sounds[on ? 0 : 1];
}

void BackToLobby::Slide(float x, float duration, engine::Ease ease, std::function<void()> done) {
  if (!_rect) {
    if (done) done();
    return;
  }
  // A slide takes over from one still running, so an open and a close never pull against each
  // other and a cancelled close cannot hide the backdrop of a menu that has reopened.
  Tween::Cancel(*_rect);
  Tween t = Tween::MoveLocalX(*_rect, x, duration);
  t.Ease(ease);
  if (done) t.OnComplete(std::move(done));
}

void BackToLobby::OpenBackToLobby() {
  if (TableServices* g = TableServices::Inst) {
    ShowSwitch(soundOnOff, g->soundOn());
    ShowSwitch(viabrateOnOff, g->vibrateOn());
  }
  ShowSwitch(oneClickOnOff, table::OneClickPlay());
  if (paceText && paceText->text()) paceText->text()->text = table::PaceCaption(table::StoredPace());
  if (robotsText && robotsText->text()) robotsText->text()->text = robots::LevelCaption(robots::StoredLevel());
  if (_blurBG) _blurBG->SetActive(true);
  // Open, the menu covers the table: the keys are its own.
  node().takesAllInput = true;
  Slide(kOpenX, 0.4f, engine::Ease::OutBack, nullptr);
}

void BackToLobby::onCloseScreen() {
  engine::Ref<BackToLobby> self(this);
  Slide(kClosedX, 0.3f, engine::Ease::InBack, [self] {
    if (self) self->CloseScreen();
  });
}

void BackToLobby::CloseScreen() {
  if (_blurBG) _blurBG->SetActive(false);
  node().takesAllInput = false;
}

void BackToLobby::OnLobbyBtnClick(const std::string& str) {
  TableServices* g = TableServices::Inst;
  // The click goes first, so it follows the sound setting from before this press.
  if (g) g->PlaySFX(0);
  if (str == "sound") {
    if (!g) return;
    g->SetSound(!g->soundOn());
    ShowSwitch(soundOnOff, g->soundOn());
  } else if (str == "vibrate") {
    if (!g) return;
    g->SetVibrate(!g->vibrateOn());
    ShowSwitch(viabrateOnOff, g->vibrateOn());
  } else if (str == "pace") {
    // Read by the match at its next pause, so the change shows at once.
    const auto next = table::StoredPace() == table::PaceKind::Normal ? table::PaceKind::Relaxed : table::PaceKind::Normal;
    table::StorePace(next);
    if (paceText && paceText->text()) paceText->text()->text = table::PaceCaption(next);
  } else if (str == "robots") {
    // This match keeps its players; the next one is seated at the new level.
    const robots::Level next = robots::Other(robots::StoredLevel());
    robots::StoreLevel(next);
    if (robotsText && robotsText->text()) robotsText->text()->text = robots::LevelCaption(next);
  } else if (str == "oneclick") {
    table::StoreOneClickPlay(!table::OneClickPlay());
    ShowSwitch(oneClickOnOff, table::OneClickPlay());
  } else if (str == "lobby") {
    onCloseScreen();
    Invoke("OpenAlert", 0.3f, [this] { OpenAlert(); });
  } else if (str == "back") {
    onCloseScreen();
  }
}

void BackToLobby::OpenAlert() {
  // Repeated presses of "lobby" each scheduled one; a single confirmation is enough.
  CancelInvoke("OpenAlert");
  if (!dialogLayer || !TableServices::Inst) return;
  AlertRequest request;
  request.title = table::kExitTitle;
  request.message = table::kExitMessage;
  request.ok = false;
  request.cancel = true;
  request.yes = true;
  TableServices::Inst->ShowAlert(*dialogLayer, request);
}
