/*
 * Runs the profile screen: it shows the player's data and carries out the edit, history,
 * account-link and picture commands. Button commands arrive as strings in OnEditButtonClick and
 * OnProfileSelectUIClick. A picture from the camera, the gallery, the game's own chooser or a
 * dropped file ends in TakePictureFile, which loads it and hands it to TextureSetProfile to be
 * shown, stored and saved. Callbacks that may answer late hold a Ref to the screen and check it
 * before use. Changes to the name or picture go into GameUtility's profile, are saved, and then
 * refresh the lobby.
 */
#include "screens/profile_script.hpp"

#include <memory>
#include <utility>

#include "app/dashboard.hpp"
#include "app/game_utility.hpp"
#include "app/level_manager.hpp"
#include "engine/files.hpp"
#include "engine/log.hpp"
#include "engine/random.hpp"
#include "platform/ads.hpp"
#include "platform/games.hpp"
#include "platform/services.hpp"
#include "screens/history_view.hpp"
#include "screens/picture_file.hpp"

namespace {
// Out of the draws 0..9, these show an interstitial as the screen goes.
constexpr int kInterstitialAtMost = 5;

void SetText(const engine::Ref<engine::Node>& n, const std::string& text) {
  if (n && n->text()) n->text()->text = text;
}

void RefreshLobby() {
  if (Dashboard::Inst) Dashboard::Inst->SetDashBoardData();
}

void Save() {
  if (GameUtility::Inst) GameUtility::Inst->SaveProfile();
}
}  // namespace

int32_t ProfileScript::SuccessPercent(int32_t won, int32_t played) {
  // Also avoids dividing by zero for a player without games.
  if (played <= 0) return 0;
  // In 64 bits: a count near the bound times 100 would not fit in 32.
  return static_cast<int32_t>(int64_t{won} * 100 / played);
}

void ProfileScript::Awake() {
  Inst = this;
  // The popup's commands are routed to this screen's own handler.
  commandHandler = [this](const std::string& c) { OnEditButtonClick(c); };
  if (NameInput) NameInput->SetActive(false);
  // The picture popup is hidden by scaling it to nothing and shown by scaling it back to one; its
  // active state is not touched.
  if (ProfileSelectPopup) ProfileSelectPopup->localScale = {0, 0, 0};
  engine::Ref<ProfileScript> self(this);
  // The result tells the platform whether the file was taken: false when the screen is gone or
  // closing, or when the picture could not be loaded.
  dropListener_ = platform::AddDropListener([self](const std::string& path) {
    return self && !self->IsClosing() && self->TakePictureFile(path);
  });
}

void ProfileScript::OnDestroy() {
  // Pairs with the registration in Awake.
  platform::RemoveDropListener(dropListener_);
  if (Inst == this) Inst = nullptr;
}

void ProfileScript::Start() {
  PopupPanel::Start();
  SetProfiledata();
}

void ProfileScript::Update() {
  PopupPanel::Update();
  // The pickers answer from here, on the main thread, while the screen that asked is up.
  platform::Picker().Poll();
}

void ProfileScript::SetProfiledata() {
  GameUtility* g = GameUtility::Inst;
  if (!g) return;
  const PlayerDetail& me = *g->_profileInfo.myInfo;
  const UserStatistics& stats = g->_profileInfo.userStatistic;
  SetText(NameText, me.username);
  SetText(ChipsText, GameUtility::FormatNumber(me.chip));
  if (ProfilePic && ProfilePic->image()) ProfilePic->image()->sprite = g->profile_pic;
  // The level manager's current level is preferred; without a manager the level comes from the
  // stored statistics and the progress bar is empty.
  const LevelManager* levels = LevelManager::Inst;
  const int32_t level = levels ? levels->CurrentLevelData.Level : stats.currentLevel.Level;
  SetText(levelText, std::to_string(level));
  // The fill runs from 0 to 1, so a level progress of 45 becomes 0.45.
  if (ProgressBar && ProgressBar->image())
    ProgressBar->image()->fillAmount = levels ? static_cast<float>(levels->GetLevelPer()) / 100.0f : 0.0f;
  SetText(HighestChipsLevel, "Highest chips level : " + GameUtility::FormatNumber(stats.highestChipsLevel));
  SetText(HighestHandWon, "Highest hand won : " + GameUtility::FormatNumber(stats.highestHandWon));
  SetText(GamePlayText, "Total game play :  " + GameUtility::FormatNumber(stats.totalGamePlay));
  SetText(GameWonText, "Game Won : " + GameUtility::FormatNumber(stats.totalGameWon));
  SetText(SuccessRate,
          "Success Rate : " + std::to_string(SuccessPercent(stats.totalGameWon, stats.totalGamePlay)) + "%");
  SetText(HintsUsedText, "Hints used : " + GameUtility::FormatNumber(stats.hintsUsed));
}

