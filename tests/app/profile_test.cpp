// The stored profile: its exact text, what a launch reads back, and what it does with
// damaged data.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <nlohmann/json.hpp>

#include "app/profile.hpp"
#include "screens/alert_ui.hpp"
#include "support/app_fixture.hpp"

using testsupport::AppTest;
using testsupport::kSmallRoster;
using testsupport::LibraryWithRoster;

namespace {
// Expected stored text, compared as a whole string, so key order, spacing and default values all
// count. The picture path is pasted in without JSON escaping, so a path holding a quote or
// backslash would not match. The three robots have to agree with kSmallRoster.
std::string FreshProfileText(const std::string& picturePath) {
  return R"({"myInfo":{"id":0,"username":"Guest","chip":150000,"highChip":0,"isFBLogin":false,"FBUrl":"","profileUrl":")" +
         picturePath +
         R"("},"userStatistic":{"totalGamePlay":0,"totalGameWon":0,"highestChipsLevel":0,"highestHandWon":0,)"
         R"("currentLevel":{"Level":1,"TotalPoint":100,"ReachedPoint":0}},"RoboPlayerDetails":[)"
         R"({"id":7,"username":"Ada","chip":3000000,"highChip":0,"isFBLogin":false,"FBUrl":"","profileUrl":""},)"
         R"({"id":8,"username":"Bram","chip":4000000,"highChip":0,"isFBLogin":false,"FBUrl":"","profileUrl":""},)"
         R"({"id":9,"username":"Cleo","chip":5000000,"highChip":0,"isFBLogin":false,"FBUrl":"","profileUrl":""}]})";
}

// Finds the copies set aside for unreadable profiles. rfind with position 0 matches only at the
// start of the name, so it works as a prefix test. Directory order is unspecified, so callers rely
// on the count or on a single entry.
std::vector<std::string> Backups(const std::string& dir) {
  std::vector<std::string> out;
  for (auto& e : std::filesystem::directory_iterator(dir))
    if (e.path().filename().string().rfind("playerInfo.unreadable-", 0) == 0) out.push_back(e.path().string());
  return out;
}
}  // namespace

using ProfileTest = AppTest;

// A first launch keeps the new profile in memory: the key is still absent after booting and after
// two seconds of game time, and appears only through app::Quit. The picture files, in contrast,
// exist right after the boot.
TEST_F(ProfileTest, FirstLaunchCreatesTheDefaultProfileAndStoresItOnlyAtQuit) {
  Boot(LibraryWithRoster(kSmallRoster));
  EXPECT_TRUE(G().isFirst);
  EXPECT_FALSE(engine::PlayerPrefs::HasKey("playerInfo"));
  EXPECT_TRUE(engine::Files::Exists(Path("profilepic.png")));
  EXPECT_TRUE(engine::Files::Exists(Path("icon.png")));
  EXPECT_EQ(G().GameIconPath, Path("icon.png"));
  EXPECT_EQ(G().tempProfilePath, Path("profilepic.png"));
  ASSERT_TRUE(G().profile_pic);
  EXPECT_EQ(G().numOfPlayer, 4);
  engine::Engine::FastForward(2.0);
  EXPECT_FALSE(engine::PlayerPrefs::HasKey("playerInfo"));

  app::Quit();
  // Closing and reopening makes the checks below read what reached the file, not values still held
  // in memory.
  engine::PlayerPrefs::Close();
  engine::PlayerPrefs::Open(Path("prefs.json"));
  EXPECT_EQ(engine::PlayerPrefs::GetString("playerInfo"), FreshProfileText(Path("profilepic.png")));
  // The fallback of -1 tells a missing key apart from a stored 0.
  EXPECT_EQ(engine::PlayerPrefs::GetInt("sound", -1), 1);
  EXPECT_EQ(engine::PlayerPrefs::GetInt("vibrate", -1), 1);
}

TEST_F(ProfileTest, ProfileRoundTripsThroughTheStore) {
  Boot(LibraryWithRoster(kSmallRoster));
  auto& p = G()._profileInfo;
  // Quotes and a non-ASCII letter exercise the escaping in both directions.
  p.myInfo->username = "Zoë \"Z\" Ng";
  // Above 4294967295, so a balance squeezed through 32 bits anywhere on the way would come back
  // changed.
  p.myInfo->chip = 9876543210LL;
  p.myInfo->highChip = 160000;
  p.userStatistic.totalGamePlay = 12;
  p.userStatistic.currentLevel = {3, 300, 40};
  p.RoboPlayerDetails[1]->chip = 123;  // a robot keeps its reduced balance
  // Taken before the relaunch, because p refers into the running game's state. The comparison
  // afterwards goes through G() again for the same reason.
  std::string before = profile_json::Write(p);
  Relaunch(LibraryWithRoster(kSmallRoster));
  EXPECT_FALSE(G().isFirst);
  EXPECT_EQ(profile_json::Write(G()._profileInfo), before);
  EXPECT_EQ(G()._profileInfo.RoboPlayerDetails.size(), 3u);  // no roster appended again
  EXPECT_TRUE(Backups(dataDir).empty());
}

