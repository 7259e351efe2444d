// The data folder against entries someone else put there: a read takes a regular file only, up to
// its cap, and never waits; a write never goes through a link or into a FIFO; a kept copy never
// replaces an earlier one; and with no usable folder in the environment there is no default.
#include "engine/files.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/log.hpp"
#include "engine/prefs.hpp"

using namespace engine;
namespace fs = std::filesystem;

namespace {

// Runs `body` in a child process under a watchdog and, where no sanitizer reserves the address
// space, a memory cap: a read stuck on a FIFO, or one that never ends (a link to /dev/zero),
// fails its own case instead of hanging the suite or the machine. The child's exit code, or -1
// when it was killed.
int InChild(const std::function<int()>& body) {
  // The child works on a copy of this process's memory, so what it logs or sets in the preferences
  // is lost with it; only its exit code and its changes on disk come back. Tests that need the log
  // or an error text therefore repeat the call in the parent. -2 means that fork or waitpid itself
  // failed.
  pid_t child = ::fork();
  if (child < 0) return -2;
  if (child == 0) {
    ::alarm(20);
#if !defined(__SANITIZE_ADDRESS__)
    // 2 GiB, as both the soft and the hard limit. The shift is done in rlim_t because 2 << 30 does
    // not fit a 32-bit int.
    rlimit cap{rlim_t{2} << 30, rlim_t{2} << 30};
    ::setrlimit(RLIMIT_AS, &cap);
#endif
    ::_exit(body());
  }
  int status = 0;
  if (::waitpid(child, &status, 0) != child) return -2;
  // A child ended by a signal, such as SIGALRM from the watchdog or the abort after an uncaught
  // bad_alloc, has no exit status and gives -1. An exit status keeps only eight bits, so a body
  // must return a small non-negative number.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Drops the status and returns just the bytes. As it goes through Files::Read, a link at `path` is
// refused and not followed, so a match also means that a regular file is there.
std::string Slurp(const std::string& path) {
  auto r = Files::Read(path, size_t{64} << 20);
  return std::string(r.bytes.begin(), r.bytes.end());
}

// A failed ASSERT leaves only this helper, not the test that called it; the test is marked as
// failed but runs on.
void Put(const std::string& path, const std::string& text) {
  ASSERT_TRUE(Files::WriteAtomic(path, text)) << path;
}

// Whether `name` is "<base>.unreadable-<yyyymmddThhmmssZ>-<reason>[-<n>]".
bool KeptUnderScheme(const std::string& name, const std::string& base, const std::string& reason) {
  // "playerInfo.unreadable-20250301T100000Z-wrong-type-1" splits into the head, a stamp of 17
  // characters with its closing dash, the reason "wrong-type" and the counter "-1".
  const std::string head = base + ".unreadable-";
  if (name.rfind(head, 0) != 0) return false;
  const std::string rest = name.substr(head.size());
  const std::string shape = "ddddddddTddddddZ-";
  // Must come before the loop and the compare: both index into `rest` on the strength of this
  // length.
  if (rest.size() < shape.size() + reason.size()) return false;
  // In `shape` a 'd' stands for one digit and any other character for itself. The cast is needed
  // because isdigit is undefined for a negative char.
  for (size_t i = 0; i < shape.size(); ++i)
    if (shape[i] == 'd' ? !std::isdigit(static_cast<unsigned char>(rest[i])) : rest[i] != shape[i])
      return false;
  if (rest.compare(shape.size(), reason.size(), reason) != 0) return false;
  const std::string counter = rest.substr(shape.size() + reason.size());
  if (counter.empty()) return true;
  // A counter is a dash and at least one digit, so a name that ends in a bare "-" or has further
  // words after the reason fails.
  return counter.size() > 1 && counter[0] == '-' &&
         std::all_of(counter.begin() + 1, counter.end(),
                     [](char c) { return std::isdigit(static_cast<unsigned char>(c)); });
}

// lstat looks at the entry itself, so a link is reported as S_IFLNK whatever it points to. 0
// stands for nothing there, or for an entry that cannot be examined.
mode_t KindAt(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0 ? (st.st_mode & S_IFMT) : 0;
}

// File names only, without the folder. They are sorted because directory_iterator gives no fixed
// order, and the default empty prefix matches every name.
std::vector<std::string> Entries(const std::string& dir, const std::string& prefix = "") {
  std::vector<std::string> out;
  for (auto& e : fs::directory_iterator(dir))
    if (e.path().filename().string().rfind(prefix, 0) == 0) out.push_back(e.path().filename().string());
  std::sort(out.begin(), out.end());
  return out;
}

// What a row puts at the name. A FIFO "with a peer" has its other end held open by the test, so
// an open of it would succeed at once and only the read or write after it would wait.
enum class Entry {
  File,
  Nothing,
  Fifo,
  FifoWithPeer,
  LinkToZero,
  LinkToFile,
  DanglingLink,
  HardLink,
  Folder,
  Socket
};

// Gives each test a fresh folder under /tmp and an empty log, so that Log::Contains sees only
// lines from that test. Make sets up the hostile entry, the test calls Files or PlayerPrefs on it,
// and ExpectOutsideUntouched checks that nothing leaked through a link.
class FilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Log::SetEchoEnabled(false);
    Log::Clear();
    // An array and not a pointer to a literal, because mkdtemp writes the chosen name over the
    // X's.
    char templ[] = "/tmp/tarnwick-files-XXXXXX";
    ASSERT_NE(::mkdtemp(templ), nullptr);
    dir = templ;
    // It lies inside the temporary folder after all, so it is deleted with the rest; the links and
    // hard links made by Make lead to it.
    outside = dir + "/outside";  // stands for a file of the player's beyond the data folder
    Put(outside, "the player's own file");
  }
  void TearDown() override {
    // Descriptors and the open store are let go before the folder is deleted. remove_all deletes a
    // link itself and does not follow it, so /dev/zero and other targets stay out of reach.
    for (int fd : held) ::close(fd);
    PlayerPrefs::Close();
    fs::remove_all(dir);
  }
  // Makes `kind` at `path`; a regular file gets `content`.
  void Make(Entry kind, const std::string& path, const std::string& content = "") {
    switch (kind) {
      case Entry::File:
        Put(path, content);
        break;
      case Entry::Nothing:
        break;
      case Entry::Fifo:
        ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
        break;
      case Entry::FifoWithPeer: {
        ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
        int fd = ::open(path.c_str(), O_RDWR | O_NONBLOCK);  // both ends at once, never waits
        ASSERT_GE(fd, 0);
        // Kept open until TearDown: closing it here would leave the FIFO without its peer and make
        // this the plain Fifo case.
        held.push_back(fd);
        break;
      }
      case Entry::LinkToZero:
        ASSERT_EQ(::symlink("/dev/zero", path.c_str()), 0);
        break;
      case Entry::LinkToFile:
        ASSERT_EQ(::symlink(outside.c_str(), path.c_str()), 0);
        break;
      case Entry::DanglingLink:
        // The target is not created, so if it exists later, some write went through the link.
        ASSERT_EQ(::symlink((dir + "/made-through-a-link").c_str(), path.c_str()), 0);
        break;
      case Entry::HardLink:
        // A second name for the same file. lstat shows an ordinary regular file here, so only the
        // link count gives it away, and a write in place would change `outside` too.
        ASSERT_EQ(::link(outside.c_str(), path.c_str()), 0);
        break;
      case Entry::Folder:
        ASSERT_TRUE(fs::create_directory(path));
        break;
      case Entry::Socket: {
        int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        ASSERT_GE(fd, 0);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        // Strictly less, which leaves room for the closing NUL that strcpy adds. sun_path is a
        // short fixed array, so a long folder name would not fit.
        ASSERT_LT(path.size(), sizeof addr.sun_path);
        std::strcpy(addr.sun_path, path.c_str());
        // bind is what creates the socket entry at the path.
        ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
        held.push_back(fd);
        break;
      }
    }
  }
  // Nothing beyond the folder changed, and nothing was made through a dangling link.
  void ExpectOutsideUntouched() {
    // Holds only while `outside` still has the text from SetUp. A test that puts something else
    // there has to compare it by itself, as the store test does.
    EXPECT_EQ(Slurp(outside), "the player's own file");
    EXPECT_FALSE(Files::Exists(dir + "/made-through-a-link"));
  }
  std::string dir, outside;
  // Descriptors that must stay open for the length of a test; Make adds to them and TearDown
  // closes them.
  std::vector<int> held;
};