void ProfileScript::OnEditButtonClick(const std::string& str) {
  GameUtility* g = GameUtility::Inst;
  if (g) g->PlaySFX(0);
  if (str == "nameEdit") {
    if (!NameInput || !NameInput->inputField()) return;
    auto& field = *NameInput->inputField();
    // One button does both jobs, and whether the field is showing decides which: a visible field
    // is being confirmed, a hidden one is being opened.
    if (NameInput->activeSelf()) {
      NameInput->SetActive(false);
      SetText(NameText, field.text);
      SetText(EditBtnText, "Edit");
    } else {
      NameInput->SetActive(true);
      // Editing starts from the name on display. This must precede the save below, which runs on
      // both presses and stores whatever the field holds.
      field.text = NameText && NameText->text() ? NameText->text()->text : "";
      SetText(EditBtnText, "Okay");
    }
    if (g) {
      g->_profileInfo.myInfo->username = field.text;
      Save();
    }
    RefreshLobby();
  } else if (str == "picEdit") {
    if (ProfileSelectPopup) {
      ProfileSelectPopup->localScale = {1, 1, 1};
      // Last among its siblings, so that it draws over the rest of the screen.
      ProfileSelectPopup->SetAsLastSibling();
    }
  } else if (str == "history") {
    ShowHistory(true);
  } else if (str == "profile") {
    ShowHistory(false);
  } else if (str == "link") {
    // The code may arrive after the screen has closed, and the Ref then tests false, so nothing is
    // shown.
    engine::Ref<ProfileScript> self(this);
    platform::Current().gamesPlatform->MakeLinkCode([self](bool ok, const std::string& code) {
      if (self) self->Tell(kLinkTitle, ok ? std::string(kLinkMessage) + "\n" + code : std::string(kLinkFailed));
    });
  } else if (str == "join" || str == "joinCancel") {
    // The link buttons and the code entry swap places: "join" shows the entry with an empty field,
    // "joinCancel" brings the buttons back.
    if (LinkButtons) LinkButtons->SetActive(str != "join");
    if (CodeEntry) CodeEntry->SetActive(str == "join");
    if (str == "join" && CodeInput && CodeInput->inputField()) CodeInput->inputField()->text.clear();
  } else if (str == "joinOk") {
    const std::string code = CodeInput && CodeInput->inputField() ? CodeInput->inputField()->text : "";
    // Puts the link buttons back by way of the cancel branch while the request is under way. The
    // code was copied beforehand, so it does not depend on the entry.
    OnEditButtonClick("joinCancel");
    engine::Ref<ProfileScript> self(this);
    platform::Current().gamesPlatform->JoinWithCode(code, [self](bool ok, bool badCode) {
      // The profile then follows the account's cloud copy by the cloud rule.
      if (ok) platform::Current().games->SyncCloud();
      // The cloud sync above runs on success even if this screen has gone; only the message needs
      // the screen. badCode matters only when ok is false, and separates a wrong code from other
      // failures.
      if (self) self->Tell(kJoinTitle, ok ? kJoined : badCode ? kBadCode : kJoinFailed);
    });
  } else if (str == "close") {
    onCloseScreen();
  }
}

void ProfileScript::Tell(const std::string& title, const std::string& message) {
  GameUtility* g = GameUtility::Inst;
  // The alert is placed on the dashboard's node, so without a dashboard the message is dropped.
  if (g && Dashboard::Inst && Dashboard::Inst->dashboardPrefebUI)
    g->ShowAlert(*Dashboard::Inst->dashboardPrefebUI, AlertRequest{title, message});
}