// Only an exact 1 switches a setting on. Any other number reads as off, and the next save
// normalises it: a stored 2 gives false and is written back as 0.
TEST_F(ProfileTest, SoundAndVibrationAreOnOnlyForOne) {
  struct Row {
    int stored;
    bool on;
  } rows[] = {{1, true}, {0, false}, {2, false}, {-1, false}};
  for (const auto& r : rows) {
    // The first boot opens the store so that the values can be planted; the second one is the
    // launch under test and reads them back.
    Boot();
    engine::PlayerPrefs::SetInt("sound", r.stored);
    engine::PlayerPrefs::SetInt("vibrate", r.stored);
    engine::PlayerPrefs::Save();
    Boot();
    EXPECT_EQ(G().isSound, r.on) << r.stored;
    EXPECT_EQ(G().isVibrate, r.on) << r.stored;
    G().SaveData();
    EXPECT_EQ(engine::PlayerPrefs::GetInt("sound"), r.on ? 1 : 0);
  }
}

// Covers two kinds of loss: the picture file is gone, then it is present but undecodable. In both
// cases the default picture is put back, and a damaged file is also kept under another name.
TEST_F(ProfileTest, MissingOrDamagedPictureIsRestoredAndThePathRefreshed) {
  Boot();
  // A stale path goes into the saved profile, so the next launch has to replace it with the real
  // location instead of trusting the stored one.
  G()._profileInfo.myInfo->profileUrl = "/somewhere/else.png";
  app::Quit();
  std::filesystem::remove(Path("profilepic.png"));
  Boot();
  EXPECT_TRUE(engine::Files::Exists(Path("profilepic.png")));
  EXPECT_EQ(G()._profileInfo.myInfo->profileUrl, Path("profilepic.png"));
  ASSERT_TRUE(G().profile_pic);
  EXPECT_EQ(G().profile_pic->rect.w, G().defaultPic->width);

  engine::Files::WriteAtomic(Path("profilepic.png"), "not a picture");
  Relaunch();
  ASSERT_TRUE(G().profile_pic);
  auto bytes = engine::Files::ReadAll(Path("profilepic.png"));
  ASSERT_TRUE(bytes);
  EXPECT_TRUE(engine::DecodePNG(*bytes));  // the default stands in again
  // Set when at least one entry carries the prefix; the rest of the name is not checked.
  bool keptAside = false;
  for (auto& e : std::filesystem::directory_iterator(dataDir))
    keptAside |= e.path().filename().string().rfind("profilepic.png.unreadable-", 0) == 0;
  EXPECT_TRUE(keptAside);
}