TEST_F(FilesTest, AReadTakesOnlyARegularFileUpToItsCapAndNeverWaits) {
  struct Row {
    const char* name;
    Entry kind;
    std::string content;
    size_t cap;
    Files::ReadStatus status;
    const char* why;  // in the reason given, and in the log line of ReadAll
  } rows[] = {
      {"a file at its cap", Entry::File, "0123456789", 10, Files::ReadStatus::Ok, ""},
      {"an empty file", Entry::File, "", 10, Files::ReadStatus::Ok, ""},
      {"one byte over", Entry::File, "0123456789A", 10, Files::ReadStatus::TooLarge,
       "larger than the 10 bytes"},
      {"nothing there", Entry::Nothing, "", 10, Files::ReadStatus::Missing, ""},
      {"a FIFO nobody writes", Entry::Fifo, "", 10, Files::ReadStatus::NotRegular, "FIFO"},
      {"a FIFO held open, silent", Entry::FifoWithPeer, "", 10, Files::ReadStatus::NotRegular, "FIFO"},
      {"a link to /dev/zero", Entry::LinkToZero, "", 10, Files::ReadStatus::NotRegular, "symbolic link"},
      {"a link to a readable file", Entry::LinkToFile, "", 100, Files::ReadStatus::NotRegular,
       "symbolic link"},
      {"a dangling link", Entry::DanglingLink, "", 10, Files::ReadStatus::NotRegular, "symbolic link"},
      {"a folder", Entry::Folder, "", 10, Files::ReadStatus::NotRegular, "folder"},
      {"a socket", Entry::Socket, "", 10, Files::ReadStatus::NotRegular, "socket"},
  };
  int i = 0;
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    const std::string path = dir + "/read-" + std::to_string(i++);
    Make(r.kind, path, r.content);
    const int code = InChild([&] { return static_cast<int>(Files::Read(path, r.cap).status); });
    // ASSERT, so that a read which hung in the child is not tried again in the test process, where
    // no watchdog would end it.
    ASSERT_EQ(code, static_cast<int>(r.status)) << "-1: the read hung or ran out of memory";
    // Safe to read here now that the child came back.
    Log::Clear();
    Files::ReadResult read = Files::Read(path, r.cap);
    // An empty `why` is found at position 0, so rows without a reason pass here whatever the text
    // is.
    EXPECT_NE(read.why.find(r.why), std::string::npos) << read.why;
    auto all = Files::ReadAll(path, r.cap);
    EXPECT_EQ(all.has_value(), r.status == Files::ReadStatus::Ok);
    if (r.status == Files::ReadStatus::Ok) {
      EXPECT_EQ(std::string(all->begin(), all->end()), r.content);
    } else if (r.status != Files::ReadStatus::Missing) {
      EXPECT_TRUE(Log::Contains("not reading " + path)) << "a refusal is logged";
      EXPECT_TRUE(read.bytes.empty());
    }
  }
  ExpectOutsideUntouched();
}

