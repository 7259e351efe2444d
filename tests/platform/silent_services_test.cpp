// What a host that installs no services of its own gets (simulations, the fuzzer, any service a
// host leaves unset): nothing shown or sent, and the answers the game goes on with.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/ads.hpp"
#include "platform/analytics.hpp"
#include "platform/android_bridge.hpp"
#include "platform/games.hpp"
#include "platform/http.hpp"
#include "platform/image_picker.hpp"
#include "platform/notifications.hpp"
#include "platform/services.hpp"
#include "platform/url_opener.hpp"

namespace {

using platform::SavedGameMetadata;
using platform::SavedGameStatus;

// Puts a default set of services in place for each test and the earlier ones back afterwards,
// since they are shared by the whole program and other tests rely on them.
class SilentServicesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Copied before Install, which changes what Current refers to.
    saved_ = platform::Current();
    platform::Install(platform::Services{});
  }
  void TearDown() override { platform::Install(saved_); }
  // Asks Current each time instead of keeping a reference from before Install.
  platform::Services& S() { return platform::Current(); }

 private:
  platform::Services saved_;
};

TEST_F(SilentServicesTest, EveryRequestFailsAtTheNextPollAsWithNoNetwork) {
  std::vector<std::string> answers;
  // The label is copied into the callback, which runs after note has returned; answers is held by
  // reference and outlives the polls.
  auto note = [&](const std::string& what) {
    return [&answers, what](const platform::HttpResponse& r) {
      answers.push_back(what + (r.ok ? " ok " : " failed ") + r.error);
    };
  };
  S().http->Get("https://example.com/a.png", note("get"));
  // Makes a new request from inside an answer, while Poll is still going through its own. Poll has
  // to leave it for later, or a request that repeats itself on failure would keep one poll running
  // without end.
  S().http->Post("https://example.com/feed", "application/json", "{}", [&](const platform::HttpResponse& r) {
    note("post")(r);
    S().http->Get("https://example.com/b.png", note("again"));
  });
  EXPECT_TRUE(answers.empty()) << "nothing is answered before the frame's poll";
  S().http->Poll();
  // Exactly two, in the order they were made: the request added during this poll is not among
  // them.
  EXPECT_EQ(answers, (std::vector<std::string>{"get failed no network", "post failed no network"}));
  S().http->Poll();
  EXPECT_EQ(answers.back(), "again failed no network") << "a request made in an answer waits for the next poll";
  EXPECT_EQ(answers.size(), 3u);
}

TEST_F(SilentServicesTest, TheGamesServiceSignsInAndKeepsTheScoreAndTheSlotForTheRun) {
  platform::GamesPlatform& games = *S().gamesPlatform;
  EXPECT_FALSE(games.IsAuthenticated());
  // Optional, so a callback that never ran differs from one that said false.
  std::optional<bool> signedIn, reported;
  games.Authenticate([&](bool ok) { signedIn = ok; });
  // Answered inside the call, with no poll in between, unlike the http requests.
  EXPECT_EQ(signedIn, true);
  EXPECT_TRUE(games.IsAuthenticated());
  EXPECT_TRUE(games.LoadScores("board", 10).empty()) << "no score reported yet";
  games.ReportScore(1200, "board", [&](bool ok) { reported = ok; });
  // A report without a callback has to be accepted. Its 3400 is both the later and the higher
  // score, so the single row below fits either rule.
  games.ReportScore(3400, "board", nullptr);
  EXPECT_EQ(reported, true);
  const auto rows = games.LoadScores("board", 10);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].player, "You");
  EXPECT_EQ(rows[0].score, 3400);
  EXPECT_TRUE(rows[0].isLocalUser);
  EXPECT_TRUE(games.LoadScores("board", 0).empty());

  // Starts as a failure, so Success can only have come from the callback.
  SavedGameStatus status = SavedGameStatus::InternalError;
  SavedGameMetadata opened;
  games.OpenWithAutomaticConflictResolution("Slot", platform::DataSource::ReadCacheOrNetwork,
                                            platform::ConflictStrategy::UseLongestPlaytime,
                                            [&](SavedGameStatus s, const SavedGameMetadata& m) {
                                              status = s;
                                              opened = m;
                                            });
  EXPECT_EQ(status, SavedGameStatus::Success);
  EXPECT_EQ(opened.filename, "Slot");
  EXPECT_TRUE(opened.isOpen);
  std::optional<std::vector<uint8_t>> read;
  auto readSlot = [&] {
    // Cleared before each read, so a callback that fails or never runs cannot pass on the bytes of
    // the read before.
    read.reset();
    games.ReadBinaryData(opened, [&](SavedGameStatus s, const std::vector<uint8_t>& data) {
      if (s == SavedGameStatus::Success) read = data;
    });
  };
  readSlot();
  // An empty vector is a successful read of nothing; a failed one would leave read unset.
  EXPECT_EQ(read, std::vector<uint8_t>{}) << "a new account's slot is empty";

  platform::SavedGameUpdate update;
  update.description = "Saved at: now";
  update.playedTimeSeconds = 120;
  SavedGameMetadata committed;
  games.CommitUpdate(opened, update, {1, 2, 3}, [&](SavedGameStatus s, const SavedGameMetadata& m) {
    status = s;
    committed = m;
  });
  EXPECT_EQ(status, SavedGameStatus::Success);
  EXPECT_EQ(committed.description, "Saved at: now");
  EXPECT_EQ(committed.totalTimePlayedSeconds, 120);
  // Reads through the metadata from before the commit and still gets the new bytes, so the slot
  // need not be opened again.
  readSlot();
  EXPECT_EQ(read, (std::vector<uint8_t>{1, 2, 3}));
}

