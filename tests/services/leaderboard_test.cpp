/*
 * Checks how a player's save record survives encoding, merging and syncing through a games
 * platform, and how leaderboard rows are chosen and shown. Plain tests call the record, merge,
 * level and row functions directly, while the fixtures boot the whole game over a recording fake,
 * a store in a shared folder, or a service client wired to an in-memory server. In each fixture
 * the platform has to be in gamesPlatform and the managers built before Boot, because the sign-in
 * that starts the first sync comes 2 s after the lobby opens. Tests therefore set the fake's
 * answers first, run past that moment, and then compare the profile, the toasts and the stored
 * copy.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>

#include "app/dashboard.hpp"
#include "engine/engine.hpp"
#include "engine/log.hpp"
#include "engine/prefs.hpp"
#include "platform/desktop/games_store.hpp"
#include "platform/desktop/service_games.hpp"
#include "screens/profile_script.hpp"
#include "services/platform_fixture.hpp"
#include "services/savedata.hpp"
#include "support/fake_games_server.hpp"

namespace {

using platform::SavedGameStatus;

// Sets just the fields that the tests compare or that decide which copy wins; the rest keeps
// SAVEDATA's own defaults.
SAVEDATA Record(int32_t games, int64_t chips) {
  SAVEDATA r;
  r.myInfo.username = "Cloud";
  r.myInfo.chip = chips;
  r.myStatistic.totalGamePlay = games;
  r.myStatistic.currentLevel.Level = 3;
  return r;
}

TEST(Savedata, RoundTripsAndRefusesBytesThatAreNoSAVEDATA) {
  SAVEDATA r = Record(11, 123456);
  r.myInfo.isFBLogin = true;
  r.myStatistic.highestHandWon = 77;
  SAVEDATA back = savedata::DeserializeObject(savedata::SerializeObject(r));
  EXPECT_EQ(back.myInfo.username, "Cloud");
  EXPECT_EQ(back.myInfo.chip, 123456);
  EXPECT_TRUE(back.myInfo.isFBLogin);
  EXPECT_EQ(back.myStatistic.totalGamePlay, 11);
  EXPECT_EQ(back.myStatistic.highestHandWon, 77);
  EXPECT_EQ(back.myStatistic.currentLevel.Level, 3);

  auto cbor = [](const nlohmann::json& j) { return nlohmann::json::to_cbor(j); };
  // Each variant starts from a decoded good record and changes one thing, so a row that fails to
  // throw points at the one check that let it through.
  auto good = nlohmann::json::from_cbor(savedata::SerializeObject(r));
  auto without = good;
  without["myInfo"].erase("chip");
  auto otherType = good;
  otherType["type"] = "PROFILE";
  auto negative = good;
  negative["myInfo"]["chip"] = -1;
  auto wrongKind = good;
  wrongKind["myStatistic"]["totalGamePlay"] = "11";
  // Cutting three bytes off the end leaves a well-formed beginning, so the refusal has to come
  // from noticing that the data stops early.
  auto truncated = savedata::SerializeObject(r);
  truncated.resize(truncated.size() - 3);
  const std::vector<std::vector<uint8_t>> bad = {
      {}, {0xFF, 0x00, 0x13}, cbor(nlohmann::json::array({1, 2})), cbor(without), cbor(otherType), cbor(negative),
      cbor(wrongKind), truncated};
  // The JSON library's own exceptions do not derive from std::runtime_error, so DeserializeObject
  // has to turn parse and type errors into that type for callers that catch it. The index printed
  // tells which row failed.
  for (size_t i = 0; i < bad.size(); ++i) EXPECT_THROW(savedata::DeserializeObject(bad[i]), std::runtime_error) << i;
}

TEST(Savedata, ThePlayedTimeRunsFromOneToSixtyMinutesAndRoundAgain) {
  struct Row {
    int64_t opened, written;
  };
  // The result is the whole minutes opened, taken modulo 60, plus one. 61 * 60 + 5 is 61 minutes,
  // which leaves 1 and is written as 2 minutes, 120 s; 60 minutes leave 0 and start again at 60 s.
  // A negative time counts as zero.
  const Row rows[] = {{0, 60}, {59, 60}, {60, 120}, {59 * 60, 3600}, {60 * 60, 60}, {61 * 60 + 5, 120}, {-5, 60}};
  for (const Row& r : rows) EXPECT_EQ(LeaderboardManager::NextPlayedTimeSeconds(r.opened), r.written) << r.opened;
}

TEST(Savedata, TwoCopiesFromOneBaseKeepWhatEachAddedAndTheHigherMarks) {
  SAVEDATA base = Record(10, 100000);
  base.myStatistic.totalGameWon = 4;
  base.myStatistic.hintsUsed = 1;
  base.myStatistic.highestHandWon = 500;
  base.myStatistic.currentLevel = {2, 200, 0};  // 100 points in all
  base.myInfo.highChip = 120000;
  SAVEDATA mine = base, theirs = base;
  mine.myInfo.username = "Here";
  mine.myInfo.profileUrl = "/here/profilepic.png";
  mine.myInfo.chip = 90000;  // lost 10,000
  mine.myStatistic.totalGamePlay = 13;
  mine.myStatistic.totalGameWon = 5;
  mine.myStatistic.hintsUsed = 3;
  mine.myStatistic.currentLevel = {2, 200, 30};
  theirs.myInfo.username = "There";
  theirs.myInfo.profileUrl = "/there/profilepic.png";
  theirs.myInfo.chip = 125000;  // won 25,000
  theirs.myInfo.highChip = 130000;
  theirs.myStatistic.totalGamePlay = 28;
  theirs.myStatistic.totalGameWon = 9;
  theirs.myStatistic.highestHandWon = 2000;
  theirs.myStatistic.currentLevel = {3, 300, 80};  // 380 points

  // The order of arguments matters: the common base, this computer's copy, then the other one.
  // Chips, counters and level points are the base plus what each side changed, high marks take the
  // larger value, the name follows the copy with more games (28 against 13), and the picture path
  // comes from the second argument.
  SAVEDATA m = savedata::Merge(base, mine, theirs);
  EXPECT_EQ(m.myInfo.chip, 100000 - 10000 + 25000);
  EXPECT_EQ(m.myStatistic.totalGamePlay, 10 + 3 + 18);
  EXPECT_EQ(m.myStatistic.totalGameWon, 4 + 1 + 5);
  EXPECT_EQ(m.myStatistic.hintsUsed, 3);
  EXPECT_EQ(m.myInfo.highChip, 130000);
  EXPECT_EQ(m.myStatistic.highestHandWon, 2000);
  // 100 + 30 + 280 = 410 points: level 3 took 300, 110 of level 3's 300 are left.
  EXPECT_EQ(m.myStatistic.currentLevel.Level, 3);
  EXPECT_EQ(m.myStatistic.currentLevel.TotalPoint, 300);
  EXPECT_EQ(m.myStatistic.currentLevel.ReachedPoint, 110);
  EXPECT_EQ(m.myInfo.username, "There") << "the copy with more games";
  EXPECT_EQ(m.myInfo.profileUrl, "/here/profilepic.png") << "the picture is this computer's file";
  EXPECT_EQ(savedata::Merge(base, theirs, mine).myInfo.username, "There") << "whichever side it is on";

  // Against itself, or a base no one moved from, a copy stays as it is.
  EXPECT_EQ(savedata::SerializeObject(savedata::Merge(base, mine, base)), savedata::SerializeObject(mine));
  // The merge keeps the second argument's picture path, which is the base's here, so the paths are
  // made equal first; otherwise the bytes would differ by that field alone.
  theirs.myInfo.profileUrl = base.myInfo.profileUrl;
  EXPECT_EQ(savedata::SerializeObject(savedata::Merge(base, base, theirs)), savedata::SerializeObject(theirs));
  // A level record no points were added to on one side stays the other's, as it was.
  mine.myStatistic.currentLevel = {0, 0, 100};
  // Turning a record into points and back gives a level of at least 1, so a Level still at 0 shows
  // that the untouched record was passed through and not recomputed.
  EXPECT_EQ(savedata::Merge(mine, mine, mine).myStatistic.currentLevel.Level, 0);
  // Both spent the base's chips at once: no balance below nothing.
  mine.myInfo.chip = theirs.myInfo.chip = 0;
  // Each side lost the base's 100,000, so the plain sum would be 100,000 - 100,000 - 100,000 =
  // -100,000; the merge stops at 0.
  EXPECT_EQ(savedata::Merge(base, mine, theirs).myInfo.chip, 0);
}

TEST(LevelPoints, ALevelRecordAndItsPointsInAllGoBothWays) {
  struct Row {
    LevelData level;
    int64_t points;
  };
  // Level n asks for n * 100 points, so it starts at the sum of the levels before it. {4, 400, 5}
  // is 100 + 200 + 300 + 5 = 605, and {2, 200, 199} is 299, the last point before level 3 begins
  // at 300.
  const Row rows[] = {{{1, 100, 0}, 0},     {{1, 100, 90}, 90},     {{2, 200, 0}, 100},
                      {{2, 200, 199}, 299}, {{3, 300, 0}, 300},     {{4, 400, 5}, 605},
                      {{100, 10000, 7}, 495007}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.points);
    EXPECT_EQ(level_points::Earned(r.level), r.points);
    LevelData back = level_points::Reached(r.points);
    EXPECT_EQ(back.Level, r.level.Level);
    EXPECT_EQ(back.TotalPoint, r.level.TotalPoint);
    EXPECT_EQ(back.ReachedPoint, r.level.ReachedPoint);
  }
  EXPECT_EQ(level_points::Earned({0, 0, 0}), 0) << "a record never set up is level 1 with nothing";
  // A negative total is treated as no points, not as a level below the first.
  EXPECT_EQ(level_points::Reached(-40).Level, 1);
  // kMaxLevel bounds TotalPoint, not Level. As TotalPoint is Level * 100, the highest level is a
  // hundredth of it, and a huge total has to stop there.
  const LevelData top = level_points::Reached(INT64_MAX / 2);
  EXPECT_EQ(top.Level, profile_limits::kMaxLevel / 100);
  EXPECT_LE(top.TotalPoint, profile_limits::kMaxLevel);
}

// Runs the game over a platform that keeps its slot in memory and records each request, so tests
// can count sign-ins, opens and commits.
class LeaderboardTest : public testsupport::PlatformTest {
 protected:
  // The cast is unchecked and holds only while gamesPlatform is a RecordingGamesPlatform. It looks
  // the pointer up on each call, so a test that puts in a new platform reaches the new one.
  platform::RecordingGamesPlatform& Fake() { return static_cast<platform::RecordingGamesPlatform&>(*gamesPlatform); }
  // The first sign-in and sync happen inside this call, so whatever the fake should hold or answer
  // has to be set before it.
  void Lobby() {
    UseManagers();
    Boot();
    RunUntilLobby();
    engine::Engine::FastForward(2.5);  // the sign-in 2 s after the lobby opens
  }
};

TEST_F(LeaderboardTest, EverySignInBranchIsReachable) {
  // The companion missing: a toast, "playgames" 0, no sign-in.
  android->installed = false;
  Lobby();
  EXPECT_EQ(Fake().signInRequests, 0);
  // The default of 5 tells a stored 0 from a key that was never written.
  EXPECT_EQ(engine::PlayerPrefs::GetInt("playgames", 5), 0);
  ASSERT_EQ(toasts->shown.size(), 1u);
  EXPECT_EQ(toasts->shown[0], LeaderboardManager::kMissingCompanion);

  // A failing lookup counts as missing, with its log line.
  toasts->shown.clear();
  android->installed = true;
  android->failure = "package manager gone";
  // The lobby's own attempt is already over, so the later branches are reached by calling the
  // service directly in the same run.
  Board().AuthenticateGplusService();
  EXPECT_TRUE(engine::Log::Contains("exceptionpackage manager gone"));
  EXPECT_EQ(Fake().signInRequests, 0);

  // Refused: a toast, and no further attempt in this run.
  toasts->shown.clear();
  android->failure.clear();
  Fake().signInSucceeds = false;
  Board().AuthenticateGplusService();
  EXPECT_EQ(Fake().signInRequests, 1);
  EXPECT_EQ(toasts->shown, (std::vector<std::string>{LeaderboardManager::kNotAuthenticated}));
  // Three seconds is longer than the 2 s sign-in delay, so an attempt that was merely postponed
  // would show up in the count. It stays at 1 because the refusal is remembered.
  Board().SocialAuthenticate();
  engine::Engine::FastForward(3);
  EXPECT_EQ(Fake().signInRequests, 1);

  // Not signed in: the leaderboard says so and scores go nowhere.
  Dashboard::Inst->OnDashboardButtonClick("leaderboard");
  EXPECT_EQ(toasts->shown.back(), LeaderboardManager::kNotAvailable);
  EXPECT_TRUE(Fake().scores.empty());
}

TEST_F(LeaderboardTest, TheCloudCopyWinsOnlyWithMoreGamesAndTheDeviceIsWrittenBackEitherWay) {
  struct Row {
    int32_t cloudGames;
    bool restored;
  };
  // The cloud copy needs strictly more games than the device: 0 cannot exceed any count and is
  // passed over, while 11 beats the fresh profile.
  for (Row r : {Row{0, false}, Row{11, true}}) {
    SCOPED_TRACE(r.cloudGames);
    // A new platform for each row starts the request counts and commits from nothing, and it has
    // to be in place before Lobby builds the managers.
    gamesPlatform = std::make_shared<platform::RecordingGamesPlatform>();
    Fake().slot = savedata::SerializeObject(Record(r.cloudGames, 987654));
    // The commit's played time is derived from the one found on the slot: 61 minutes modulo 60 is
    // 1, plus one gives the 120 s expected below.
    Fake().slotMetadata.totalTimePlayedSeconds = 61 * 60;
    toasts->shown.clear();
    Lobby();
    EXPECT_EQ(Fake().signInRequests, 1);
    EXPECT_EQ(Fake().opens, 1);
    EXPECT_EQ(G()._profileInfo.myInfo->chip == 987654, r.restored);
    EXPECT_EQ(engine::Engine::Find("Dashboard/ScreenRoot/Alert") != nullptr, r.restored);
    EXPECT_EQ(toasts->shown.size(), r.restored ? 1u : 0u);
    ASSERT_EQ(Fake().commits.size(), 1u);
    EXPECT_EQ(Fake().commits[0].playedTimeSeconds, std::optional<int64_t>(120));
    // rfind from position 0 tests for a prefix, so the text after it is free to change from run to
    // run.
    EXPECT_EQ(Fake().commits[0].description->rfind("Saved at: ", 0), 0u);
    // Decoding the slot after the commit shows that the cloud ends up equal to the profile in both
    // rows, whichever copy won.
    SAVEDATA written = savedata::DeserializeObject(Fake().slot);
    EXPECT_EQ(written.myInfo.chip, G()._profileInfo.myInfo->chip);
    EXPECT_EQ(written.myStatistic.totalGamePlay, G()._profileInfo.userStatistic.totalGamePlay);
    if (r.restored) {
      EXPECT_EQ(toasts->shown[0], LeaderboardManager::kRestored);
      EXPECT_EQ(StoredChips(), 987654) << "saved at once";
      EXPECT_EQ(G()._profileInfo.myInfo->profileUrl, Path("profilepic.png")) << "the picture stays this device's";
    }
    // The game is shut down and the engine emptied so that the next row boots from the start
    // instead of finding the last row's objects.
    app::Quit();
    engine::Engine::Reset();
  }
}

TEST_F(LeaderboardTest, ACorruptSlotIsLoggedAndOverwrittenAndAFailedOpenEndsQuietly) {
  Fake().slot = {0x42, 0x13, 0x99};
  Lobby();
  EXPECT_TRUE(engine::Log::Contains("Exception ====="));
  // Bytes that cannot be decoded count as no cloud copy, so the device's own profile is written
  // over them.
  ASSERT_EQ(Fake().commits.size(), 1u);
  EXPECT_EQ(savedata::DeserializeObject(Fake().slot).myInfo.chip, G()._profileInfo.myInfo->chip);

  // A failed open or read says nothing about what the cloud holds. Writing then could replace a
  // copy with more games, so the sync has to end without a commit, unlike with a slot that was
  // read but made no sense.
  Fake().openStatus = SavedGameStatus::TimeoutError;
  Board().WriteUpdateData();
  EXPECT_EQ(Fake().commits.size(), 1u) << "nothing written after a failed open";
  // The open has to succeed again, or the sync would stop there and the read failure would not be
  // reached.
  Fake().openStatus = SavedGameStatus::Success;
  Fake().readStatus = SavedGameStatus::InternalError;
  Board().WriteUpdateData();
  EXPECT_EQ(Fake().commits.size(), 1u) << "nothing written after a failed read";
}

// Two data folders on one store: two devices of one account.
class GamesStoreTest : public testsupport::PlatformTest {
 protected:
  void SetUp() override {
    PlatformTest::SetUp();
    char tmpl[] = "/tmp/tarnwick-store-XXXXXX";
    // mkdtemp replaces the X's in the buffer it is given, which is why the template is a local
    // array and not a pointer to a literal.
    store = mkdtemp(tmpl);
  }
  void TearDown() override {
    // The base's teardown goes first, so the store's folder still exists while it runs.
    PlatformTest::TearDown();
    std::filesystem::remove_all(store);
  }
  // Each call makes a new store object on the same folder, so what one device leaves for the next
  // passes through the folder's files. Call it before Boot.
  void UseStore() {
    platform::desktop::GamesStoreOptions o;
    o.folder = store;
    gamesPlatform = std::make_shared<platform::desktop::GamesStore>(o);
    UseManagers();
  }
  std::string store;
};

TEST_F(GamesStoreTest, ASecondDataFolderOnTheSameStoreIsRestoredFromTheCloudCopy) {
  UseStore();
  Boot();
  RunUntilLobby();
  engine::Engine::FastForward(2.5);
  EXPECT_TRUE(engine::Log::Contains("Exception =====")) << "a new account's slot is empty";
  G()._profileInfo.myInfo->chip = 424242;
  G()._profileInfo.userStatistic.totalGamePlay = 12;
  Board().WriteUpdateData();
  Board().AuthenticateANDReport(424242);
  app::Quit();
  // dataDir is about to point at the second device's folder, so the first path is kept for the
  // test to delete at its end.
  const std::string first = dataDir;

  // The second device: a fresh data folder, one store.
  char tmpl[] = "/tmp/tarnwick-test-XXXXXX";
  dataDir = mkdtemp(tmpl);
  toasts->shown.clear();
  UseStore();
  Boot();
  RunUntilLobby();
  engine::Engine::FastForward(2.5);
  // The second device has played nothing, so the 12 games in the cloud win and both the balance
  // and the count come over.
  EXPECT_EQ(G()._profileInfo.myInfo->chip, 424242);
  EXPECT_EQ(G()._profileInfo.userStatistic.totalGamePlay, 12);
  EXPECT_EQ(StoredChips(), 424242);
  EXPECT_EQ(toasts->shown, (std::vector<std::string>{LeaderboardManager::kRestored}));
  ASSERT_NE(engine::Engine::Find("Dashboard/ScreenRoot/Alert/Panel/Message"), nullptr);
  EXPECT_EQ(engine::Engine::Find("Dashboard/ScreenRoot/Alert/Panel/Message")->text()->text, LeaderboardManager::kRestored);

  // The board ranks the reported balance among the robots'.
  Dashboard::Inst->OnDashboardButtonClick("leaderboard");
  engine::Engine::FastForward(1);
  ASSERT_NE(engine::Engine::Find("Dashboard/ScreenRoot/Leaderboard/Popup/Rows/Row0"), nullptr);
  auto rows = Board().LeaderboardRows();
  ASSERT_FALSE(rows.empty());
  // The comparison is strict, so equal balances may stand in either order.
  EXPECT_TRUE(std::is_sorted(rows.begin(), rows.end(), [](auto& a, auto& b) { return a.chips > b.chips; }));
  EXPECT_EQ(std::count_if(rows.begin(), rows.end(), [](auto& r) { return r.isUser; }), 1);
  std::filesystem::remove_all(first);
}

TEST_F(GamesStoreTest, ConflictingCopiesAreSettledByTheLongestPlayedTime) {
  platform::desktop::GamesStoreOptions o;
  o.folder = store;
  // Two store objects on one folder act as two devices inside a single process.
  platform::desktop::GamesStore a(o), b(o);
  for (auto* s : {&a, &b}) {
    s->Initialize(true, false);
    s->Authenticate(nullptr);
  }
  platform::SavedGameMetadata openA, openB;
  // Both stores open the slot before either commits, so both writes build on the same version;
  // that is what makes them conflict. The metadata is used right after the calls, which relies on
  // the callbacks having run by the time they return.
  a.OpenWithAutomaticConflictResolution("slot", platform::DataSource::ReadCacheOrNetwork,
                                        platform::ConflictStrategy::UseLongestPlaytime,
                                        [&](SavedGameStatus, const platform::SavedGameMetadata& m) { openA = m; });
  b.OpenWithAutomaticConflictResolution("slot", platform::DataSource::ReadCacheOrNetwork,
                                        platform::ConflictStrategy::UseLongestPlaytime,
                                        [&](SavedGameStatus, const platform::SavedGameMetadata& m) { openB = m; });
  // The longer time is committed first and the shorter last, so a rule of last write wins would
  // give {2, 2} and fail the check.
  platform::SavedGameUpdate longer{std::string("a"), 600}, shorter{std::string("b"), 120};
  a.CommitUpdate(openA, longer, {1, 1, 1}, nullptr);
  b.CommitUpdate(openB, shorter, {2, 2}, nullptr);
  EXPECT_EQ(a.CopiesOf("slot"), 2) << "both devices wrote from the same copy";
  std::vector<uint8_t> got;
  // Opening is what settles the conflict: it hands out the copy with 600 s over the one with 120
  // s, and the count of copies then falls from 2 to 1.
  a.OpenWithAutomaticConflictResolution("slot", platform::DataSource::ReadCacheOrNetwork,
                                        platform::ConflictStrategy::UseLongestPlaytime,
                                        [&](SavedGameStatus, const platform::SavedGameMetadata& m) {
                                          a.ReadBinaryData(m, [&](SavedGameStatus, const std::vector<uint8_t>& d) { got = d; });
                                        });
  EXPECT_EQ(got, (std::vector<uint8_t>{1, 1, 1}));
  EXPECT_EQ(a.CopiesOf("slot"), 1);
  // Names with quotes and SQL in them are only ever values.
  const std::string hostile = "x'); DROP TABLE slots; --";
  platform::SavedGameMetadata h;
  a.OpenWithAutomaticConflictResolution(hostile, platform::DataSource::ReadCacheOrNetwork,
                                        platform::ConflictStrategy::UseLongestPlaytime,
                                        [&](SavedGameStatus, const platform::SavedGameMetadata& m) { h = m; });
  a.CommitUpdate(h, {}, {9}, nullptr);
  // The name gets a slot of its own, and the earlier slot still has its one copy.
  EXPECT_EQ(a.CopiesOf(hostile), 1);
  EXPECT_EQ(a.CopiesOf("slot"), 1);
}

}  // namespace

// The game over the desktop's client of a games service, the service held in memory.
class ServiceLeaderboardTest : public testsupport::PlatformTest {
 protected:
  void UseService() {
    platform::desktop::ServiceGamesOptions o;
    o.address = "http://127.0.0.1:1";
    o.dataFolder = dataDir;
    o.exchange = server.Exchange();
    // The client's clock stands still until a test stores a new number of milliseconds. The lambda
    // holds its own share of the counter, so the counter lives as long as the client's options do.
    o.now = [ms = retryClockMs] { return std::chrono::steady_clock::time_point(std::chrono::milliseconds(ms->load())); };
    // client and gamesPlatform are the same object; the typed pointer is kept because tests need
    // Flush to hand over the service's answers.
    client = std::make_shared<platform::desktop::ServiceGames>(o);
    gamesPlatform = client;
    UseManagers();
  }
  // The lobby, signed in 2 s after it opened, and every answer of the service handed over.
  void Lobby() {
    UseService();
    Boot();
    RunUntilLobby();
    engine::Engine::FastForward(2.5);
    client->Flush(10);
  }
  // Reads what the service holds, which is the encoded record in Base64, under the server's mutex.
  // Call it after a sync has stored a record, since empty bytes make DeserializeObject throw.
  SAVEDATA Cloud() {
    std::lock_guard<std::mutex> lock(server.mutex);
    return savedata::DeserializeObject(*platform::desktop::Base64Decode(server.data));
  }
  static std::string FakeCode() { return testsupport::FakeGamesServer::kCode; }
  testsupport::FakeGamesServer server;
  std::shared_ptr<platform::desktop::ServiceGames> client;
  // What the client's retries are timed by; the client may outlive this fixture's own members.
  std::shared_ptr<std::atomic<int64_t>> retryClockMs = std::make_shared<std::atomic<int64_t>>(0);
};

TEST_F(ServiceLeaderboardTest, TheLaunchSessionReportsTheBalanceUnderTheProfilesNameOnceSignedIn) {
  Lobby();
  ASSERT_FALSE(server.scores.empty()) << "the lobby's report came before the sign-in";
  // Comparing the whole object also fails if the report carries a field beyond score and name.
  EXPECT_EQ(server.scores.back(), (nlohmann::json{{"score", Chips()}, {"name", "Guest"}}));
  EXPECT_EQ(Cloud().myStatistic.totalGamePlay, G()._profileInfo.userStatistic.totalGamePlay) << "synced at sign-in";
  // The next lobby refresh reports under the name the profile holds then.
  G()._profileInfo.myInfo->username = "Ann";
  Dashboard::Inst->SetDashBoardData();
  client->Flush(10);
  EXPECT_EQ(server.scores.back(), (nlohmann::json{{"score", Chips()}, {"name", "Ann"}}));
}

TEST_F(ServiceLeaderboardTest, AFirstSignInWhileTheServiceIsDownSucceedsLaterInTheSameRun) {
  server.online = false;
  Lobby();
  EXPECT_FALSE(Board().socialAuthenitcated());
  // An unreachable service must not set the refusal flag, because a refusal ends the attempts for
  // the run and the later retry would not come.
  EXPECT_FALSE(Board().isAuthenticateFail) << "no answer is no refusal";
  EXPECT_TRUE(toasts->shown.empty());
  // The retry is timed by the fixture's clock, so the clock is moved on as well before Flush gives
  // the client its turn.
  server.online = true;
  *retryClockMs = 1000;
  client->Flush(10);
  EXPECT_TRUE(Board().socialAuthenitcated());
  ASSERT_FALSE(server.scores.empty()) << "the balance is reported once signed in";
  EXPECT_EQ(server.scores.back()["score"], Chips());
  EXPECT_EQ(Cloud().myStatistic.totalGamePlay, G()._profileInfo.userStatistic.totalGamePlay) << "and the profile synced";
}

TEST_F(ServiceLeaderboardTest, AWriteRefusedAsStaleIsReadAgainAndWhatBothComputersAddedIsKept) {
  Lobby();
  const int64_t first = server.revision;
  ASSERT_GE(first, 1);
  const SAVEDATA synced = Cloud();
  // Both computers start from 0 matches, which is what makes the merged count below 0 + 3 + 7 =
  // 10.
  ASSERT_EQ(synced.myStatistic.totalGamePlay, 0);
  // This computer plays three matches and loses 3,000 chips; another one of the account, from
  // the same copy, plays seven, wins two and comes to 777,777 chips, and writes between this
  // one's read and its write.
  G()._profileInfo.userStatistic.totalGamePlay = 3;
  G().wallet().Debit(3000, economy::ChipReason::Boot);
  SAVEDATA other = synced;
  other.myInfo.username = "Cloud";
  other.myInfo.chip = 777777;
  other.myStatistic.totalGamePlay = 7;
  other.myStatistic.totalGameWon = 2;
  // The hook runs just before this client's write arrives, so the revision it read is out of date
  // by then. The write is refused, the slot is read again and merged, and the second write goes
  // through.
  server.beforePut = [this, other] { server.WriteFromElsewhere(savedata::SerializeObject(other)); };
  toasts->shown.clear();
  Board().SyncCloud();
  client->Flush(10);
  // The starting balance cancels out: base - 3,000 + (777,777 - base) = 774,777, so the check does
  // not depend on what a new profile begins with.
  EXPECT_EQ(Chips(), 777777 - 3000) << "both computers' changes to the chips";
  EXPECT_EQ(StoredChips(), 777777 - 3000);
  EXPECT_EQ(G()._profileInfo.userStatistic.totalGamePlay, 10) << "both computers' matches";
  EXPECT_EQ(G()._profileInfo.userStatistic.totalGameWon, 2);
  EXPECT_EQ(G()._profileInfo.myInfo->username, "Cloud") << "the name of the copy with more games";
  EXPECT_EQ(toasts->shown, (std::vector<std::string>{LeaderboardManager::kRestored}));
  EXPECT_EQ(server.revision, first + 2) << "the other computer's write, then the merged one on it";
  EXPECT_EQ(Cloud().myInfo.chip, 777777 - 3000);
  EXPECT_EQ(Cloud().myStatistic.totalGamePlay, 10);
}

TEST_F(ServiceLeaderboardTest, TheBoardShowsTheServicesPlayersAndNoRobots) {
  Lobby();
  // top, then the player's place among its neighbours; a row in both is shown once.
  platform::Leaderboard b;
  b.ok = true;
  b.top = {{"Chidi", 900, false, 1}, {"Ann", 800, false, 2}};
  b.around = {{"Ann", 800, false, 2}, {"Guest", 700, true, 3}, {"Bo", 600, false, 4}};
  // Five entries go in and four come out, because Ann at rank 2 is in both lists.
  auto rows = LeaderboardManager::RowsOf(b);
  ASSERT_EQ(rows.size(), 4u);
  for (size_t i = 0; i < rows.size(); ++i) EXPECT_EQ(rows[i].rank, static_cast<int>(i) + 1);
  EXPECT_TRUE(rows[2].isUser);
  EXPECT_EQ(rows[3].name, "Bo");

  {
    // The lock covers just this assignment and is released before the tap and the flush, which
    // make the client talk to the server.
    std::lock_guard<std::mutex> lock(server.mutex);
    server.board = nlohmann::json::parse(R"({"entries":[{"rank":1,"name":"Chidi","score":900000},
      {"rank":2,"name":"Guest","score":150000,"you":true}],
      "neighbours":[{"rank":1,"name":"Chidi","score":900000},{"rank":2,"name":"Guest","score":150000,"you":true}]})");
  }
  Dashboard::Inst->OnDashboardButtonClick("leaderboard");
  client->Flush(10);
  engine::Engine::FastForward(1);
  const auto& shown = Board().LeaderboardRows();
  ASSERT_EQ(shown.size(), 2u) << "the service's players, and no robot beside them";
  EXPECT_EQ(shown[0].name, "Chidi");
  EXPECT_FALSE(shown[0].isUser);
  EXPECT_TRUE(shown[1].isUser);
  auto* name = engine::Engine::Find("Dashboard/ScreenRoot/Leaderboard/Popup/Rows/Row1/Name");
  ASSERT_NE(name, nullptr);
  EXPECT_EQ(name->text()->text, "Guest  (you)");
  // Row names count from 0, so Row2 would be a third row. Ranks 1 and 2 follow each other, so no
  // gap row belongs between them either.
  EXPECT_EQ(engine::Engine::Find("Dashboard/ScreenRoot/Leaderboard/Popup/Rows/Row2"), nullptr);
  EXPECT_EQ(engine::Engine::Find("Dashboard/ScreenRoot/Leaderboard/Popup/Rows/Gap"), nullptr) << "no rank left out";
}

TEST(LeaderboardRows, APlayerBelowTheTopSeesTheBestFiveAndItsOwnNeighbours) {
  // Builds entries for a run of consecutive ranks, with scores that fall as the rank number rises
  // and one entry marked as the player.
  auto rank = [](int from, int to, int you) {
    std::vector<platform::LeaderboardEntry> rows;
    for (int r = from; r <= to; ++r) rows.push_back({"P" + std::to_string(r), 1000 - r, r == you, r});
    return rows;
  };
  struct Case {
    int you;
    std::vector<int> shown;
  };
  // Ten rows are shown. A player within the top ten sees ranks 1 to 10; below that it is the best
  // five and the player with two neighbours on each side, so 19 gives 17 to 21. At 11 the lists
  // would join up without a gap, yet the split is still 1 to 5 and 9 to 13.
  for (const Case& c : {Case{3, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}}, Case{10, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
                        Case{19, {1, 2, 3, 4, 5, 17, 18, 19, 20, 21}}, Case{11, {1, 2, 3, 4, 5, 9, 10, 11, 12, 13}},
                        Case{7, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}}}) {
    SCOPED_TRACE(c.you);
    platform::Leaderboard b;
    b.top = rank(1, 10, c.you);
    // Near the top the window is cut at rank 1: for 3 it would otherwise start at -2.
    b.around = rank(std::max(1, c.you - 5), c.you + 5, c.you);
    std::vector<int> got;
    for (const auto& r : LeaderboardManager::RowsOf(b)) got.push_back(r.rank);
    EXPECT_EQ(got, c.shown);
  }
}

TEST_F(ServiceLeaderboardTest, TheProfileMakesALinkCodeAndJoinsAnotherComputersAccountWithOne) {
  Lobby();
  automation::Driver driver;
  // Runs one driver command, then hands over the service's answers and gives the screen half a
  // second to react. The returned answer was taken before that, so the effects of a command have
  // to be looked up afterwards.
  auto run = [&](const std::string& line) {
    auto answer = nlohmann::json::parse(driver.Execute(line));
    client->Flush(10);
    engine::Engine::FastForward(0.5);
    return answer;
  };
  // Gives an empty string when no alert is open, so a missing alert fails the comparison instead
  // of crashing the test.
  auto alert = [] {
    auto* m = engine::Engine::Find("Dashboard/ScreenRoot/Alert/Panel/Message");
    return m && m->text() ? m->text()->text : std::string();
  };
  const std::string at = "Dashboard/ScreenRoot/Profile/Popup/Computers/";
  ASSERT_TRUE(run("tap Dashboard/Dock/profile")["ok"]);
  run("wait 1");
  ASSERT_TRUE(run("tap " + at + "Buttons/link")["ok"]);
  EXPECT_EQ(alert(), std::string(ProfileScript::kLinkMessage) + "\n" + FakeCode());
  EXPECT_TRUE(run("tap Dashboard/ScreenRoot/Alert/Panel/Ok")["ok"]);
  run("wait 1");

  struct Case {
    std::string typed;
    std::string told;
    const char* secret;
  };
  // The order matters: the wrong code comes first and must leave the first account's credential in
  // place, and then the good code, typed in lower case, replaces it.
  for (const Case& c : {Case{"ZZZZ-ZZZZ", ProfileScript::kBadCode, testsupport::FakeGamesServer::kSecret},
                        Case{"k7pq-2mxd", ProfileScript::kJoined, testsupport::FakeGamesServer::kSecondSecret}}) {
    SCOPED_TRACE(c.typed);
    ASSERT_TRUE(run("tap " + at + "Buttons/join")["ok"]);
    // While the code entry is open the buttons are hidden; they have to return after a failure as
    // well, or the second round could not tap join.
    EXPECT_FALSE(engine::Engine::Find(at + "Buttons")->activeSelf());
    EXPECT_EQ(run("type " + at + "CodeEntry/CodeInput " + c.typed)["text"], c.typed);
    ASSERT_TRUE(run("tap " + at + "CodeEntry/joinOk")["ok"]);
    EXPECT_EQ(alert(), c.told);
    EXPECT_TRUE(engine::Engine::Find(at + "Buttons")->activeSelf()) << "the buttons are back";
    // The credential is loaded from the data folder, so this checks what a restart would find and
    // not just what the client holds in memory.
    EXPECT_EQ(platform::desktop::LoadCredential(dataDir)->secret, c.secret);
    EXPECT_TRUE(run("tap Dashboard/ScreenRoot/Alert/Panel/Ok")["ok"]);
    run("wait 1");
  }
}