TEST_F(FilesTest, AWriteNeverGoesThroughALinkOrIntoAFifo) {
  enum class Op { Write, Append, WriteAtomic };
  struct Row {
    Entry kind;
    Op op;
    // A plain write or append has to open what is at the name, so it refuses links, FIFOs and
    // files with a second name. An atomic write puts a new file in place of the entry, which
    // leaves a link's target or the other name of a hard link alone; only a folder stops it.
    bool written;  // a plain write or append refuses; an atomic one replaces the entry itself
  } rows[] = {
      {Entry::LinkToFile, Op::Write, false},
      {Entry::LinkToFile, Op::Append, false},
      {Entry::LinkToFile, Op::WriteAtomic, true},
      {Entry::DanglingLink, Op::Write, false},
      {Entry::DanglingLink, Op::Append, false},
      {Entry::DanglingLink, Op::WriteAtomic, true},
      {Entry::Fifo, Op::Write, false},
      {Entry::Fifo, Op::Append, false},
      {Entry::Fifo, Op::WriteAtomic, true},
      {Entry::FifoWithPeer, Op::Write, false},
      {Entry::FifoWithPeer, Op::Append, false},
      {Entry::HardLink, Op::Write, false},
      {Entry::HardLink, Op::Append, false},
      {Entry::HardLink, Op::WriteAtomic, true},
      {Entry::Folder, Op::Write, false},
      {Entry::Folder, Op::Append, false},
      {Entry::Folder, Op::WriteAtomic, false},
      {Entry::File, Op::Write, true},
      {Entry::File, Op::Append, true},
      {Entry::Nothing, Op::Append, true},
  };
  const std::string bytes = "new bytes";
  int i = 0;
  for (const auto& r : rows) {
    SCOPED_TRACE("row " + std::to_string(i));
    const std::string path = dir + "/write-" + std::to_string(i++);
    // Only Entry::File makes use of "old "; the other kinds ignore the content.
    Make(r.kind, path, "old ");
    // Taken before the call, so that a refusal can be checked against the kind of entry that was
    // there.
    const mode_t before = KindAt(path);
    const int code = InChild([&] {
      switch (r.op) {
        case Op::Write:
          return Files::Write(path, {bytes.begin(), bytes.end()}) ? 1 : 0;
        case Op::Append:
          // The cap of 1000 is far above the 13 bytes that the longest case reaches, so a refusal
          // here comes from the kind of entry and not from its size.
          return Files::Append(path, bytes, 1000) ? 1 : 0;
        case Op::WriteAtomic:
          return Files::WriteAtomic(path, bytes) ? 1 : 0;
      }
      // Reached by no Op in the table; it gives the lambda a value on the path after the switch.
      return 2;
    });
    ASSERT_EQ(code, r.written ? 1 : 0) << "-1: the write hung";
    ExpectOutsideUntouched();
    if (r.written) {
      EXPECT_EQ(KindAt(path), S_IFREG);
      // Only an append to an existing file keeps what was there and ends as "old new bytes"; the
      // other successes hold just "new bytes".
      EXPECT_EQ(Slurp(path), (r.op == Op::Append && r.kind == Entry::File ? "old " : "") + bytes);
    } else {
      // For a hard link the kind is S_IFREG both before and after, so this line cannot show a
      // write in place; the comparison of `outside` above does.
      EXPECT_EQ(KindAt(path), before) << "what was at the name is left as it was";
    }
  }
}