TEST_F(SilentServicesTest, NoAdvertLoadsAndNoVideoPaysThoughTheWheelNamesTheDefaultReward) {
  platform::AdService& ads = *S().ads;
  int rewards = 0;
  ads.onReward = [&](int64_t) { ++rewards; };
  EXPECT_FALSE(ads.IsRewardAvailable());
  // Called although no video is available: it has to do nothing rather than fail or pay.
  ads.ShowRewardBasedVideo();
  EXPECT_EQ(rewards, 0);
  // The amount is named even while no video can be shown, whereas the network below gives none.
  EXPECT_EQ(ads.RewardOnOffer(), std::optional<int64_t>(500));
  // The handler refers to a local of this test, and the service may live longer.
  ads.onReward = nullptr;

  platform::AdNetwork& network = *S().adNetwork;
  const auto banner = network.CreateBanner("b", platform::AdPosition::TopRight, {});
  const auto interstitial = network.CreateInterstitial("i", {});
  EXPECT_NE(banner, 0) << "0 is no unit";
  EXPECT_NE(interstitial, 0);
  // Banners and interstitials draw on the same numbers, so an id names one unit whatever its type.
  EXPECT_NE(banner, interstitial);
  network.LoadInterstitial(interstitial, {});
  network.LoadRewardedVideo("v", {});
  // Asking for a load is accepted but never leads to a loaded advert, so a caller that checks
  // first has nothing to show.
  EXPECT_FALSE(network.IsInterstitialLoaded(interstitial));
  EXPECT_FALSE(network.IsRewardedVideoLoaded());
  EXPECT_EQ(network.RewardedVideoAmount(), std::nullopt);
}

TEST_F(SilentServicesTest, TheSmallAnswers) {
  // The service and its backend share an interface, and both have to answer, or a start that waits
  // for the status would hang. The status is fresh for each, so the first cannot answer for the
  // second.
  for (platform::AnalyticsService* a : {S().analytics.get(), S().analyticsBackend.get()}) {
    std::optional<platform::DependencyStatus> status;
    a->CheckAndFixDependencies([&](platform::DependencyStatus s) { status = s; });
    EXPECT_EQ(status, platform::DependencyStatus::Available) << "answered at once";
  }
  EXPECT_TRUE(S().android->IsAppInstalled("com.example.companion")) << "the games service is asked for itself";
  EXPECT_EQ(S().android->SdkInt(), 0);
  EXPECT_FALSE(S().urls->Open("https://example.com")) << "nothing is opened";
  EXPECT_EQ(S().notificationPlugin->SecondsUntilNextDue(), std::nullopt) << "no reminder is ever pending";
}

TEST(SilentPickerTest, EveryRequestIsAnsweredUnavailableAtTheNextPoll) {
  // Null selects the silent picker. It is set here because this test has no fixture to do so.
  platform::InstallPicker(nullptr);
  std::vector<platform::PickAnswer::Kind> answers;
  auto note = [&](const platform::PickAnswer& a) { answers.push_back(a.kind); };
  platform::Picker().TakePicture(256, note);
  platform::Picker().GetImageFromGallery({"Choose", "image/*", 256}, note);
  EXPECT_TRUE(answers.empty());
  platform::Picker().Poll();
  // One poll answers both requests, each once, so neither caller is left waiting for a picture.
  EXPECT_EQ(answers, (std::vector<platform::PickAnswer::Kind>{platform::PickAnswer::Kind::Unavailable,
                                                              platform::PickAnswer::Kind::Unavailable}));
}

}  // namespace
