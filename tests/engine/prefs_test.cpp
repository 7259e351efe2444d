// Stored preferences: what survives a reopen, and what a crash or a damaged file leaves behind.
#include <gtest/gtest.h>

#include <fstream>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <random>
#include <string>
#include <vector>

#include "engine/files.hpp"
#include "engine/log.hpp"
#include "engine/prefs.hpp"

using namespace engine;
namespace fs = std::filesystem;
using Json = nlohmann::json;

namespace {
std::vector<std::string> NamesStartingWith(const std::string& dir, const std::string& prefix) {
  std::vector<std::string> out;
  for (auto& e : fs::directory_iterator(dir))
    if (e.path().filename().string().rfind(prefix, 0) == 0) out.push_back(e.path().filename().string());
  std::sort(out.begin(), out.end());
  return out;
}

// The file as a reader would find it: parsed, or discarded when torn or missing.
Json ReadBack(const std::string& path) {
  auto text = Files::ReadText(path);
  if (!text) return Json(Json::value_t::discarded);
  return Json::parse(*text, nullptr, false);
}
}  // namespace

class PrefsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Log::SetEchoEnabled(false);
    Log::Clear();
    char templ[] = "/tmp/tarnwick-prefs-XXXXXX";
    ASSERT_NE(::mkdtemp(templ), nullptr);
    dir = templ;
    path = dir + "/prefs.json";
  }
  void TearDown() override {
    Files::SetAtomicWriteProbe(nullptr);
    PlayerPrefs::Close();
    fs::remove_all(dir);
  }
  std::string dir, path;
};

TEST_F(PrefsTest, ValuesSurviveSaveCloseAndReopen) {
  PlayerPrefs::Open(path);
  PlayerPrefs::SetInt("chips", -2147483647 - 1);
  PlayerPrefs::SetInt("level", 12);
  PlayerPrefs::SetFloat("volume", 0.35f);
  PlayerPrefs::SetString("name", "Zoë \"Z\" \\ Ng\n👍");
  PlayerPrefs::SetString("gone", "x");
  PlayerPrefs::DeleteKey("gone");
  ASSERT_TRUE(PlayerPrefs::Save());
  PlayerPrefs::SetInt("unsaved", 1);  // changes after the last save are not on disk
  PlayerPrefs::Close();

  PlayerPrefs::Open(path);
  EXPECT_EQ(PlayerPrefs::GetInt("chips"), -2147483647 - 1);
  EXPECT_EQ(PlayerPrefs::GetInt("level"), 12);
  EXPECT_EQ(PlayerPrefs::GetFloat("volume"), 0.35f);
  EXPECT_EQ(PlayerPrefs::GetString("name"), "Zoë \"Z\" \\ Ng\n👍");
  EXPECT_FALSE(PlayerPrefs::HasKey("gone"));
  EXPECT_FALSE(PlayerPrefs::HasKey("unsaved"));
  EXPECT_EQ(PlayerPrefs::GetInt("missing", 7), 7);
  EXPECT_EQ(PlayerPrefs::GetString("level", "default"), "default");  // the wrong type reads as absent
  EXPECT_EQ(PlayerPrefs::FilePath(), path);
  EXPECT_EQ(ReadBack(path)["level"], 12);
}

TEST_F(PrefsTest, AStoredWholeNumberOutsideTheIntRangeReadsAsTheDefault) {
  // Above INT64_MAX the reader holds a number unsigned; read as signed it came back as -1.
  for (const char* number : {"2147483648", "-2147483649", "9223372036854775808", "18446744073709551615"}) {
    SCOPED_TRACE(number);
    std::ofstream(path) << "{\"n\":" << number << ",\"ok\":2147483647}";
    PlayerPrefs::Close();
    PlayerPrefs::Open(path);
    EXPECT_EQ(PlayerPrefs::GetInt("n", 1), 1);
    EXPECT_EQ(PlayerPrefs::GetInt("ok"), 2147483647);
  }
}