TEST_F(FilesTest, AnAppendStopsAtItsCap) {
  const std::string path = dir + "/log";
  EXPECT_TRUE(Files::Append(path, "12345", 10));
  EXPECT_TRUE(Files::Append(path, "67890", 10));
  // The cap is on the whole file, not on one call: 5 + 5 = 10 just fits, and one more byte would
  // make 11. The refused text is dropped whole and the file keeps its ten bytes.
  EXPECT_FALSE(Files::Append(path, "x", 10));
  EXPECT_TRUE(Log::Contains("not appending to " + path));
  EXPECT_EQ(Slurp(path), "1234567890");
}

TEST_F(FilesTest, AnAtomicWriteStepsAroundWhateverIsInTheWayOfItsTemporary) {
  const std::string path = dir + "/icon.png";
  const std::string pid = std::to_string(::getpid());
  // Links where a temporary of this process would go, under today's names and the older one.
  std::vector<std::string> traps{path + ".tmp-" + pid};
  for (int n = 0; n < 5; ++n) traps.push_back(path + ".tmp-" + pid + "-" + std::to_string(n));
  for (auto& t : traps) ASSERT_EQ(::symlink(outside.c_str(), t.c_str()), 0);
  ASSERT_TRUE(Files::WriteAtomic(path, "picture"));
  EXPECT_EQ(KindAt(path), S_IFREG);
  EXPECT_EQ(Slurp(path), "picture");
  ExpectOutsideUntouched();
  // Still links, so the write neither replaced them nor cleared them out of its way.
  for (auto& t : traps) EXPECT_EQ(KindAt(t), S_IFLNK) << t;
}

