/*
 * Checks the desktop games client, and the parts it rests on, against a games service held in
 * memory. Both fixtures work in one temporary folder per test, where the queue of unsent writes
 * and the credential live; a restart is played by destroying a client or queue and building
 * another on the same folder. Requests reach the fake server through its exchange function, and
 * their outcome shows after Flush, so the tests act, flush, and then compare the server's fields
 * with what the queue file still holds.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <nlohmann/json.hpp>

#include "engine/files.hpp"
#include "engine/log.hpp"
#include "platform/desktop/service_client.hpp"
#include "platform/desktop/service_games.hpp"
#include "support/fake_games_server.hpp"

namespace {

namespace desktop = platform::desktop;
using desktop::Outbox;
using testsupport::FakeGamesServer;

// Gives each test its own folder, so no queue or credential leaks from one to the next, and an
// empty log, so a search in it cannot match an earlier test's line.
class ServiceClientTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the name it picked over the six X, so this has to be a writable array.
    char tmpl[] = "/tmp/tarnwick-client-XXXXXX";
    dir = mkdtemp(tmpl);
    engine::Log::Clear();
  }
  void TearDown() override { std::filesystem::remove_all(dir); }
  std::string OutboxPath() const { return dir + "/games-outbox.json"; }
  // The kind is also the end of the path: Write("d") is a POST to /v1/d. Two calls with the same
  // kind give the entries that replace one another in the queue.
  static Outbox::Entry Write(const std::string& kind, const std::string& body = "{}") {
    return Outbox::Entry{kind, "POST", "/v1/" + kind, body, 0, 0};
  }
  static std::vector<std::string> Kinds(const Outbox& o) {
    std::vector<std::string> out;
    for (const auto& e : o.entries()) out.push_back(e.kind);
    return out;
  }
  std::string dir;
};

TEST_F(ServiceClientTest, TheQueueIsBoundedSurvivesARestartAndDrainsInOrder) {
  {
    // This queue is destroyed at the end of the block, which leaves the next one nothing but the
    // file to start from.
    Outbox o(OutboxPath(), 3);
    // Push succeeds even when it has to make room: with three places, d pushes out a and e pushes
    // out b, the two counted as dropped.
    for (const char* k : {"a", "b", "c", "d", "e"}) ASSERT_TRUE(o.Push(Write(k)));
    EXPECT_EQ(Kinds(o), (std::vector<std::string>{"c", "d", "e"})) << "the oldest go first";
    EXPECT_EQ(o.dropped(), 2u);
    // The latest of a kind stands in the place of the one waiting.
    ASSERT_TRUE(o.Push(Write("d", R"({"n":2})")));
    EXPECT_EQ(Kinds(o), (std::vector<std::string>{"c", "d", "e"}));
    EXPECT_EQ(o.entries()[1].body, R"({"n":2})");
  }
  // A new start finds the same writes in the same order, and takes them off one by one.
  Outbox again(OutboxPath(), 3);
  EXPECT_EQ(Kinds(again), (std::vector<std::string>{"c", "d", "e"}));
  EXPECT_EQ(again.entries()[1].body, R"({"n":2})");
  std::vector<std::string> drained;
  // Front gives null once the queue is empty, which ends the loop. The kind is copied before Pop,
  // as e points at the entry being taken off.
  while (const Outbox::Entry* e = again.Front()) {
    drained.push_back(e->kind);
    again.Pop(e->id);
  }
  EXPECT_EQ(drained, (std::vector<std::string>{"c", "d", "e"}));
  // Read while `again` is still alive, so Pop itself has to update the file; a save in the
  // destructor would come too late.
  EXPECT_TRUE(Outbox(OutboxPath(), 3).empty()) << "what went out is gone from the file too";

  // A stale id (an entry replaced meanwhile) takes nothing off.
  ASSERT_TRUE(again.Push(Write("x")));
  // Replacing x gives the entry a new id. If the answer to the first x came in after the second
  // was queued, a Pop by position or kind would lose the newer body; a Pop by id does not.
  const uint64_t old = again.Front()->id;
  ASSERT_TRUE(again.Push(Write("x", R"({"n":3})")));
  again.Pop(old);
  EXPECT_EQ(again.size(), 1u);
}

TEST_F(ServiceClientTest, AQueueFileThatIsNoQueueIsKeptAsideAndForeignPathsAreNeverSent) {
  struct Case {
    std::string text;
    size_t kept;
  };
  // The first text does not parse, so nothing is kept. The second parses, and its three entries
  // are judged one by one: the score stays, while the full address in place of a path and the
  // DELETE on the account are left out without costing the good entry its place.
  for (const Case& c : {Case{"{not json", 0},
                        Case{R"([{"kind":"score","method":"POST","path":"/v1/scores","body":"{}"},)"
                             R"({"kind":"x","method":"POST","path":"https://elsewhere/steal","body":"{}"},)"
                             R"({"kind":"y","method":"DELETE","path":"/v1/accounts/me","body":""}])",
                             1}}) {
    SCOPED_TRACE(c.text);
    ASSERT_TRUE(engine::Files::WriteAtomic(OutboxPath(), c.text));
    Outbox o(OutboxPath());
    EXPECT_EQ(o.size(), c.kept);
    for (const auto& e : o.entries()) EXPECT_EQ(e.path, "/v1/scores");
  }
  bool keptAside = false;
  // rfind with position 0 asks whether the name starts with the prefix; what follows the last dash
  // is left open.
  for (const auto& f : std::filesystem::directory_iterator(dir))
    keptAside = keptAside || f.path().filename().string().rfind("games-outbox.json.unreadable-", 0) == 0;
  EXPECT_TRUE(keptAside);
}

TEST_F(ServiceClientTest, TheBackOffDoublesToAMinuteAndRetryAfterStandsWhenLonger) {
  struct Case {
    int failures;
    long retryAfter;
    double wait;
  };
  // The wait is 2^(failures-1) seconds, held at 60: six failures give 32, a seventh would give 64
  // and gets 60, and forty must not overflow on the way. A retryAfter of -1 means the service
  // named none. Otherwise the longer wait wins: 16 over 3 after five failures, 30 over 1 after
  // one. The minute does not cap what the service asks, so 120 stands.
  for (const Case& c : {Case{0, -1, 0}, Case{1, -1, 1}, Case{2, -1, 2}, Case{3, -1, 4}, Case{6, -1, 32},
                        Case{7, -1, 60}, Case{40, -1, 60}, Case{1, 30, 30}, Case{5, 3, 16}, Case{7, 120, 120}}) {
    EXPECT_DOUBLE_EQ(desktop::BackoffSeconds(c.failures, c.retryAfter), c.wait) << c.failures << " " << c.retryAfter;
  }
}

TEST_F(ServiceClientTest, AServiceAddressIsHttpsOrPlainHttpToThisMachineAndNothingMore) {
  struct Case {
    const char* text;
    bool ok;
  };
  // Plain http passes for the three loopback forms and no other host here. Even a lone slash after
  // the host is refused: request paths such as /v1/scores bring their own.
  for (const Case& c : {Case{"https://games.example.org", true}, Case{"https://games.example.org:8443", true},
                        Case{"http://127.0.0.1:8080", true}, Case{"http://localhost:9", true},
                        Case{"http://[::1]:8080", true}, Case{"http://games.example.org", false},
                        Case{"https://games.example.org/", false}, Case{"https://games.example.org/v1", false},
                        Case{"https://games.example.org?x=1", false}, Case{"https://user:pw@games.example.org", false},
                        Case{"ftp://games.example.org", false}, Case{"games.example.org", false},
                        Case{"", false}, Case{"relative/folder", false}}) {
    // Fresh for each case, so a reason left by an earlier refusal cannot pass for this one's.
    std::string why;
    EXPECT_EQ(desktop::IsServiceAddress(c.text, &why), c.ok) << c.text;
    if (!c.ok) {
      EXPECT_FALSE(why.empty()) << c.text;
    }
  }
}

TEST_F(ServiceClientTest, Base64RoundTripsAndRefusesWhatIsNotBase64) {
  // The lengths leave remainders 0, 1 and 2 when divided by three, so each form of padding is met.
  // The bytes fb ff bf split into the six-bit values 62, 63, 62, 63, which are the characters +
  // and / that letters and digits alone would not reach.
  for (const std::vector<uint8_t>& bytes :
       {std::vector<uint8_t>{}, {0}, {0xff, 0xfe}, {1, 2, 3}, {0xfb, 0xff, 0xbf, 0x10}, std::vector<uint8_t>(1000, 0xa5)})
    EXPECT_EQ(desktop::Base64Decode(desktop::Base64Encode(bytes)), bytes);
  EXPECT_EQ(desktop::Base64Encode({'M', 'a', 'n'}), "TWFu");
  EXPECT_EQ(desktop::Base64Encode({'M', 'a'}), "TWE=");
  // In turn: padding missing, padding before data, a character outside the alphabet, a length that
  // is no multiple of four, padding in front, and a second group after a padded one.
  for (const char* bad : {"TWE", "TW=u", "T!Fu", "TWFu=", "=WFu", "TW==TWFu"})
    EXPECT_FALSE(desktop::Base64Decode(bad).has_value()) << bad;
}

TEST_F(ServiceClientTest, TheCredentialIsKeptForItsOwnerOnlyAndAMalformedOneIsSetAside) {
  desktop::ServiceCredential c{FakeGamesServer::kAccount, FakeGamesServer::kSecret};
  ASSERT_TRUE(desktop::SaveCredential(dir, c));
  struct stat st {};
  ASSERT_EQ(stat(desktop::CredentialPath(dir).c_str(), &st), 0);
  // The mask drops the file type bits that st_mode also carries.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  auto back = desktop::LoadCredential(dir);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->account, c.account);
  EXPECT_EQ(back->secret, c.secret);
  // This is valid JSON with both fields present, so it is their contents that are refused. The
  // path is free afterwards, and the next start does not meet the same file again.
  ASSERT_TRUE(engine::Files::WriteAtomic(desktop::CredentialPath(dir), R"({"account":"0","secret":"x"})"));
  EXPECT_FALSE(desktop::LoadCredential(dir));
  EXPECT_FALSE(engine::Files::Exists(desktop::CredentialPath(dir)));
  EXPECT_TRUE(desktop::RemoveCredential(dir)) << "nothing to remove is removed";
}

// The client over the service in memory: the worker's answers are handed over by Flush.
class ServiceGamesTest : public ServiceClientTest {
 protected:
  // The address only has to pass as a valid one, since the exchange function takes the network's
  // place. A second call on the same folder, once the first client is gone, plays the next start.
  std::unique_ptr<desktop::ServiceGames> Client() {
    desktop::ServiceGamesOptions o;
    o.address = "http://127.0.0.1:1";
    o.dataFolder = dir;
    o.exchange = server.Exchange();
    auto c = std::make_unique<desktop::ServiceGames>(o);
    c->Initialize(true, false);
    return c;
  }
  // The answer comes during Flush, so false means either a refusal or no answer yet. Call it with
  // the server online: the callback refers to a local of this call.
  static bool SignIn(desktop::ServiceGames& c) {
    bool ok = false;
    c.Authenticate([&](bool s) { ok = s; });
    c.Flush(10);
    return ok;
  }
  // Opens the slot and writes `bytes` on the revision it read.
  static void Write(desktop::ServiceGames& c, const std::vector<uint8_t>& bytes) {
    // The commit is made inside the open's callback with the metadata handed to it, which is how
    // the write gets its base revision. Offline the callback still runs, on the copy kept from
    // before.
    c.OpenWithAutomaticConflictResolution("KadrillBrimvale", platform::DataSource::ReadCacheOrNetwork,
                                          platform::ConflictStrategy::UseLongestPlaytime,
                                          [&](platform::SavedGameStatus, const platform::SavedGameMetadata& m) {
                                            c.CommitUpdate(m, platform::SavedGameUpdate{}, bytes, nullptr);
                                          });
    c.Flush(10);
  }
  FakeGamesServer server;
};

TEST_F(ServiceGamesTest, OfflineTheWritesWaitInTheDataFolderAndGoOutInOrderAfterARestart) {
  {
    auto c = Client();
    ASSERT_TRUE(SignIn(*c));
    EXPECT_TRUE(desktop::LoadCredential(dir)) << "the account is kept in the data folder";
    server.online = false;
    c->ReportScoreAs(160000, "Ann", "board", nullptr);
    Write(*c, {1, 2, 3});
    c->ReportScoreAs(170000, "Ann", "board", nullptr);  // only the latest balance is worth sending
    c->Flush(10);
    EXPECT_TRUE(server.scores.empty());
    EXPECT_EQ(server.revision, 0);
  }
  Outbox waiting(OutboxPath());
  // The second score took over the first one's place, so it stands ahead of the slot although it
  // was reported after it.
  ASSERT_EQ(Kinds(waiting), (std::vector<std::string>{"score", "slot"}));

  // The next start: the service answers again.
  server.online = true;
  {
    std::lock_guard<std::mutex> lock(server.mutex);
    // Forgets the first run's sign-in, so the exact list below also proves that the new start
    // makes no account call.
    server.calls.clear();
  }
  auto c = Client();
  EXPECT_TRUE(c->IsAuthenticated()) << "signed in from the kept credential, without a new account";
  c->Flush(10);
  EXPECT_EQ(server.calls, (std::vector<std::string>{"POST /v1/scores", "PUT /v1/slots/KadrillBrimvale"}));
  ASSERT_EQ(server.scores.size(), 1u);
  EXPECT_EQ(server.scores[0], (nlohmann::json{{"score", 170000}, {"name", "Ann"}}));
  EXPECT_EQ(server.revision, 1);
  EXPECT_EQ(desktop::Base64Decode(server.data), (std::vector<uint8_t>{1, 2, 3}));
  EXPECT_TRUE(Outbox(OutboxPath()).empty());
}

TEST_F(ServiceGamesTest, TheLastCopyReadOrWrittenOutlivesARestartSoAnOfflineStartWritesOnItsRevision) {
  auto open = [](desktop::ServiceGames& c) {
    platform::SavedGameMetadata opened;
    c.OpenWithAutomaticConflictResolution("KadrillBrimvale", platform::DataSource::ReadCacheOrNetwork,
                                          platform::ConflictStrategy::UseLongestPlaytime,
                                          [&](platform::SavedGameStatus, const platform::SavedGameMetadata& m) { opened = m; });
    c.Flush(10);
    return opened;
  };
  {
    auto c = Client();
    ASSERT_TRUE(SignIn(*c));
    EXPECT_TRUE(c->BaseData(open(*c)).empty()) << "nothing read or written here yet";
    Write(*c, {1});
    Write(*c, {2});
    ASSERT_EQ(server.revision, 2);
  }
  server.online = false;
  {
    auto c = Client();
    // With no service to ask, the open gives the copy kept on disk, at revision 2. Were that
    // revision not kept, this write would go out on an older one and be refused as if another
    // computer had written.
    Write(*c, {3});
    ASSERT_EQ(Outbox(OutboxPath()).size(), 1u);
    EXPECT_EQ(Outbox(OutboxPath()).Front()->baseRevision, 2);
  }
  server.online = true;
  {
    auto c = Client();
    int resyncs = 0;
    c->OnSlotMoved([&] { ++resyncs; });
    c->Flush(10);
    EXPECT_EQ(resyncs, 0) << "the write was on the revision the slot still had";
    EXPECT_EQ(server.revision, 3);
    EXPECT_EQ(desktop::Base64Decode(server.data), (std::vector<uint8_t>{3}));
  }
  // Another computer writes; the next start merges against what this one wrote last.
  server.WriteFromElsewhere({9});
  auto c = Client();
  const platform::SavedGameMetadata m = open(*c);
  EXPECT_EQ(m.revision, 4);
  // The base is what both sides last had in common, so the first open after the other computer's
  // write has to give {3}, not the {9} it has just read. Only the following open takes {9} as its
  // base.
  EXPECT_EQ(c->BaseData(m), (std::vector<uint8_t>{3}));
  EXPECT_EQ(c->BaseData(open(*c)), (std::vector<uint8_t>{9})) << "then what it read";
  // Another account's slot has nothing in common with this one's.
  c->JoinWithCode(FakeGamesServer::kCode, nullptr);
  c->Flush(10);
  EXPECT_TRUE(c->BaseData(open(*c)).empty());
}

TEST_F(ServiceGamesTest, AFirstSignInWithTheServiceDownIsTriedAgainLaterInTheRunWithTheBackOff) {
  // The retries' clock is the test's.
  std::atomic<int64_t> ms{0};
  desktop::ServiceGamesOptions o;
  o.address = "http://127.0.0.1:1";
  o.dataFolder = dir;
  o.exchange = server.Exchange();
  // The clock reads ms through a reference, so setting ms moves time for both clients built from
  // these options. It is atomic because a client may ask for the time from another thread.
  o.now = [&] { return std::chrono::steady_clock::time_point(std::chrono::milliseconds(ms.load())); };
  desktop::ServiceGames c(o);
  // Counts over the whole test, as calls is not cleared between the two clients.
  auto tries = [&] {
    std::lock_guard<std::mutex> lock(server.mutex);
    return std::count(server.calls.begin(), server.calls.end(), "POST /v1/accounts");
  };
  server.online = false;
  std::vector<bool> answers;
  c.Authenticate([&](bool ok) { answers.push_back(ok); });
  c.Authenticate([&](bool ok) { answers.push_back(ok); });  // the lobby again: the same sign-in
  c.Flush(10);
  EXPECT_EQ(tries(), 1);
  EXPECT_TRUE(answers.empty()) << "no answer yet is no refusal";
  ms = 900;
  c.Flush(10);
  EXPECT_EQ(tries(), 1) << "the first retry waits a second";
  ms = 1000;
  c.Flush(10);
  EXPECT_EQ(tries(), 2);
  // The second try failed at 1000 and the wait is now two seconds, so the third is due at 3000 and
  // 2900 is just short of it.
  ms = 2900;
  c.Flush(10);
  EXPECT_EQ(tries(), 2) << "then two";
  server.online = true;
  ms = 3000;
  c.Flush(10);
  EXPECT_EQ(tries(), 3);
  EXPECT_TRUE(c.IsAuthenticated());
  // Both callers shared the three tries, and each gets one answer when the last succeeds.
  EXPECT_EQ(answers, (std::vector<bool>{true, true}));
  EXPECT_TRUE(desktop::LoadCredential(dir));

  // A folder that joins an account while its sign-in waits keeps the joined account.
  ASSERT_TRUE(desktop::RemoveCredential(dir));
  // Built only after the credential is removed; otherwise it would start signed in and have no
  // sign-in waiting.
  desktop::ServiceGames d(o);
  server.online = false;
  answers.clear();
  d.Authenticate([&](bool ok) { answers.push_back(ok); });
  d.Flush(10);
  server.online = true;
  d.JoinWithCode(FakeGamesServer::kCode, nullptr);
  d.Flush(10);
  // The failed try was made at 3000 and its retry was due at 4000, so a sign-in still waiting
  // would have gone out by now. The count of four is three from the first client and one from
  // this.
  ms = 10000;
  d.Flush(10);
  EXPECT_EQ(answers, (std::vector<bool>{true}));
  EXPECT_EQ(tries(), 4) << "no new account over the joined one";
  EXPECT_EQ(desktop::LoadCredential(dir)->secret, FakeGamesServer::kSecondSecret);
}

TEST_F(ServiceGamesTest, AWriteOnARevisionThatMovedOnIsRefusedAndTheGameIsAskedToMergeAgain) {
  auto c = Client();
  ASSERT_TRUE(SignIn(*c));
  int resyncs = 0;
  c->OnSlotMoved([&] { ++resyncs; });
  Write(*c, {1});
  EXPECT_EQ(server.revision, 1);
  EXPECT_EQ(resyncs, 0);
  // Another computer writes between this one's read and its write.
  server.beforePut = [this] { server.WriteFromElsewhere({9, 9}); };
  // The open reads revision 1, the hook then moves the slot to 2, and the write arrives on a
  // revision that is gone. Its bytes are given up here; the callback is the game's cue to merge
  // and write anew.
  Write(*c, {2});
  EXPECT_EQ(resyncs, 1);
  EXPECT_EQ(server.revision, 2);
  EXPECT_EQ(desktop::Base64Decode(server.data), (std::vector<uint8_t>{9, 9})) << "the other computer's write stands";
  EXPECT_TRUE(Outbox(OutboxPath()).empty()) << "the refused write is not sent again";
}

TEST_F(ServiceGamesTest, AWriteWhoseAnswerWasLostIsFoundLandedAndNotMergedAgain) {
  auto c = Client();
  ASSERT_TRUE(SignIn(*c));
  int resyncs = 0;
  c->OnSlotMoved([&] { ++resyncs; });
  // The write lands, yet the service's 409 to the write's second try says the slot moved on:
  // the slot holding exactly what was sent, one revision on, is this write's own.
  server.beforePut = [this] { server.WriteFromElsewhere({4, 4}); };
  // The write is based on revision 0 and finds {4, 4} at revision 1. Had either the bytes or the
  // step of one differed, it would count as another computer's write, as in the test before.
  Write(*c, {4, 4});
  EXPECT_EQ(resyncs, 0);
  EXPECT_EQ(server.revision, 1);
}

TEST_F(ServiceGamesTest, AReportTheServiceRefusesIsLoggedAndDroppedAndTheNextWriteStillGoes) {
  auto c = Client();
  ASSERT_TRUE(SignIn(*c));
  c->ReportScoreAs(-1, "Ann", "board", nullptr);  // refused for good: no retry could pass
  // The queue goes out in order, so a refused report that kept its place at the front would hold
  // this write back for good.
  Write(*c, {5});
  c->Flush(10);
  EXPECT_TRUE(engine::Log::Contains("score_rises_too_fast")) << "the refusal is in the log";
  EXPECT_EQ(server.revision, 1) << "the write behind it went out";
  EXPECT_TRUE(Outbox(OutboxPath()).empty());
  // A profile whose name was emptied still has a row on the board.
  c->ReportScoreAs(5, "", "board", nullptr);
  c->Flush(10);
  // The refused -1 left no row, so the only one is the 5.
  ASSERT_EQ(server.scores.size(), 1u);
  EXPECT_EQ(server.scores[0]["name"], "Player");
}

TEST_F(ServiceGamesTest, AWriteRefusedForAnUnknownAccountWaitsForTheNextSignInsAccount) {
  auto c = Client();
  ASSERT_TRUE(SignIn(*c));
  server.forgotten = true;
  c->ReportScoreAs(123, "Ann", "board", nullptr);
  c->Flush(10);
  EXPECT_FALSE(c->IsAuthenticated());
  EXPECT_FALSE(desktop::LoadCredential(dir)) << "the dead credential is dropped";
  // Here the credential is at fault and not the report, so the entry is kept, unlike one refused
  // for its content.
  EXPECT_EQ(Outbox(OutboxPath()).size(), 1u) << "the report still waits";
  server.forgotten = false;
  ASSERT_TRUE(SignIn(*c));
  c->Flush(10);
  ASSERT_EQ(server.scores.size(), 1u);
  EXPECT_EQ(server.scores[0]["score"], 123);
}

}  // namespace
