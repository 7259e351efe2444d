#include "app/dashboard.hpp"

#include "app/economy.hpp"
#include "app/game_utility.hpp"
#include "app/preloader.hpp"
#include "app/timer_controller.hpp"
#include "engine/input.hpp"
#include "engine/random.hpp"
#include "platform/ads.hpp"
#include "platform/analytics.hpp"
#include "platform/games.hpp"
#include "platform/services.hpp"
#include "platform/share.hpp"
#include "platform/url_opener.hpp"

namespace {
// Out of 100 draws 0..99: the more-games list greets a returning user on 0..14, an advert on
// 0..49 of a second draw.
constexpr int kMoreGamesAtMost = 14;
constexpr int kInterstitialBelow = 50;
constexpr double kBannerGuardSeconds = 1.0;
}  // namespace

void Dashboard::Awake() { Inst = this; }

void Dashboard::OnDestroy() {
  // Another lobby may have taken Inst in its own Awake by now; clearing it unconditionally would
  // drop that one.
  if (Inst == this) Inst = nullptr;
}

void Dashboard::Start() { Arrive(); }

void Dashboard::Update() {
  // Enter belongs to whatever covers the lobby (a popup, a dialog, the wheel, an advert, the
  // busy indicator of a launch under way) and to a text field being typed in.
  if (engine::Input::GetKeyDown(engine::KeyCode::Return, node())) OnPlayNow();
}

void Dashboard::Arrive() {
  GameUtility* g = GameUtility::Inst;
  if (!g) return;
  auto& services = platform::Current();
  g->_tableInfo = TableInfo{};
  SetDashBoardData();
  if (g->isSplash) {
    services.games->SocialAuthenticate();
    // A match the last run left in progress opens before anything else the lobby offers; the
    // daily wheel stays on its button.
    if (g->ResumeKeptMatch()) {
      g->isSplash = false;
      g->isFirst = false;
      return;
    }
    if (TimerController::Inst && TimerController::Inst->isAbleToCollect()) {
      if (Preloader::Inst) Preloader::Inst->PreloaderOnOff(false);
      if (dailyBonusObj) dailyBonusObj->SetActive(true);
      if (spinnerClick) spinnerClick("open");
    }
  } else {
    if (!g->_moreGames.empty() && engine::Random::Range(0, 100) <= kMoreGamesAtMost && dashboardPrefebUI)
      g->OpenMoreGames(*dashboardPrefebUI);
    if (services.ads->IsRewardAvailable() && g->isGameLoss) {
      if (dashboardPrefebUI) {
        AlertRequest offer{kLossOfferTitle, kLossOfferMessage};
        offer.ok = false;
        offer.freeChips = true;
        offer.close = true;
        g->ShowAlert(*dashboardPrefebUI, offer);
      }
    } else if (engine::Random::Range(0, 100) < kInterstitialBelow) {
      services.ads->ShowInterstitial();
    }
  }
  g->isGameLoss = false;
  g->isFirst = false;
  g->isSplash = false;
  StartCoroutine(BannerGuard());
}

// Other screens may raise a banner at any moment; the lobby shows none for as long as it
// lives. Real time, so a slowed or paused game clock does not let a banner through.
engine::Routine Dashboard::BannerGuard() {
  for (;;) {
    // Destroying comes before waiting, so a banner already up on arrival goes without the
    // one-second delay.
    platform::Current().ads->DestroyBanner();
    co_await engine::WaitForSecondsRealtime(kBannerGuardSeconds);
  }
}

void Dashboard::SetDashBoardData() {
  GameUtility* g = GameUtility::Inst;
  if (!g) return;
  const PlayerDetail& me = *g->_profileInfo.myInfo;
  if (ChipsText && ChipsText->text()) ChipsText->text()->text = GameUtility::FormatNumber(me.chip);
  if (ProfilePic && ProfilePic->image()) ProfilePic->image()->sprite = g->profile_pic;
  if (NameText && NameText->text()) NameText->text()->text = me.username;
  if (PlayNowStakeText && PlayNowStakeText->text() && !g->betOptions.empty())
    PlayNowStakeText->text()->text =
        "Stake " + GameUtility::FormatNumber(g->betOptions[static_cast<size_t>(fetchAutoassignChipToPlay())]);
  if (BonusLineText && BonusLineText->text() && TimerController::Inst)
    BonusLineText->text()->text = TimerController::Inst->isAbleToCollect() ? "Free spin ready" : "Watch a video for chips";
  platform::Current().games->AuthenticateANDReport(me.chip);
}

void Dashboard::OnPlayNow() {
  if (GameUtility* g = GameUtility::Inst) g->PlaySFX(0);
  OpenTable();
}

void Dashboard::OpenTable() {
  GameUtility* g = GameUtility::Inst;
  if (!g || g->betOptions.empty()) return;
  const int64_t stake = g->betOptions[static_cast<size_t>(fetchAutoassignChipToPlay())];
  if (!economy::CanAfford(g->_profileInfo.myInfo->chip, stake)) {
    if (dashboardPrefebUI) g->ShowAlert(*dashboardPrefebUI, AlertRequest{"Alert", "You don't have enough chips"});
    return;
  }
  if (Preloader::Inst) Preloader::Inst->PreloaderOnOff(true);
  g->_tableInfo = TableInfo{stake, false};
  g->LoadGameWithTableInfo();
}

int Dashboard::fetchAutoassignChipToPlay() const {
  GameUtility* g = GameUtility::Inst;
  if (!g) return 0;
  return static_cast<int>(economy::AutoStakeIndex(g->_profileInfo.myInfo->chip, g->betOptions));
}

// The argument creates a screen under the parent it is given. An unset one, or a lobby without its
// popup node, makes the command do nothing.
void Dashboard::OpenScreen(const std::function<engine::Node*(engine::Node&)>& screen) {
  if (screen && dashboardPrefebUI) screen(*dashboardPrefebUI);
}

void Dashboard::OnDashboardButtonClick(const std::string& str) {
  auto& services = platform::Current();
  // Logged before the controller is looked up, so a command is reported even when it cannot be
  // carried out or matches no branch below.
  services.analytics->LogEvent(str);
  GameUtility* g = GameUtility::Inst;
  if (!g) return;
  g->PlaySFX(0);
  if (str == "playOnTable")
    OpenScreen(g->PlayOnTable);
  else if (str == "private")
    OpenScreen(g->BetSelectionPopup);
  else if (str == "hiloGame")
    OpenScreen(g->HiLoGamePrefeb);
  else if (str == "profile")
    OpenScreen(g->ProfilePrefeb);
  else if (str == "settings")
    OpenScreen(g->SettingPrefeb);
  else if (str == "help")
    OpenScreen(g->RulesPrefeb);
  else if (str == "leaderboard")
    services.games->AuthenticateANDShowLeaderboard();
  else if (str == "moregame") {
    // An empty list is not skipped here as it is on arrival: OpenMoreGames then opens the
    // developer's page instead.
    if (dashboardPrefebUI) g->OpenMoreGames(*dashboardPrefebUI);
  } else if (str == "rateUs")
    services.urls->Open(g->getShareRateUrl());
  else if (str == "share")
    services.share->Share(g->ShareContent());
}