TEST_F(FilesTest, TheStartSweepRemovesEveryTemporaryAndNothingElse) {
  enum Kind { File, Link, Folder };
  // A temporary is a non-empty name, then ".tmp-", digits, and at most one more "-" with digits,
  // right up to the end. So "icon.png.tmp-12" and "analytics.jsonl.tmp-3-14" go, while "a.tmp-1-",
  // "a.tmp-1-2-3" and ".tmp-5" stay. A folder stays even when its name fits.
  struct Row {
    const char* name;
    Kind kind;
    bool removed;
  } rows[] = {
      {"prefs.json.tmp-99999", File, true},
      {"icon.png.tmp-12", File, true},
      {"profilepic.png.tmp-12-0", File, true},
      {"analytics.jsonl.tmp-3-14", File, true},
      {"picture.png.tmp-7", Link, true},  // the link goes, never what it points to
      {"prefs.json", File, false},
      {"notes.tmp-old", File, false},
      {"a.tmp-", File, false},
      {"a.tmp-1-", File, false},
      {"a.tmp-1-2-3", File, false},
      {"icon.png.tmp-12x", File, false},
      {".tmp-5", File, false},
      {"saves.tmp-7", Folder, false},
  };
  for (const auto& r : rows) {
    const std::string path = dir + "/" + r.name;
    if (r.kind == File) Put(path, "x");
    if (r.kind == Link) {
      ASSERT_EQ(::symlink(outside.c_str(), path.c_str()), 0);
    }
    if (r.kind == Folder) {
      ASSERT_TRUE(fs::create_directory(path));
    }
  }
  Files::RemoveStaleTemporariesIn(dir);
  for (const auto& r : rows) {
    EXPECT_EQ(Files::Exists(dir + "/" + r.name), !r.removed) << r.name;
    // Each removal has to leave the name in the log, so that a file which vanished at the start
    // can be accounted for.
    if (r.removed) {
      EXPECT_TRUE(Log::Contains(r.name)) << r.name;
    }
  }
  ExpectOutsideUntouched();
}

TEST_F(FilesTest, KeptCopiesShareOneSchemeAndNeverReplaceEachOther) {
  const std::string contents[] = {"{\"chip\":1}", "[2]", "3"};
  std::vector<std::string> kept;
  // The three copies share base and reason and are usually made within one second, so their names
  // would be the same without the counter.
  for (const auto& content : contents) {
    std::string name = Files::KeepCopy(dir + "/playerInfo", content, "wrong-type");
    ASSERT_FALSE(name.empty());
    EXPECT_TRUE(KeptUnderScheme(fs::path(name).filename().string(), "playerInfo", "wrong-type")) << name;
    EXPECT_EQ(Slurp(name), content);
    kept.push_back(name);
  }
  // Read again after all the copies are made: the check in the loop above runs too early to see a
  // later copy overwrite an earlier one.
  for (size_t i = 0; i < kept.size(); ++i)
    EXPECT_EQ(Slurp(kept[i]), contents[i]) << "a later copy replaced it";
  EXPECT_EQ(Entries(dir, "playerInfo.").size(), 3u);

  // Names a move this second or the next would pick first are taken already: they stay as they were.
  const std::string store = dir + "/prefs.json";
  std::vector<std::string> earlier;
  // Takes two seconds with two names each, four in all, so a move in either second finds both the
  // plain name and "-1" occupied. The second one is covered because the clock may tick before
  // MoveAside runs.
  for (std::time_t t = std::time(nullptr), end = t + 2; t < end; ++t) {
    std::tm tm{};
    ::gmtime_r(&t, &tm);
    char stamp[32];
    // Gives 16 characters such as "20250301T100000Z", in UTC as the Z says, which fits the buffer
    // with its NUL.
    std::strftime(stamp, sizeof stamp, "%Y%m%dT%H%M%SZ", &tm);
    for (const char* suffix : {"", "-1"}) {
      earlier.push_back(store + ".unreadable-" + stamp + "-not-json" + suffix);
      Put(earlier.back(), "earlier");
    }
  }
  for (const char* content : {"first", "second"}) {
    // The store is written anew in each round because the move before it took the file away from
    // this name.
    Put(store, content);
    std::string name = Files::MoveAside(store, "not-json", "is not a readable preference file");
    ASSERT_FALSE(name.empty());
    EXPECT_FALSE(Files::Exists(store));
    EXPECT_TRUE(KeptUnderScheme(fs::path(name).filename().string(), "prefs.json", "not-json")) << name;
    EXPECT_EQ(Slurp(name), content);
    EXPECT_TRUE(Log::Contains(store + " is not a readable preference file; kept as " + name));
  }
  for (auto& e : earlier) EXPECT_EQ(Slurp(e), "earlier") << e;
  // The four names taken beforehand plus the two moves make six; fewer would mean that a move had
  // replaced something.
  EXPECT_EQ(Entries(dir, "prefs.json.unreadable-").size(), earlier.size() + 2);

  // A reason is one word of the name, whatever it was given as: it cannot reach another folder.
  std::string odd = Files::KeepCopy(dir + "/playerInfo", "x", "bad/../reason");
  EXPECT_EQ(fs::path(odd).parent_path().string(), dir);
  // The four characters "/../" each turn into a dash, so "bad/../reason" becomes "bad----reason"
  // and the copy stays in the folder asked for.
  EXPECT_NE(odd.find("-bad----reason"), std::string::npos) << odd;
}