// Each row plants a stored text and checks what survives. Damage is handled per field where the
// JSON parses: a robot list of one good record and a bare 5 keeps the record and the chip of 500,
// but still causes a backup. Text that does not parse, or nests too deep, gives up everything, so
// its chip falls back to 150000.
TEST_F(ProfileTest, UnreadableStoredProfileIsKeptAndDefaultsFillTheGaps) {
  struct Row {
    const char* name;
    std::string stored;
    int64_t chip;         // what the user ends up with
    size_t robots;        // robot records read back
    // True when some of the text could not be read. Absent keys do not count, nor does a number
    // merely outside its range: -5 becomes 0 without a backup, while 18446744073709551615 does not
    // fit a signed 64-bit integer and counts as unreadable.
    bool expectBackup;
  } rows[] = {
      {"not json", "{\"myInfo\":{\"chip\":99", 150000, 0, true},
      {"not an object", "[1,2,3]", 150000, 0, true},
      {"wrong type kept default", R"({"myInfo":{"chip":"lots","username":"Kim"},"RoboPlayerDetails":[]})", 150000, 0, true},
      {"bad robot entry", R"({"myInfo":{"chip":500},"RoboPlayerDetails":[{"id":7,"chip":10},5]})", 500, 1, true},
      {"absent keys keep defaults", R"({"myInfo":{"chip":777}})", 777, 0, false},
      {"chip beyond 64 bits", R"({"myInfo":{"chip":18446744073709551615}})", 150000, 0, true},
      {"nested too deep", R"({"myInfo":{"chip":500},"extra":)" + std::string(100, '[') + std::string(100, ']') + "}",
       150000, 0, true},
      {"chip out of range is brought to its bound", R"({"myInfo":{"chip":-5}})", 0, 0, false},
  };
  for (const auto& r : rows) {
    // Removes the copies left by the previous row, so that the count below belongs to this row
    // alone.
    for (auto& b : Backups(dataDir)) std::filesystem::remove(b);
    // The text is written straight to the store and the store closed again, so the boot meets it
    // as data left by an earlier run.
    engine::PlayerPrefs::Open(Path("prefs.json"));
    engine::PlayerPrefs::SetString("playerInfo", r.stored);
    engine::PlayerPrefs::Save();
    engine::PlayerPrefs::Close();
    engine::Log::Clear();
    Boot();
    ASSERT_TRUE(GameUtility::Inst) << r.name;
    // A stored profile makes this a later launch even when nothing in it can be read.
    EXPECT_FALSE(G().isFirst) << r.name;
    EXPECT_EQ(G()._profileInfo.myInfo->chip, r.chip) << r.name;
    EXPECT_EQ(G()._profileInfo.RoboPlayerDetails.size(), r.robots) << r.name;
    auto backups = Backups(dataDir);
    if (r.expectBackup) {
      ASSERT_EQ(backups.size(), 1u) << r.name;
      // The backup has to hold the original text unchanged, including the parts that were read
      // successfully.
      EXPECT_EQ(engine::Files::ReadText(backups[0]).value_or(""), r.stored) << r.name;
      EXPECT_TRUE(engine::Log::Contains("stored profile could not be fully read")) << r.name;
    } else {
      EXPECT_TRUE(backups.empty()) << r.name;
    }
  }
}

// An id must be a JSON integer: "6", 7.5 and a missing id are skipped with a log line, leaving ids
// 5 and 8. The log numbers entries by their position in the input, from 0, so the entry without an
// id is 4 although only two were accepted before it.
TEST(Roster, EntriesAreReadAsWrittenAndBadIdsSkipped) {
  engine::Log::SetEchoEnabled(false);
  engine::Log::Clear();
  std::vector<PlayerDetailPtr> out;
  profile_json::AppendRoster(
      R"([{"id":5,"un":"Ana","chip":"3000001"},{"id":"6","un":"Ben","chip":3},{"id":7.5,"un":"Cy","chip":1},
          {"id":8,"un":"Dee","chip":3000001},{"un":"NoId","chip":1}])",
      out);
  ASSERT_EQ(out.size(), 2u);
  EXPECT_EQ(out[0]->id, 5);
  EXPECT_EQ(out[0]->username, "Ana");
  EXPECT_EQ(out[0]->chip, 3000001);
  EXPECT_EQ(out[1]->chip, out[0]->chip);  // digits as a string or as a number: the same balance
  EXPECT_EQ(out[1]->profileUrl, "");
  EXPECT_EQ(out[1]->highChip, 0);
  EXPECT_TRUE(engine::Log::Contains("robot roster entry 1 has no integer \"id\""));
  EXPECT_TRUE(engine::Log::Contains("robot roster entry 2"));
  EXPECT_TRUE(engine::Log::Contains("robot roster entry 4"));
  // AppendRoster adds to what the vector holds, so it is emptied before checking that bad text
  // adds nothing.
  out.clear();
  profile_json::AppendRoster("not json", out);
  EXPECT_TRUE(out.empty());
}

