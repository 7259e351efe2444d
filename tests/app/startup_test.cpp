// Start-up, the splash, robot seating, the match launch and the out-of-chips alert.
#include <gtest/gtest.h>

#include <set>

#include "app/dashboard.hpp"
#include "app/preloader.hpp"
#include "app/splash.hpp"
#include "engine/input.hpp"
#include "support/app_fixture.hpp"

using testsupport::AppTest;
using testsupport::LibraryWithRoster;

using StartupTest = AppTest;

TEST_F(StartupTest, ControllerComesUpBeforeTheSplashOpensTheLobby) {
  Boot();
  ASSERT_TRUE(GameUtility::Inst);
  EXPECT_EQ(engine::Engine::Find("GameUtility"), &G().node());  // kept across scenes
  EXPECT_FALSE(engine::Input::multiTouchEnabled);
  EXPECT_FALSE(device->screenSleepAllowed);
  EXPECT_EQ(G().OneDeckCard.size(), 32u);
  EXPECT_EQ(Splash::Inst->SplashLoader->opacity, 0.0f);  // hidden until the scene runs

  // A step of zero seconds runs the scene's first frame without moving time on, so the checks
  // below see the state before any splash delay has begun to count.
  engine::Engine::Step(0);
  EXPECT_EQ(Splash::Inst->SplashLoader->opacity, 1.0f);
  EXPECT_FALSE(Splash::Inst->_loader->activeSelf());
  ASSERT_TRUE(Preloader::Inst);
  EXPECT_TRUE(Preloader::Inst->child->activeSelf());
  // The index is compared with the parent's child count less one, so the indicator must be the
  // last of its siblings.
  EXPECT_EQ(Preloader::Inst->node().GetSiblingIndex(),
            static_cast<int>(Preloader::Inst->node().parent()->children().size()) - 1);
  EXPECT_EQ(G().Card_Color.Selected, "FFED55FF");
  EXPECT_TRUE(G()._moreGames.empty());
}

TEST_F(StartupTest, LobbyOpensBetweenPointFourAndPointEightSeconds) {
  for (uint64_t seed : {1u, 2u, 3u, 4u, 5u}) {
    Boot(nullptr, seed);
    // The two steps bracket the window. 0.399 s is just short of the earliest opening at 0.4 s,
    // and 0.399 + 0.402 = 0.801 s is just past the latest at 0.8 s. Several seeds are run because
    // the moment inside the window may differ between them.
    engine::Engine::FastForward(0.399);
    EXPECT_EQ(engine::Scenes::activeScene(), "Start") << seed;
    engine::Engine::FastForward(0.402);
    EXPECT_EQ(engine::Scenes::activeScene(), "Dashboard") << seed;
    ASSERT_TRUE(GameUtility::Inst);
    EXPECT_FALSE(G().isSplash);
    ASSERT_TRUE(Preloader::Inst);  // the lobby's own indicator, hidden as the scene starts
    EXPECT_FALSE(Preloader::Inst->child->activeSelf());
  }
}

TEST_F(StartupTest, PlayNowTappedInTheLobbysFirstFrameStakesByTheBalance) {
  Boot();
  // Frame by frame up to the one that loads the lobby; the tap comes with the next.
  while (engine::Scenes::activeScene() != "Dashboard") {
    // Ends the test after one second of virtual time if the lobby never loads, since the loop
    // would otherwise not finish.
    ASSERT_LT(engine::Time::realtimeSinceStartup, 1.0);
    engine::Engine::Step(1.0 / 60);
  }
  ASSERT_TRUE(Dashboard::Inst);
  ASSERT_FALSE(Dashboard::Inst->started()) << "the tap must meet the lobby before its first frame";
  const int64_t chips = G()._profileInfo.myInfo->chip;
  // The dashboard's method gives an index into betOptions, not an amount, so the stake has to be
  // looked up. It is worked out before the tap, from the same balance the tap will meet.
  const int64_t stake = G().betOptions[static_cast<size_t>(Dashboard::Inst->fetchAutoassignChipToPlay())];
  ASSERT_GT(stake, 0);
  driver.Execute("tap Dashboard/PlayNow");
  EXPECT_EQ(G()._tableInfo.boot_amount, stake);
  engine::Engine::FastForward(1.0);
  ASSERT_EQ(engine::Scenes::activeScene(), "Playing");
  engine::Engine::FastForward(2.5);
  EXPECT_EQ(G()._tableInfo.boot_amount, stake);
  EXPECT_EQ(G()._profileInfo.myInfo->chip, chips - stake) << "the match took its boot";
}