// A store is somebody's profile or something put in its place: whatever cannot be read as a
// regular file under the cap stops the start, is left exactly as it was, and is never saved over.
TEST_F(FilesTest, AStoreThatIsNotARegularFileOrIsTooLargeIsRefusedAndLeftAsItWas) {
  const std::string big = "{\"v\":\"" + std::string(PlayerPrefs::kMaxFileBytes, 'x') + "\"}";
  // The text around the x's takes 8 bytes, 6 before and 2 after, so this store is exactly as large
  // as a store may be and has to be read.
  const std::string atCap = "{\"v\":\"" + std::string(PlayerPrefs::kMaxFileBytes - 8, 'x') + "\"}";
  ASSERT_EQ(atCap.size(), PlayerPrefs::kMaxFileBytes);
  // The link leads to a store that would read well, so the refusal in that row can only come from
  // the link itself.
  Put(outside, R"({"playerInfo":"a store kept elsewhere"})");
  struct Row {
    const char* name;
    Entry kind;
    std::string content;
    const char* why;  // empty: the store is read
  } rows[] = {
      {"a FIFO", Entry::Fifo, "", "FIFO"},
      {"a FIFO held open", Entry::FifoWithPeer, "", "FIFO"},
      {"a link to /dev/zero", Entry::LinkToZero, "", "symbolic link"},
      {"a link to a good store", Entry::LinkToFile, "", "symbolic link"},
      {"a socket", Entry::Socket, "", "socket"},
      {"one byte over the cap", Entry::File, big + "\n", "larger than"},
      {"at the cap", Entry::File, atCap, ""},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    // Every row uses the same name, so the entry of the row before has to go first.
    fs::remove_all(dir + "/prefs.json");
    const std::string path = dir + "/prefs.json";
    Make(r.kind, path, r.content);
    const mode_t before = KindAt(path);
    // Exit codes: 0 for a store read with its key, 4 for one opened without it, 3 for a refusal
    // where Save refuses too, and 1 for a refusal followed by a save over the file.
    const int code = InChild([&] {
      PlayerPrefs::Open(path);
      if (PlayerPrefs::OpenError().empty()) return PlayerPrefs::HasKey("v") ? 0 : 4;
      // Makes a change first, so that a Save which ignored the refusal would have something to
      // write.
      PlayerPrefs::SetInt("chips", 1);
      return PlayerPrefs::Save() ? 1 : 3;
    });
    ASSERT_EQ(code, *r.why ? 3 : 0)
        << "1: refused but saved over; 4: read as empty; -1: hung or ran out of memory";
    EXPECT_EQ(KindAt(path), before);
    // Only a refused regular file has text to compare; the other refused kinds are covered by the
    // check of the entry's kind.
    if (r.kind == Entry::File && *r.why) {
      EXPECT_EQ(Slurp(path), r.content);
    }
    EXPECT_EQ(Slurp(outside), R"({"playerInfo":"a store kept elsewhere"})");
    // The dot at the end of the prefix leaves out the store itself, but catches both ".tmp-"
    // temporaries and ".unreadable-" copies.
    EXPECT_TRUE(Entries(dir, "prefs.json.").empty()) << "nothing moved aside or written beside it";
    if (*r.why) {
      // The child's OpenError went away with its process, so the store is opened again here for
      // its message. The codes above have already shown that this open returns.
      PlayerPrefs::Open(path);
      EXPECT_NE(PlayerPrefs::OpenError().find("cannot read " + path + ": "), std::string::npos);
      EXPECT_NE(PlayerPrefs::OpenError().find(r.why), std::string::npos) << PlayerPrefs::OpenError();
      PlayerPrefs::Close();
    }
  }
}

