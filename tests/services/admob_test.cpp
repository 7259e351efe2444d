/*
 * Exercises the advert layer from two sides. The AdmobTest cases use a recording network whose
 * load, reward and close callbacks the test fires by hand, then compare the requests made, the
 * chip balance, the toasts and the log. The HouseAdsTest cases run the desktop adverts inside the
 * booted game, tapping nodes and pressing keys while FastForward moves the clock. Order matters in
 * both: the game is brought to the lobby before adverts are used, and since a reward is credited
 * shortly after the video closes, time has to advance between the close and the check of the
 * balance.
 */
#include <gtest/gtest.h>

#include "app/dashboard.hpp"
#include "automation/driver.hpp"
#include "bonus_wheel/spinner_script.hpp"
#include "engine/engine.hpp"
#include "engine/input.hpp"
#include "engine/log.hpp"
#include "engine/scenes.hpp"
#include "platform/desktop/house_ads.hpp"
#include "screens/alert_ui.hpp"
#include "services/platform_fixture.hpp"

namespace {

using engine::KeyCode;
using platform::AdPosition;

using testsupport::Key;
// Every key the game reads somewhere: Enter, Space, digits, letters, arrows.
constexpr KeyCode kEveryKey[] = {KeyCode::Return, KeyCode::Space, KeyCode::Alpha1, KeyCode::Alpha6,
                                 KeyCode::H,      KeyCode::P,     KeyCode::Left,   KeyCode::Right};

class AdmobTest : public testsupport::PlatformTest {
 protected:
  // Start-up has already requested an interstitial and a video by the time this returns, so tests
  // compare against counts taken afterwards instead of assuming zero.
  void Lobby() {
    UseManagers();
    Boot();
    RunUntilLobby();
  }
  // The one video unit is reused for repeated loads, so tests count its loads. An interstitial
  // gets a new unit per request, so those are counted through units.size().
  platform::RecordingAdNetwork::Unit& Video() { return adNetwork->video; }
  // The network's video plays: started, maybe rewarded, closed.
  void PlayVideo(std::optional<double> reward) {
    Video().events.opening();
    Video().events.started();
    // Without a value only the rewarded event is skipped, which is how a video closed before its
    // end looks to the game. The raw double goes through unchanged, so fractions, NaN and infinity
    // can be fed in.
    if (reward) Video().events.rewarded("chips", *reward);
    Video().events.closed();
  }
};

TEST_F(AdmobTest, StartUpPreloadsAnInterstitialAndAVideoWithTheIdsInEffect) {
  Lobby();
  EXPECT_EQ(adNetwork->appId, Ads().AN_appid);
  // Last gives null when no unit of that kind has been made, so the pointer is asserted before it
  // is used.
  auto* inter = adNetwork->Last("interstitial");
  ASSERT_NE(inter, nullptr);
  EXPECT_EQ(inter->unitId, Ads().AN_interstialid);
  ASSERT_EQ(inter->loads.size(), 1u);
  EXPECT_TRUE(inter->loads[0].keywords.empty()) << "a plain request outside test mode";
  EXPECT_EQ(Video().unitId, Ads().AN_rewadid);
  EXPECT_EQ(Video().loads.size(), 1u);
}

TEST_F(AdmobTest, TestModeTakesThePublishedTestIdsAndDecoratesTheRequest) {
  Lobby();
  // Lobby has already started the adverts outside test mode, so Start runs again for the flag to
  // reach the app, banner and video ids.
  Ads().isTesting = true;
  Ads().Start();
  EXPECT_EQ(adNetwork->appId, AdmobManagar::kTestAppId);
  EXPECT_EQ(Ads().bannerUnitId, AdmobManagar::kTestBannerId);
  EXPECT_EQ(Video().unitId, AdmobManagar::kTestRewardId);
  platform::AdRequest r = Ads().CreateAdRequest();
  EXPECT_EQ(r.testDevices, (std::vector<std::string>{Ads().testEmulatorId, Ads().testDeviceId}));
  EXPECT_EQ(r.keywords, (std::vector<std::string>{"game"}));
  EXPECT_EQ(r.gender, "male");
  EXPECT_EQ(r.birthday, "1985-01-01");
  // Compared as an optional because an explicit false differs from leaving the setting out.
  EXPECT_EQ(r.childDirected, std::optional<bool>(false));
  EXPECT_EQ(r.extras.at("color_bg"), "9B30FF");
}

TEST_F(AdmobTest, AnInterstitialNotYetLoadedIsOnlyRequestedAndOneClosedOrFailedIsRequestedAgain) {
  Lobby();
  // Index made - 1 is the interstitial requested at start-up; its replacement lands at index made.
  const size_t made = adNetwork->units.size();
  Ads().ShowInterstial();
  EXPECT_TRUE(adNetwork->interstitialsShown.empty());
  EXPECT_EQ(adNetwork->units.size(), made + 1) << "a new one is requested";
  EXPECT_TRUE(adNetwork->units[made - 1].destroyed) << "the old one goes";

  auto* inter = adNetwork->Last("interstitial");
  // The recording network does not finish a load by itself, so the test sets the flag and then
  // fires the event, as a completed load would.
  inter->loaded = true;
  inter->events.loaded();
  Ads().ShowInterstial();
  EXPECT_EQ(adNetwork->interstitialsShown.size(), 1u);
  // Looked up anew each time because a close or a failure adds another unit, leaving the earlier
  // pointer on a replaced one. The count runs made + 1 after the first show, made + 2 after the
  // close, made + 3 after the failure.
  adNetwork->Last("interstitial")->events.closed();
  EXPECT_EQ(adNetwork->units.size(), made + 2) << "closed: requested again";
  adNetwork->Last("interstitial")->events.failed("no fill");
  EXPECT_EQ(adNetwork->units.size(), made + 3) << "failed: requested again";
  EXPECT_TRUE(engine::Log::Contains("HandleInterstitialFailedToLoad event received with message: no fill"));

  // Offline nothing is shown and a failure is not retried.
  engine::Application::SetInternetReachability(engine::NetworkReachability::NotReachable);
  adNetwork->Last("interstitial")->events.failed("offline");
  Ads().ShowInterstial();
  // Still made + 3, so neither the failure nor the show call made a unit while offline.
  EXPECT_EQ(adNetwork->units.size(), made + 3);
}

TEST_F(AdmobTest, TheBannerComesAndGoesAndDestroyingNoneDoesNothing) {
  Lobby();
  Ads().DestroyBanner();
  EXPECT_EQ(adNetwork->Last("banner"), nullptr);
  Ads().ShowBanner(AdPosition::TopRight);
  auto* banner = adNetwork->Last("banner");
  ASSERT_NE(banner, nullptr);
  EXPECT_EQ(banner->position, AdPosition::TopRight);
  EXPECT_EQ(banner->loads.size(), 1u);
  banner->events.loaded();
  banner->events.failed("m");
  banner->events.opening();
  banner->events.closed();
  banner->events.leftApplication();
  for (const char* line : {"HandleAdLoaded event received", "HandleFailedToReceiveAd event received with message: m",
                           "HandleAdOpened event received", "HandleAdClosed event received",
                           "HandleAdLeftApplication event received"})
    EXPECT_TRUE(engine::Log::Contains(line)) << line;
  // The network keeps its record of a destroyed unit, which is why the flag can still be read
  // through Last.
  Ads().DestroyBanner();
  EXPECT_TRUE(adNetwork->Last("banner")->destroyed);
}

TEST_F(AdmobTest, AFinishedVideoCreditsTheTruncatedAmountSavesAndSaysTheAmountAsReported) {
  Lobby();
  struct Row {
    double amount;
    int64_t credited;
    const char* toast;
  };
  // The credit drops the fraction while the toast keeps it: 99.9 adds 99 chips but says 99.9. At
  // 0.5 nothing is added, yet the toast still appears. 1e15 is credited exactly and checks the
  // switch to exponent form in the text.
  const Row rows[] = {
      {99.9, 99, "Add 99.9 into your account."},
      {100, 100, "Add 100 into your account."},
      {500, 500, "Add 500 into your account."},
      {0.5, 0, "Add 0.5 into your account."},
      {1e15, 1'000'000'000'000'000, "Add 1E+15 into your account."},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.amount);
    toasts->shown.clear();
    // What the game is told ahead of the video is what the video then credits.
    adNetwork->videoReward = r.amount;
    // For 0.5 the truncated amount is 0, and the expected answer is then no offer at all, not an
    // offer of 0 chips.
    EXPECT_EQ(platform::Current().ads->RewardOnOffer(),
              r.credited > 0 ? std::optional<int64_t>(r.credited) : std::nullopt);
    // Read again for each row because the credits pile up from one row to the next.
    const int64_t before = Chips();
    const size_t loads = Video().loads.size();
    PlayVideo(r.amount);
    EXPECT_EQ(Video().loads.size(), loads + 1) << "a closed video is requested again at once";
    EXPECT_EQ(Chips(), before) << "credited 0.1 s after closing";
    engine::Engine::FastForward(0.1);
    EXPECT_EQ(Chips(), before + r.credited);
    EXPECT_EQ(StoredChips(), before + r.credited) << "saved at once";
    ASSERT_EQ(toasts->shown.size(), 1u);
    EXPECT_EQ(toasts->shown[0], r.toast);
  }
}

TEST_F(AdmobTest, AVideoClosedEarlyOrWithAnUnusableAmountGrantsNothing) {
  Lobby();
  const int64_t before = Chips();
  PlayVideo(std::nullopt);
  engine::Engine::FastForward(1);
  EXPECT_EQ(Chips(), before);
  EXPECT_TRUE(toasts->shown.empty());
  // A reward from an earlier video does not carry over to one closed early.
  PlayVideo(50);
  // Lets the 50 chips arrive before the next video starts, so the check below is about a leftover
  // reward and not a credit still pending.
  engine::Engine::FastForward(1);
  PlayVideo(std::nullopt);
  engine::Engine::FastForward(1);
  EXPECT_EQ(Chips(), before + 50);
  // This test has not set videoReward yet, so the network has no amount to announce even though
  // videos have paid out.
  EXPECT_EQ(platform::Current().ads->RewardOnOffer(), std::nullopt) << "a network that does not say ahead";
  // A negative amount would take chips away, and converting NaN or infinity to an integer is
  // undefined in C++, so these must be refused before any truncation.
  for (double bad : {-500.0, std::nan(""), std::numeric_limits<double>::infinity()}) {
    adNetwork->videoReward = bad;
    EXPECT_EQ(platform::Current().ads->RewardOnOffer(), std::nullopt) << bad;
    PlayVideo(bad);
    engine::Engine::FastForward(1);
    EXPECT_EQ(Chips(), before + 50) << bad;
  }
}

TEST(AdmobText, TheDefaultFormOfADouble) {
  struct Row {
    double v;
    const char* text;
  };
  // Plain digits are kept for 123456789012345, which has 15 of them, while 1e15 has 16 and turns
  // into 1E+15. On the small side 0.0001 stays plain and 1e-6 becomes 1E-06, with a signed
  // exponent of at least two digits. Whole numbers carry no decimal point.
  const Row rows[] = {{100, "100"}, {99.9, "99.9"}, {0.1, "0.1"}, {123456789012345, "123456789012345"},
                      {1e15, "1E+15"}, {1.5e20, "1.5E+20"}, {0.0001, "0.0001"}, {1e-6, "1E-06"},
                      {-2.5, "-2.5"}, {0, "0"}};
  for (const Row& r : rows) EXPECT_EQ(AdmobManagar::DefaultFloatText(r.v), r.text) << r.v;
}

using testsupport::HouseAdsTest;

TEST_F(HouseAdsTest, TheOfferAfterAnAbandonedMatchPlaysAVideoThatCreditsTheConfiguredChips) {
  Boot();
  RunUntilLobby();
  engine::Engine::FastForward(2);  // the video has loaded by now
  ASSERT_TRUE(Ads().isRewardAvailable());
  ASSERT_TRUE(Tapped("Dashboard/PlayNow"));
  engine::Engine::FastForward(3.5);
  ASSERT_EQ(engine::Scenes::activeScene(), "Playing");
  ASSERT_TRUE(Tapped("Playing/Header/Exit"));
  engine::Engine::FastForward(0.6);
  ASSERT_TRUE(Tapped("Playing/ScreenRoot/Alert/Panel/Yes"));
  engine::Engine::FastForward(1.0);
  ASSERT_EQ(engine::Scenes::activeScene(), "Dashboard");
  const int64_t before = Chips();
  ASSERT_TRUE(Tapped("Dashboard/ScreenRoot/Alert/Panel/FreeChips"));
  engine::Engine::FastForward(0.1);
  ASSERT_NE(Find("Adverts/RewardedVideo"), nullptr);
  EXPECT_TRUE(engine::Log::Contains("HandleRewardBasedVideoStarted event received"));
  // Brings the video to 5.1 s, by which time its Reward node shows. Closing it sooner, as the
  // wheel test does at 2 s, pays nothing.
  engine::Engine::FastForward(5.0);
  EXPECT_TRUE(Find("Adverts/RewardedVideo/Reward")->activeSelf());
  ASSERT_TRUE(Closed("Adverts/RewardedVideo"));
  // Covers the 0.1 s between closing a video and the credit.
  engine::Engine::FastForward(0.2);
  EXPECT_EQ(Chips(), before + 750);
  EXPECT_EQ(StoredChips(), before + 750);
  EXPECT_EQ(Find("Adverts/RewardedVideo"), nullptr);
  EXPECT_EQ(toasts->shown.back(), "Add 750 into your account.");
  ASSERT_TRUE(Dashboard::Inst && Dashboard::Inst->ChipsText);
  EXPECT_EQ(Dashboard::Inst->ChipsText->text()->text, GameUtility::FormatNumber(before + 750)) << "the lobby refreshed";
}

TEST_F(HouseAdsTest, TheWheelsVideoSpinPlaysAVideoAndClosingItEarlyGrantsNothing) {
  Boot();
  RunUntilLobby();
  engine::Engine::FastForward(2);
  Dashboard::Inst->dailyBonusObj->SetActive(true);
  ASSERT_TRUE(SpinnerScript::Inst);
  SpinnerScript::Inst->SpinnerClick("open");
  engine::Engine::FastForward(1);
  // The popup says what the configured video pays.
  EXPECT_EQ(Find("Dashboard/DailyBonus/BonusWheel/Spinner/spinDailyText")->text()->text,
            "Watch a short video for 750 free chips");
  EXPECT_EQ(Find("Dashboard/DailyBonus/BonusWheel/Spinner/Tokan/Caption")->text()->text, "750 FREE CHIPS");
  const int64_t before = Chips();
  ASSERT_TRUE(Tapped("Dashboard/DailyBonus/BonusWheel/Spinner/_wheelObj/SpinBtn/spin"));
  engine::Engine::FastForward(2);
  ASSERT_TRUE(Closed("Adverts/RewardedVideo"));
  // Well past the 0.1 s credit delay, so a wrongly granted reward would show up in the balance.
  engine::Engine::FastForward(1);
  EXPECT_EQ(Chips(), before) << "closed before its end";
  engine::Engine::FastForward(2);  // loaded again
  ASSERT_TRUE(Tapped("Dashboard/DailyBonus/BonusWheel/Spinner/_wheelObj/SpinBtn/spin"));
  // The same tap as before but 5.5 s of viewing instead of 2 s, which is enough to earn the
  // reward.
  engine::Engine::FastForward(5.5);
  ASSERT_TRUE(Closed("Adverts/RewardedVideo"));
  engine::Engine::FastForward(0.2);
  EXPECT_EQ(Chips(), before + 750);
  EXPECT_EQ(StoredChips(), before + 750);
}

TEST_F(HouseAdsTest, AnInterstitialClosesOnlyAfterThreeSecondsAndAdvertsSwitchedOffFailWithAMessage) {
  Boot();
  RunUntilLobby();
  engine::Engine::FastForward(2);
  Ads().ShowInterstial();
  ASSERT_NE(Find("Adverts/Interstitial"), nullptr);
  EXPECT_FALSE(Find("Adverts/Interstitial/Card/Close")->activeSelf());
  // The two steps bracket the limit: the button is still hidden at 2.9 s and can be pressed at 3.1
  // s.
  engine::Engine::FastForward(2.9);
  EXPECT_FALSE(Find("Adverts/Interstitial/Card/Close")->activeSelf());
  engine::Engine::FastForward(0.2);
  ASSERT_TRUE(Closed("Adverts/Interstitial/Card"));
  engine::Engine::FastForward(0.1);
  EXPECT_EQ(Find("Adverts/Interstitial"), nullptr);
  EXPECT_TRUE(engine::Log::Contains("HandleInterstitialClosed event received"));

  platform::desktop::HouseAdsOptions off;
  off.on = false;
  // Copies the services in use and swaps only the advert network. It is installed before Relaunch
  // so that the restarted game makes its requests to the switched-off network.
  platform::Services s = platform::Current();
  s.adNetwork = std::make_shared<platform::desktop::HouseAds>(off);
  platform::Install(s);
  Relaunch();
  RunUntilLobby();
  // Longer than the 2 s in which videos load in the other tests, so an unavailable reward here is
  // not just a slow load.
  engine::Engine::FastForward(3);
  EXPECT_FALSE(Ads().isRewardAvailable());
  EXPECT_TRUE(engine::Log::Contains(std::string("HandleRewardBasedVideoFailedToLoad event received with message: ") +
                                    platform::desktop::HouseAds::kOffMessage));
}

// A full-screen advert is a cover: whatever it hides reads no key while it is up. The back key
// is its close button, so it does nothing until that shows; Enter does nothing on an advert.
TEST_F(HouseAdsTest, AnInterstitialOverTheResultTakesEveryKeyAndTheBackKeyClosesItOnceItsButtonShows) {
  Boot();
  RunUntilLobby();
  engine::Engine::FastForward(2);  // the interstitial has loaded
  ASSERT_TRUE(PlayToResult());
  const std::string advert = "Adverts/Interstitial";
  ASSERT_NE(Find(advert), nullptr) << "the result shows an interstitial over its popup";
  // Taken while the advert is up. A key leaking through to the popup could start another match,
  // which would raise this count and take chips for the boot.
  const int played = G()._profileInfo.userStatistic.totalGamePlay;
  const int64_t chips = Chips();
  // Escape is not in this list because it has its own rule on adverts and is pressed separately
  // below.
  for (KeyCode k : kEveryKey) Key(k);
  EXPECT_TRUE(ResultWaits()) << "the popup beneath took no key";
  engine::Engine::FastForward(2.0);
  EXPECT_EQ(engine::Scenes::activeScene(), "Playing");
  EXPECT_EQ(G()._profileInfo.userStatistic.totalGamePlay, played) << "no next match started under the advert";
  EXPECT_EQ(Chips(), chips) << "nor its boot taken";
  ASSERT_FALSE(Find(advert + "/Card/Close")->activeSelf());
  Key(KeyCode::Escape);
  engine::Engine::FastForward(0.1);
  ASSERT_NE(Find(advert), nullptr) << "before its close button shows, the back key does nothing";
  EXPECT_TRUE(ResultWaits());

  // Adds up to 3.1 s since the advert was found, just past the three seconds its close button
  // needs.
  engine::Engine::FastForward(1.0);
  ASSERT_TRUE(Find(advert + "/Card/Close")->activeSelf());
  Key(KeyCode::Return);
  EXPECT_NE(Find(advert), nullptr) << "Enter does nothing on an advert";
  EXPECT_TRUE(ResultWaits());
  Key(KeyCode::Escape);
  engine::Engine::FastForward(0.1);
  EXPECT_EQ(Find(advert), nullptr) << "once it shows, the back key closes the advert";
  EXPECT_TRUE(engine::Log::Contains("HandleInterstitialClosed event received"));
  EXPECT_TRUE(ResultWaits()) << "and only the advert";
  // The same key that did nothing under the advert now works, which shows that the popup was held
  // back and not dead.
  Key(KeyCode::Return);
  EXPECT_FALSE(ResultWaits()) << "the popup takes the keys again";
}

TEST_F(HouseAdsTest, TheBackKeyClosesARewardedVideoAsItsCloseButtonDoesAndCreditsOnlyAWatchedOne) {
  Boot();
  RunUntilLobby();
  engine::Engine::FastForward(2);  // the video has loaded
  const int64_t before = Chips();
  const std::string video = "Adverts/RewardedVideo";
  Ads().ShowRewardBasedVideo();
  ASSERT_NE(Find(video), nullptr);
  for (KeyCode k : kEveryKey) Key(k);
  engine::Engine::FastForward(1.5);
  EXPECT_EQ(engine::Scenes::activeScene(), "Dashboard") << "Enter under the video is not Play Now";
  ASSERT_NE(Find(video), nullptr);
  Key(KeyCode::Escape);  // its close button shows from the start
  engine::Engine::FastForward(0.2);
  EXPECT_EQ(Find(video), nullptr);
  EXPECT_EQ(Chips(), before) << "closed before its end: nothing granted";

  engine::Engine::FastForward(2);  // loaded again
  Ads().ShowRewardBasedVideo();
  engine::Engine::FastForward(5.5);
  ASSERT_TRUE(Find(video + "/Reward")->activeSelf());
  // The same key closed the first video after 1.5 s for nothing. Only the 5.5 s watched differs,
  // so the credit depends on reaching the end and not on how the video is closed.
  Key(KeyCode::Escape);
  engine::Engine::FastForward(0.2);
  EXPECT_EQ(Find(video), nullptr);
  EXPECT_EQ(Chips(), before + 750);
  EXPECT_EQ(StoredChips(), before + 750);
}

TEST_F(HouseAdsTest, AnAdvertOverADialogOverTheLobbyTakesItsKeysUntilItIsClosed) {
  Boot();
  RunUntilLobby();
  engine::Engine::FastForward(2);
  AlertRequest request{"Alert", "Something to say"};
  G().ShowAlert(*Dashboard::Inst->dashboardPrefebUI, request);
  // Gives the dialog time to open, so that the advert really comes up on top of it.
  engine::Engine::FastForward(0.6);
  Ads().ShowInterstial();
  const std::string advert = "Adverts/Interstitial";
  ASSERT_NE(Find(advert), nullptr);
  Key(KeyCode::Escape);  // neither the advert's (not closable yet) nor the dialog's beneath
  Key(KeyCode::Return);
  engine::Engine::FastForward(0.5);
  EXPECT_TRUE(AlertUI::AnyOpen()) << "the dialog under the advert took no key";
  EXPECT_NE(Find(advert), nullptr);
  // With the 0.5 s above this makes 3.5 s, so the close button is showing and Escape now counts.
  engine::Engine::FastForward(3.0);
  Key(KeyCode::Escape);
  engine::Engine::FastForward(0.1);
  EXPECT_EQ(Find(advert), nullptr);
  EXPECT_TRUE(AlertUI::AnyOpen()) << "one back press closes the advert alone";
  Key(KeyCode::Return);  // the dialog's OK now, and not Play Now beneath it
  // Long enough for the dialog to go; the scene check then shows that the one Enter did not also
  // reach Play Now.
  engine::Engine::FastForward(1.5);
  EXPECT_FALSE(AlertUI::AnyOpen());
  EXPECT_EQ(engine::Scenes::activeScene(), "Dashboard");
}

}  // namespace

namespace {

// The house adverts show the game's own features: a click opens the game's rules over the
// screen that is up, never a web page.
TEST_F(HouseAdsTest, AClickOnAnAdvertOpensTheRulesOverTheScreenThatIsUpAndNoWebPage) {
  platform::desktop::HouseAdsOptions o;
  // Inst is read when the advert is clicked, not here, which matters because the game has not
  // booted yet.
  o.learnMore = [] { GameUtility::Inst->OpenRules(); };
  // The fixture's own pointer is replaced together with the service, so both refer to the same
  // network. This happens before Boot, so start-up already loads its adverts from it.
  house = std::make_shared<platform::desktop::HouseAds>(o);
  platform::Services s = platform::Current();
  s.adNetwork = house;
  platform::Install(s);
  Boot();
  RunUntilLobby();
  engine::Engine::FastForward(2);  // the interstitial has loaded
  Ads().ShowInterstial();
  ASSERT_TRUE(Tapped("Adverts/Interstitial/Card/LearnMore"));
  engine::Engine::FastForward(1);
  EXPECT_NE(Find("Dashboard/ScreenRoot/Rules"), nullptr) << "over the lobby, beneath the advert";
  // Four seconds in all since the advert opened, so it can be closed even though a click came in
  // between.
  engine::Engine::FastForward(3);
  ASSERT_TRUE(Closed("Adverts/Interstitial/Card"));
  // Removes the rules from over the lobby before Play Now is tapped. The banner's click is then
  // checked under Playing, a different path, so this first copy cannot satisfy it.
  engine::Destroy(Find("Dashboard/ScreenRoot/Rules"));

  ASSERT_TRUE(Tapped("Dashboard/PlayNow"));
  engine::Engine::FastForward(4);
  ASSERT_EQ(engine::Scenes::activeScene(), "Playing");
  ASSERT_NE(Find("Adverts/Banner"), nullptr) << "the match shows a banner";
  // The whole strip is the button; a tap lands on the picture drawn over it.
  automation::TapNode(*Find("Adverts/Banner/Open"));
  engine::Engine::FastForward(1);
  EXPECT_NE(Find("Playing/Rules"), nullptr) << "over the table";
  EXPECT_TRUE(urls->opened.empty());
  EXPECT_TRUE(engine::Log::Contains("HandleAdOpened event received"));
}

}  // namespace