TEST_F(StartupTest, MalformedCardFaceIsRejectedAtLoad) {
  auto lib = LibraryWithRoster(assets::Default()->roster);
  // Only the name is spoilt, while the texture stays the original one. The rejection therefore has
  // to come from the name, and one bad face out of 32 leaves the other 31 loaded.
  lib->cards[5] = engine::Sprite::Create("S_x", lib->cards[5]->texture);
  Boot(lib);
  EXPECT_EQ(G().OneDeckCard.size(), 31u);
  EXPECT_TRUE(engine::Log::Contains("card face \"S_x\" rejected"));
}

namespace {
PlayerDetailPtr Robot(int id, int64_t chip) {
  auto r = std::make_shared<PlayerDetail>();
  r->id = id;
  r->username = "R" + std::to_string(id);
  r->chip = chip;
  return r;
}
std::set<int> SeatedRobotIds(const GameUtility& g) {
  std::set<int> ids;
  // Starts at 1 because seat 0 belongs to the player. The set folds repeated ids together, so a
  // size of three proves that three different robots are seated.
  for (size_t i = 1; i < g._playersUIInfo.size(); ++i) ids.insert(g._playersUIInfo[i].info->id);
  return ids;
}
}  // namespace

TEST_F(StartupTest, SeatsOnlyRobotsWithMoreThanFiveBoots) {
  Boot(LibraryWithRoster(R"([{"id":50,"un":"Roster","chip":2500000}])"));
  RunUntilLobby();
  // A reference to the live list, not a copy, so the size check further down would notice records
  // appended by the launch.
  auto& robots = G()._profileInfo.RoboPlayerDetails;
  // With a boot of 500,000 the limit is 5 x 500,000 = 2,500,000. Robot 1 holds exactly that and
  // stays out, while robot 2 has one chip more and qualifies. The record with id 0 is passed over
  // despite its 9,000,000 chips. That leaves exactly 2, 3 and 4, so the expected set holds
  // whatever the order of the draw.
  robots = {Robot(1, 2500000), Robot(2, 2500001), Robot(0, 9000000), Robot(3, 3000000), Robot(4, 9000000)};
  G()._tableInfo.boot_amount = 500000;
  ASSERT_TRUE(G().LoadGameWithTableInfo());
  ASSERT_EQ(G()._playersUIInfo.size(), 4u);
  EXPECT_EQ(G()._playersUIInfo[0].info, G()._profileInfo.myInfo);  // the very record
  EXPECT_EQ(SeatedRobotIds(G()), (std::set<int>{2, 3, 4}));
  for (size_t i = 1; i < 4; ++i) {
    bool inProfile = false;
    // Compares the shared pointers, not their contents, so an equal copy of a record would not
    // pass.
    for (auto& r : robots) inProfile |= r == G()._playersUIInfo[i].info;
    EXPECT_TRUE(inProfile) << "seat " << i << " holds the stored record itself";
  }
  EXPECT_EQ(robots.size(), 5u);  // enough qualified: the roster was not appended
  ASSERT_EQ(analytics->events.size(), 1u);
  EXPECT_EQ(analytics->events[0].name, "PlayGame");
}

TEST_F(StartupTest, AppendsTheRosterWhenTooFewRobotsCanAfford) {
  Boot();
  RunUntilLobby();
  auto& robots = G()._profileInfo.RoboPlayerDetails;
  size_t roster = robots.size();
  // Five boots of 100,000 make 500,000, so at 1,000 chips none of the stored robots qualifies. The
  // launch has to append the whole roster once, which doubles the list, and the seated robots must
  // come from the new records.
  for (auto& r : robots) r->chip = 1000;
  G()._tableInfo.boot_amount = 100000;
  ASSERT_TRUE(G().LoadGameWithTableInfo());
  EXPECT_EQ(robots.size(), 2 * roster);
  EXPECT_EQ(SeatedRobotIds(G()).size(), 3u);
  for (size_t i = 1; i < 4; ++i) EXPECT_GT(G()._playersUIInfo[i].info->chip, 500000);
  for (size_t i = 1; i < 4; ++i) {
    ASSERT_TRUE(G()._playersUIInfo[i].pp);
    EXPECT_EQ(G()._playersUIInfo[i].pp->name, "U_" + std::to_string(G()._playersUIInfo[i].info->id));
  }
}