TEST_F(PrefsTest, SaveStoppedAtAnyStepLeavesTheOldOrTheNewFile) {
  struct Case {
    const char* step;
    bool newContent;  // only once the rename is done does the new file take the name
  };
  const Case cases[] = {
      {"open", false}, {"partial", false}, {"written", false}, {"synced", false}, {"renamed", true}};
  const std::string oldValue(2000, 'o');
  const std::string newValue(300000, 'n');  // large enough to take several pages
  for (const auto& c : cases) {
    SCOPED_TRACE(c.step);
    PlayerPrefs::Open(path);
    PlayerPrefs::DeleteAll();
    PlayerPrefs::SetString("v", oldValue);
    ASSERT_TRUE(PlayerPrefs::Save());

    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      const char* stopAt = c.step;
      Files::SetAtomicWriteProbe([stopAt](const char* step) {
        if (std::strcmp(step, stopAt) == 0) ::_exit(0);
      });
      PlayerPrefs::SetString("v", newValue);
      PlayerPrefs::Save();
      ::_exit(3);  // the save ran to its end without passing the step
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 0) << "the save never reported this step";

    Json back = ReadBack(path);
    ASSERT_FALSE(back.is_discarded()) << "torn file";
    EXPECT_EQ(back["v"], c.newContent ? newValue : oldValue);
    // The parent's own store still holds what it saved; reopening reads the file.
    PlayerPrefs::Close();
    PlayerPrefs::Open(path);
    EXPECT_EQ(PlayerPrefs::GetString("v"), c.newContent ? newValue : oldValue);
    EXPECT_TRUE(NamesStartingWith(dir, "prefs.json.tmp-").empty());
  }
}

TEST_F(PrefsTest, KillingASavingProcessNeverLeavesATornFile) {
  auto blobFor = [](int i) { return std::string(200000 + i, static_cast<char>('a' + i % 26)); };
  PlayerPrefs::Open(path);
  PlayerPrefs::SetInt("n", 0);
  PlayerPrefs::SetString("blob", blobFor(0));
  // Kills land anywhere within a few saves: the wait is scaled by what one save costs here.
  auto t0 = std::chrono::steady_clock::now();
  ASSERT_TRUE(PlayerPrefs::Save());
  auto saveMicros = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - t0);
  std::mt19937 rng(20240611);
  std::uniform_int_distribution<long> waitMicros(0, 3 * saveMicros.count() + 200);
  int killedMidSave = 0;
  size_t leftBehind = 0;
  for (int round = 0; round < 50; ++round) {
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      ::close(ready[0]);
      for (int i = 1;; ++i) {
        PlayerPrefs::SetInt("n", i);
        PlayerPrefs::SetString("blob", blobFor(i));
        PlayerPrefs::Save();
        if (i == 1 && ::write(ready[1], "s", 1) != 1) ::_exit(4);
      }
    }
    ::close(ready[1]);
    char byte = 0;
    ASSERT_EQ(::read(ready[0], &byte, 1), 1);  // one save of the child's has landed
    ::close(ready[0]);
    // Real time on purpose: the point is a process dying at an arbitrary instant of a save.
    auto until = std::chrono::steady_clock::now() + std::chrono::microseconds(waitMicros(rng));
    while (std::chrono::steady_clock::now() < until) {
    }
    ::kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status));

    Json back = ReadBack(path);
    ASSERT_FALSE(back.is_discarded()) << "round " << round;
    int n = back["n"].get<int>();
    EXPECT_GE(n, 1) << "round " << round;
    EXPECT_EQ(back["blob"].get<std::string>(), blobFor(n)) << "round " << round;
    auto temporaries = NamesStartingWith(dir, "prefs.json.tmp-");  // one per killed writer
    killedMidSave += temporaries.size() > leftBehind;
    leftBehind = temporaries.size();
  }
  // Opening cleans up what the killed saves left half written.
  PlayerPrefs::Close();
  PlayerPrefs::Open(path);
  EXPECT_TRUE(NamesStartingWith(dir, "prefs.json.tmp-").empty());
  EXPECT_TRUE(PlayerPrefs::HasKey("blob"));
  RecordProperty("rounds_killed_mid_save", killedMidSave);
}