// Values beyond a limit are replaced by the nearest bound and logged. A value exactly on the limit
// passes silently, which the rows with clamped false check: 100000000000000000 is kMaxChips itself
// and gives no log line.
TEST(StoredProfile, NumbersOutOfRangeAreBroughtToTheirBoundsWithALogLine) {
  using namespace profile_limits;
  engine::Log::SetEchoEnabled(false);
  struct Row {
    const char* stored;
    // A JSON pointer into the rewritten text, which lets one check reach any field, including
    // those inside a robot record.
    const char* field;  // where Write puts the value read
    int64_t read;
    bool clamped;
  } rows[] = {
      {R"({"myInfo":{"chip":-1}})", "/myInfo/chip", 0, true},
      {R"({"myInfo":{"chip":9223372036854775807}})", "/myInfo/chip", kMaxChips, true},
      {R"({"myInfo":{"chip":100000000000000000}})", "/myInfo/chip", kMaxChips, false},
      {R"({"myInfo":{"highChip":-9223372036854775808}})", "/myInfo/highChip", 0, true},
      {R"({"userStatistic":{"totalGamePlay":2147483647}})", "/userStatistic/totalGamePlay", kMaxCount, true},
      {R"({"userStatistic":{"totalGameWon":-1}})", "/userStatistic/totalGameWon", 0, true},
      {R"({"userStatistic":{"totalGameWon":1000000000}})", "/userStatistic/totalGameWon", kMaxCount, false},
      {R"({"userStatistic":{"highestChipsLevel":4611686018427387904}})", "/userStatistic/highestChipsLevel", kMaxChips,
       true},
      {R"({"userStatistic":{"highestHandWon":-5}})", "/userStatistic/highestHandWon", 0, true},
      {R"({"userStatistic":{"currentLevel":{"Level":2147483647}}})", "/userStatistic/currentLevel/Level", kMaxLevel,
       true},
      {R"({"userStatistic":{"currentLevel":{"Level":10000000}}})", "/userStatistic/currentLevel/Level", kMaxLevel,
       false},
      {R"({"userStatistic":{"currentLevel":{"TotalPoint":2147483000}}})", "/userStatistic/currentLevel/TotalPoint",
       kMaxLevel, true},
      {R"({"userStatistic":{"currentLevel":{"ReachedPoint":-2147483648}}})",
       "/userStatistic/currentLevel/ReachedPoint", 0, true},
      {R"({"RoboPlayerDetails":[{"id":7,"chip":-100}]})", "/RoboPlayerDetails/0/chip", 0, true},
      {R"({"RoboPlayerDetails":[{"id":7,"highChip":9000000000000000000}]})", "/RoboPlayerDetails/0/highChip",
       kMaxChips, true},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.stored);
    engine::Log::Clear();
    auto result = profile_json::Read(r.stored);
    // Clamping is logged but is not reported as a problem, unlike a value of the wrong type.
    EXPECT_TRUE(result.problems.empty());
    auto written = nlohmann::json::parse(profile_json::Write(result.profile));
    EXPECT_EQ(written.at(nlohmann::json::json_pointer(r.field)).get<int64_t>(), r.read);
    EXPECT_EQ(engine::Log::Contains("out of range"), r.clamped);
  }

  engine::Log::Clear();
  std::vector<PlayerDetailPtr> robots;
  // The same limits apply to roster entries. The string 9000000000000000000 still fits in 64 bits,
  // so it is the limit and not the parsing that lowers it; entry 2 sits on the limit and must not
  // be logged.
  profile_json::AppendRoster(
      R"([{"id":1,"chip":-5},{"id":2,"chip":"9000000000000000000"},{"id":3,"chip":100000000000000000}])", robots);
  ASSERT_EQ(robots.size(), 3u);
  EXPECT_EQ(robots[0]->chip, 0);
  EXPECT_EQ(robots[1]->chip, kMaxChips);
  EXPECT_EQ(robots[2]->chip, kMaxChips);
  EXPECT_TRUE(engine::Log::Contains("robot roster entry 0 has \"chip\" -5"));
  EXPECT_TRUE(engine::Log::Contains("robot roster entry 1"));
  EXPECT_FALSE(engine::Log::Contains("robot roster entry 2"));
}

// The dialogs on screen that say the progress was not saved.
int NotSavedAlerts() {
  int n = 0;
  // A std::function because the lambda calls itself; it captures its own variable by reference and
  // so is usable only within this call.
  std::function<void(const engine::Node&)> walk = [&](const engine::Node& node) {
    // The title is checked step by step since any link may be null. Nodes already being destroyed
    // are left out, so a dismissed dialog does not count while it is still in the tree.
    if (const AlertUI* a = node.GetComponent<AlertUI>(); a && a->title && a->title->text() &&
                                                        a->title->text()->text == "Not saved" && !node.IsDestroying())
      ++n;
    for (const auto& c : node.children()) walk(*c);
  };
  walk(engine::Engine::SceneRoot());
  return n;
}