TEST_F(FilesTest, ASaveLargerThanAStoreMayHoldKeepsTheLastFileTheStartCanRead) {
  const std::string path = dir + "/prefs.json";
  PlayerPrefs::Open(path);
  PlayerPrefs::SetInt("chips", 5);
  ASSERT_TRUE(PlayerPrefs::Save());
  const std::string saved = Slurp(path);
  // The value alone is as long as a whole file may be, so with its key and quotes the store is
  // sure to be over the limit.
  PlayerPrefs::SetString("blob", std::string(PlayerPrefs::kMaxFileBytes, 'x'));
  EXPECT_FALSE(PlayerPrefs::Save());
  EXPECT_TRUE(Log::Contains("not saving " + path));
  EXPECT_EQ(Slurp(path), saved);
  // Closing and opening again makes the last check read from disk, not from the values in memory.
  // It also shows that closing after the refused save does not write the oversized store.
  PlayerPrefs::Close();
  PlayerPrefs::Open(path);
  EXPECT_EQ(PlayerPrefs::OpenError(), "");
  EXPECT_EQ(PlayerPrefs::GetInt("chips"), 5);
}

// The environment belongs to the whole process, so both variables are noted before the test and
// put back after it; otherwise later tests would see the last row's values.
class DataPathTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* name : {"HOME", "XDG_DATA_HOME"}) {
      const char* v = std::getenv(name);
      // Copied into a string at once, because a later setenv may invalidate the pointer from
      // getenv. An unset variable is kept as nullopt, apart from one that is set but empty.
      saved.push_back(v ? std::optional<std::string>(v) : std::nullopt);
    }
  }
  void TearDown() override {
    const char* names[] = {"HOME", "XDG_DATA_HOME"};
    // Matches names to values by position, so this list must stay in the same order as the one in
    // SetUp.
    for (size_t i = 0; i < 2; ++i) Set(names[i], saved[i]);
  }
  static void Set(const char* name, const std::optional<std::string>& value) {
    if (value)
      ::setenv(name, value->c_str(), 1);
    else
      ::unsetenv(name);
  }
  std::vector<std::optional<std::string>> saved;
};

TEST_F(DataPathTest, OnlyAnAbsoluteFolderFromTheEnvironmentIsADefault) {
  using Opt = std::optional<std::string>;
  // XDG_DATA_HOME wins when it is an absolute path, even without HOME. If it is unset, empty or
  // relative, an absolute HOME is used with "/.local/share" added. With neither there is no
  // default: "home/kim" and "data" together give the empty string, and no folder relative to the
  // working directory.
  struct Row {
    Opt home, xdg;
    std::string folder;  // empty: there is no default, and a host must say so
  } rows[] = {
      {"/home/kim", std::nullopt, "/home/kim/.local/share/tarnwick"},
      {"/home/kim", "/data", "/data/tarnwick"},
      {"/home/kim", "", "/home/kim/.local/share/tarnwick"},
      {"/home/kim", "data", "/home/kim/.local/share/tarnwick"},
      {std::nullopt, "/data", "/data/tarnwick"},
      {std::nullopt, std::nullopt, ""},
      {"", std::nullopt, ""},
      {"home/kim", std::nullopt, ""},
      {"home/kim", "data", ""},
      {std::nullopt, "./data", ""},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE("HOME=" + r.home.value_or("(unset)") + " XDG_DATA_HOME=" + r.xdg.value_or("(unset)"));
    Set("HOME", r.home);
    Set("XDG_DATA_HOME", r.xdg);
    // The variables change from row to row in one process, so this passes only if the path is
    // worked out anew on each call.
    EXPECT_EQ(Application::DefaultDataPath(), r.folder);
  }
  // With no default folder the message has to name the option through which the player can give
  // one.
  EXPECT_NE(Application::NoDataPathMessage().find("--data-dir"), std::string::npos);
}

}  // namespace