// Switches between the two pages by showing one set of nodes and hiding the other. The history is
// read again on every opening, so matches recorded since the last one appear.
void ProfileScript::ShowHistory(bool shown) {
  for (auto& n : overviewNodes)
    if (n) n->SetActive(!shown);
  if (HistoryPage) {
    HistoryPage->SetActive(shown);
    auto* view = HistoryPage->GetComponent<HistoryView>();
    if (shown && view && GameUtility::Inst) view->Show(GameUtility::Inst->history.records());
  }
  SetText(Title, shown ? "History" : "Profile");
  SetText(TitleShadow, shown ? "History" : "Profile");
}

void ProfileScript::OnProfileSelectUIClick(const std::string& str) {
  if (GameUtility* g = GameUtility::Inst) g->PlaySFX(0);
  engine::Ref<ProfileScript> self(this);
  if (str == "camera") {
    // The flag passed to Answered says whether the gallery was asked. Only then may the game's own
    // chooser step in, since it offers files and cannot stand in for a camera.
    platform::Picker().TakePicture(picture::kProfileSide, [self](const platform::PickAnswer& a) {
      if (self) self->Answered(a, false);
    });
  } else if (str == "gallery") {
    platform::Picker().GetImageFromGallery({kGalleryTitle, kGalleryMime, picture::kProfileSide},
                                           [self](const platform::PickAnswer& a) {
                                             if (self) self->Answered(a, true);
                                           });
  }
  // Runs for every command, so one that is neither camera nor gallery just closes the popup.
  if (ProfileSelectPopup) ProfileSelectPopup->localScale = {0, 0, 0};
}

// Handles the platform picker's answer. A picked file is used at once; a gallery that is
// unavailable falls back to ownChooser if one is set. A cancel, or a camera that is unavailable,
// changes nothing.
void ProfileScript::Answered(const platform::PickAnswer& answer, bool gallery) {
  using Kind = platform::PickAnswer::Kind;
  if (answer.kind == Kind::Picked) {
    TakePictureFile(answer.path);
  } else if (answer.kind == Kind::Unavailable && gallery && ownChooser) {
    engine::Ref<ProfileScript> self(this);
    ownChooser({kGalleryTitle, kGalleryMime, picture::kProfileSide}, [self](const platform::PickAnswer& a) {
      // Goes straight to TakePictureFile and not back through Answered, so an unavailable answer
      // here cannot open the chooser again.
      if (self && a.kind == platform::PickAnswer::Kind::Picked) self->TakePictureFile(a.path);
    });
  }
}

bool ProfileScript::TakePictureFile(const std::string& path) {
  // Load reduces the picture to kProfileSide on its longer side, so what follows works on a small
  // image.
  auto img = picture::Load(path, picture::kProfileSide);
  if (!img) return false;
  TextureSetProfile(*img);
  return true;
}

// Makes the picked image the profile picture. The sprite on screen and the PNG on disk both come
// from the rounded copy. Without a GameUtility the picture changes on this screen but is not
// stored.
void ProfileScript::TextureSetProfile(const engine::Image& picked) {
  GameUtility* g = GameUtility::Inst;
  // Stored round, so the lobby, the table and the next run all show it as the profile shows it.
  const engine::Image texture = picture::RoundPortrait(picked);
  auto sprite = engine::Sprite::Create("profilepic", std::make_shared<engine::Image>(texture), {0.5f, 0.5f});
  if (ProfilePic && ProfilePic->image()) ProfilePic->image()->sprite = sprite;
  if (!g) return;
  g->profile_pic = sprite;
  const auto png = engine::EncodePNG(texture);
  if (!engine::Files::WriteAtomic(g->tempProfilePath, std::string(png.begin(), png.end())))
    engine::Log::Error("the new picture could not be written to " + g->tempProfilePath);
  // Set before Save, so that the saved profile names the file; the lobby is refreshed last, when
  // the new sprite is already in place.
  g->_profileInfo.myInfo->profileUrl = g->tempProfilePath;
  Save();
  RefreshLobby();
}

void ProfileScript::CloseScreen() {
  // Draws 0 to 5 pass, six of the ten, so an interstitial is asked for on about 60 % of closings,
  // before the popup starts to close.
  if (engine::Random::Range(0, 10) <= kInterstitialAtMost) platform::Current().ads->ShowInterstitial();
  PopupPanel::CloseScreen();
}