// A profile that cannot be saved is said on screen, not only in the log: once for each run of
// failed saves, again after a save has succeeded in between; and the failure, naming the file,
// outlives the game for the program's end.
TEST_F(ProfileTest, AProfileThatCannotBeSavedIsToldOnScreen) {
  Boot(LibraryWithRoster(kSmallRoster));
  RunUntilLobby();
  // Starting from zero, so that the counts below come from the failures made here.
  ASSERT_EQ(NotSavedAlerts(), 0);
  // A folder in the file's place once the game is running: no rename can replace it, as root too.
  std::filesystem::remove(Path("prefs.json"));
  std::filesystem::create_directory(Path("prefs.json"));

  // The Hi-Lo stake is saved the moment it is taken.
  ASSERT_TRUE(nlohmann::json::parse(driver.Execute("tap Dashboard/Modes/hiloGame"))["ok"].get<bool>());
  engine::Engine::FastForward(1.0);
  const std::string stake = "Dashboard/ScreenRoot/HiLo/Popup/BetSelection/";
  ASSERT_EQ(nlohmann::json::parse(driver.Execute("type " + stake + "BetInputText 100"))["text"], "100");
  ASSERT_TRUE(nlohmann::json::parse(driver.Execute("tap " + stake + "playnow"))["ok"].get<bool>());
  // The stake leaves the balance in memory although the save fails: 150000 - 100 = 149900.
  ASSERT_EQ(G()._profileInfo.myInfo->chip, 150000 - 100);
  engine::Engine::FastForward(0.5);
  ASSERT_EQ(NotSavedAlerts(), 1);
  // Stops the test before the pointer is used below.
  ASSERT_NE(AlertUI::Inst, nullptr);
  EXPECT_EQ(AlertUI::Inst->msg->text()->text,
            "Your progress could not be saved: the game's data folder cannot be written. It is tried again at "
            "the next change.");
  EXPECT_TRUE(AlertUI::Inst->OkBtn->activeSelf());
  // Dismissed, it does not come back while the saves go on failing.
  ASSERT_TRUE(nlohmann::json::parse(driver.Execute("back"))["ok"].get<bool>());
  engine::Engine::FastForward(1.0);
  EXPECT_EQ(NotSavedAlerts(), 0);
  // A further failure within the same run, which must not bring up a second dialog.
  G().SaveData();
  engine::Engine::FastForward(0.5);
  EXPECT_EQ(NotSavedAlerts(), 0) << "one dialog for one run of failures";

  // The folder writable again: the next save goes through, and a later failure is told anew.
  std::filesystem::remove(Path("prefs.json"));
  G().SaveData();
  engine::Engine::FastForward(0.5);
  EXPECT_EQ(engine::PlayerPrefs::SaveError(), "");
  // The balance changed during the failures was kept in memory, so the first successful save
  // stores 149900.
  EXPECT_EQ(StoredProfile()["myInfo"]["chip"], 150000 - 100);
  EXPECT_EQ(NotSavedAlerts(), 0);
  // Blocks the file again; the success in between is what allows a new dialog.
  std::filesystem::remove(Path("prefs.json"));
  std::filesystem::create_directory(Path("prefs.json"));
  G().SaveData();
  engine::Engine::FastForward(0.5);
  EXPECT_EQ(NotSavedAlerts(), 1);

  app::Shutdown();
  // Read after the shutdown, to show that the error remains available. The ending is the system's
  // own text for the failed rename onto a folder.
  EXPECT_EQ(engine::PlayerPrefs::SaveError(), "cannot save " + Path("prefs.json") + ": Is a directory");
}

// The outer object counts as one level. With kMaxDepth - 1 brackets inside it the text is exactly
// at the limit and is read; one more bracket goes over.
TEST(StoredProfile, TextNestedTooDeepIsNotRead) {
  const std::string limit(engine::PlayerPrefs::kMaxDepth - 1, '[');
  const std::string closing(limit.size(), ']');
  EXPECT_TRUE(profile_json::Read(R"({"myInfo":{"chip":5},"x":)" + limit + closing + "}").problems.empty());
  auto deep = profile_json::Read(R"({"myInfo":{"chip":5},"x":[)" + limit + closing + "]}");
  // The chip of 5 comes before the deep part but is not taken either: the whole text is refused
  // and the default stays.
  EXPECT_EQ(deep.profile.myInfo->chip, PlayerDetail{}.chip);
  ASSERT_EQ(deep.problems.size(), 1u);
  EXPECT_NE(deep.problems[0].find("deeper"), std::string::npos);
}

// The byte 0xFF cannot occur in valid UTF-8, and nlohmann's dump throws on it by default. Write
// has to substitute U+FFFD, the bytes EF BF BD, so one bad name does not prevent the profile from
// being written and read back.
TEST(StoredProfile, ANameWithBadBytesIsWrittenWithReplacementCharacters) {
  ProfileData p;
  p.myInfo->username = "Kim\xff";
  auto back = profile_json::Read(profile_json::Write(p));
  EXPECT_TRUE(back.problems.empty());
  EXPECT_EQ(back.profile.myInfo->username, "Kim\xEF\xBF\xBD");
}