TEST_F(PrefsTest, UnreadableFileIsMovedAsideAndTheStoreStartsEmpty) {
  const std::string damaged[] = {"{not json", "[1, 2, 3]", "\"just text\"", std::string("\x00\x01", 2)};
  std::vector<std::string> asides;
  for (const auto& text : damaged) {
    SCOPED_TRACE(text);
    ASSERT_TRUE(Files::Write(path, std::vector<uint8_t>(text.begin(), text.end())));
    Log::Clear();
    PlayerPrefs::Close();
    PlayerPrefs::Open(path);
    EXPECT_EQ(PlayerPrefs::DumpJson(), "{}");
    EXPECT_FALSE(Files::Exists(path));
    auto now = NamesStartingWith(dir, "prefs.json.unreadable-");
    ASSERT_EQ(now.size(), asides.size() + 1) << "an earlier copy was overwritten";
    std::string added;
    for (auto& name : now)
      if (std::find(asides.begin(), asides.end(), name) == asides.end()) added = name;
    asides = now;
    EXPECT_EQ(Files::ReadText(dir + "/" + added), text);
    EXPECT_TRUE(Log::Contains(added)) << "no log line names " << added;
  }
  // The store works on: the next save makes a fresh file and leaves the copies alone.
  PlayerPrefs::SetInt("fresh", 1);
  ASSERT_TRUE(PlayerPrefs::Save());
  EXPECT_EQ(ReadBack(path)["fresh"], 1);
  EXPECT_EQ(NamesStartingWith(dir, "prefs.json.unreadable-"), asides);
}

// A store that is there but cannot be read (here a folder where the file should be; a file the
// user may not read fails the same way) is somebody's profile: it is never saved over.
TEST_F(PrefsTest, AStoreThatCannotBeReadIsNeverSavedOver) {
  fs::create_directory(path);
  std::ofstream(path + "/keep") << "mine";
  PlayerPrefs::Open(path);
  EXPECT_NE(PlayerPrefs::OpenError().find("cannot read " + path), std::string::npos) << PlayerPrefs::OpenError();
  PlayerPrefs::SetInt("chips", 1);
  EXPECT_FALSE(PlayerPrefs::Save());
  EXPECT_TRUE(fs::is_directory(path));
  EXPECT_TRUE(fs::exists(path + "/keep"));
  EXPECT_TRUE(NamesStartingWith(dir, "prefs.json.").empty()) << "nothing was moved aside or written beside it";

  fs::remove_all(path);
  PlayerPrefs::Close();
  PlayerPrefs::Open(path);
  EXPECT_EQ(PlayerPrefs::OpenError(), "") << "a missing store is a first launch";
  EXPECT_TRUE(PlayerPrefs::Save());
}

// A save that fails is remembered, naming the file, until one succeeds; the session's end still
// knows it after the store is closed, and the next session starts without it.
TEST_F(PrefsTest, AFailedSaveIsKeptNamingTheFileUntilASaveSucceeds) {
  PlayerPrefs::Open(path);
  PlayerPrefs::SetInt("chips", 1);
  ASSERT_TRUE(PlayerPrefs::Save());
  EXPECT_EQ(PlayerPrefs::SaveError(), "");
  // Something put in the file's place after it was read: as root too, a rename cannot replace
  // a folder with a file.
  fs::remove(path);
  fs::create_directory(path);
  PlayerPrefs::SetInt("chips", 2);
  EXPECT_FALSE(PlayerPrefs::Save());
  EXPECT_EQ(PlayerPrefs::SaveError(), "cannot save " + path + ": " + std::strerror(EISDIR));
  EXPECT_TRUE(NamesStartingWith(dir, "prefs.json.tmp").empty()) << "the temporary is gone";
  PlayerPrefs::Close();
  EXPECT_EQ(PlayerPrefs::SaveError(), "cannot save " + path + ": " + std::strerror(EISDIR)) << "kept past Close()";

  fs::remove(path);
  PlayerPrefs::Open(path);
  EXPECT_EQ(PlayerPrefs::SaveError(), "") << "a new session";
  PlayerPrefs::SetInt("chips", 3);
  fs::create_directory(path);
  EXPECT_FALSE(PlayerPrefs::Save());
  EXPECT_NE(PlayerPrefs::SaveError(), "");
  fs::remove(path);
  EXPECT_TRUE(PlayerPrefs::Save());
  EXPECT_EQ(PlayerPrefs::SaveError(), "") << "the last save reached the disk";
  EXPECT_EQ(ReadBack(path)["chips"], 3);
}