TEST_F(StartupTest, DuplicateRecordsOfOneRobotDoNotFillThreeSeats) {
  Boot(LibraryWithRoster(R"([{"id":1,"un":"A","chip":9000000},{"id":2,"un":"B","chip":9000000},
                             {"id":3,"un":"C","chip":9000000}])"));
  RunUntilLobby();
  // Three rich records share one id. Counting records would find enough of them, but counting ids
  // finds only one, so the roster must supply robots 2 and 3.
  G()._profileInfo.RoboPlayerDetails = {Robot(1, 9000000), Robot(1, 9000000), Robot(1, 9000000)};
  G()._tableInfo.boot_amount = 100;
  ASSERT_TRUE(G().LoadGameWithTableInfo());
  EXPECT_EQ(SeatedRobotIds(G()), (std::set<int>{1, 2, 3}));
}

TEST_F(StartupTest, RosterThatCanNeverSeatThreeFailsClearly) {
  // Four records yield only two usable ids: 2 appears twice and 0 is not seated. Appending this
  // roster again could never bring a third robot.
  Boot(LibraryWithRoster(R"([{"id":1,"un":"A","chip":9000000},{"id":2,"un":"B","chip":9000000},
                             {"id":2,"un":"B2","chip":9000000},{"id":0,"un":"Me","chip":9000000}])"));
  RunUntilLobby();
  G()._tableInfo.boot_amount = 100;
  EXPECT_FALSE(G().LoadGameWithTableInfo());
  EXPECT_TRUE(engine::Log::Contains("cannot seat three robots"));
  // Two seconds is well beyond the delay of a successful launch, so a table load wrongly left
  // pending would show up here.
  engine::Engine::FastForward(2.0);
  EXPECT_EQ(engine::Scenes::activeScene(), "Dashboard");
}

TEST_F(StartupTest, LaunchWaitsInRealTimeThenLoadsTheTable) {
  Boot();
  RunUntilLobby();
  G()._tableInfo.boot_amount = 100;
  ASSERT_TRUE(G().LoadGameWithTableInfo());
  engine::Time::timeScale = 0;  // the launch delay is not slowed by game-time scaling
  // Together the two steps reach 0.71 s. The table must not be loaded at 0.49 s but must be by
  // 0.71 s, even though game time stands still.
  engine::Engine::FastForward(0.49);
  EXPECT_EQ(engine::Scenes::activeScene(), "Dashboard");
  engine::Engine::FastForward(0.22);
  EXPECT_EQ(engine::Scenes::activeScene(), "Playing");
  EXPECT_EQ(engine::Engine::Find("Playing/Seats/Seat0/Name")->text()->text, "Guest");
  EXPECT_EQ(engine::Engine::Find("Playing/Seats/Seat2/Name")->text()->text, G()._playersUIInfo[2].info->username);
}

TEST_F(StartupTest, OutOfChipsAlertFollowsFourSecondsLaterOverTheLobby) {
  struct Shown {
    std::string parent, title, message;
    double at;
  };
  std::vector<Shown> shown;
  GameUtility::seams.showAlert = [&](engine::Node& parent, const AlertRequest& r) {
    shown.push_back({parent.Path(), r.title, r.message, engine::Time::time});
  };
  Boot();
  RunUntilLobby();
  G()._tableInfo.boot_amount = 100;
  G().LoadGameWithTableInfo();
  engine::Engine::FastForward(1.0);
  ASSERT_EQ(engine::Scenes::activeScene(), "Playing");
  double asked = engine::Time::time;
  G().DisplayOutOfChipsAlert();
  G().LoadNextScene("Dashboard");  // the match returns to the lobby at once
  // 3.9 s is just short of the four seconds and the next 0.2 s carries the clock past them. The
  // alert was asked for at the table, yet its parent must be the lobby, the scene active when it
  // falls due.
  engine::Engine::FastForward(3.9);
  EXPECT_TRUE(shown.empty());
  engine::Engine::FastForward(0.2);
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].parent, "Dashboard");
  EXPECT_EQ(shown[0].title, "Alert");
  EXPECT_EQ(shown[0].message, "You don't have enough chips");
  // The tolerance is far smaller than the 0.2 s step, so the alert must run at its due time and
  // not at the end of the step.
  EXPECT_NEAR(shown[0].at - asked, 4.0, 1e-6);
}