TEST_F(PrefsTest, OpenRemovesStaleTemporariesOnly) {
  for (const char* name : {"prefs.json.tmp-123", "prefs.json.tmp-99999", "other.json.tmp-5", "prefs.json.bak"})
    ASSERT_TRUE(Files::Write(dir + "/" + name, {'{', '}'}));
  PlayerPrefs::Open(path);
  EXPECT_TRUE(NamesStartingWith(dir, "prefs.json.tmp-").empty());
  EXPECT_TRUE(Files::Exists(dir + "/other.json.tmp-5"));
  EXPECT_TRUE(Files::Exists(dir + "/prefs.json.bak"));
  EXPECT_TRUE(Log::Contains("prefs.json.tmp-123"));
}

TEST_F(PrefsTest, AFileNestedTooDeepIsMovedAsideUnreadAndSavesGoOn) {
  // An object holding arrays, `depth` levels in all.
  auto nested = [](const std::string& before, int depth) {
    return "{" + before + "\"a\":" + std::string(depth - 1, '[') + std::string(depth - 1, ']') + "}";
  };
  struct Row {
    const char* name;
    std::string text;
    bool read;
  } rows[] = {
      {"at the limit", nested("", PlayerPrefs::kMaxDepth), true},
      {"one past it", nested("", PlayerPrefs::kMaxDepth + 1), false},
      {"an extra key a hundred thousand deep", nested(R"("chips":5,)", 100000), false},
      {"brackets inside a string", R"({"a":")" + std::string(1000, '[') + R"("})", true},
      {"brackets after an escaped quote", R"({"a":"\")" + std::string(1000, '{') + R"("})", true},
      {"brackets after an escaped backslash", nested(R"("b":"\\",)", PlayerPrefs::kMaxDepth + 1), false},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    for (auto& name : NamesStartingWith(dir, "prefs.json.unreadable-")) fs::remove(dir + "/" + name);
    ASSERT_TRUE(Files::WriteAtomic(path, r.text));
    Log::Clear();
    PlayerPrefs::Close();
    PlayerPrefs::Open(path);
    EXPECT_EQ(PlayerPrefs::HasKey("a"), r.read);
    const auto asides = NamesStartingWith(dir, "prefs.json.unreadable-");
    EXPECT_EQ(asides.size(), r.read ? 0u : 1u);
    if (!r.read) {
      EXPECT_EQ(PlayerPrefs::DumpJson(), "{}");
      ASSERT_EQ(asides.size(), 1u);
      EXPECT_EQ(Files::ReadText(dir + "/" + asides[0]), r.text);
      EXPECT_TRUE(Log::Contains("deeper than"));
    }
    PlayerPrefs::SetInt("n", 1);
    ASSERT_TRUE(PlayerPrefs::Save());
    EXPECT_EQ(ReadBack(path)["n"], 1);
  }
}

TEST_F(PrefsTest, BadBytesInAStringAreSavedAsReplacementCharacters) {
  PlayerPrefs::Open(path);
  PlayerPrefs::SetString("name", "Zo\xff\xfe");
  PlayerPrefs::SetInt("n", 3);
  EXPECT_EQ(PlayerPrefs::RawJson("name"), "\"Zo\xEF\xBF\xBD\xEF\xBF\xBD\"");
  EXPECT_EQ(Json::parse(PlayerPrefs::DumpJson())["n"], 3);
  ASSERT_TRUE(PlayerPrefs::Save());
  EXPECT_TRUE(Log::Contains("not valid UTF-8"));
  PlayerPrefs::Close();
  PlayerPrefs::Open(path);
  EXPECT_EQ(PlayerPrefs::GetString("name"), "Zo\xEF\xBF\xBD\xEF\xBF\xBD");
  EXPECT_EQ(PlayerPrefs::GetInt("n"), 3);
}
