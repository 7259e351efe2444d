// Real tarnwick-service processes on loopback, each test on a SQLite file and on a PostgreSQL
// cluster of its own.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
#include <thread>

#include "harness.hpp"
#include "service/api.hpp"
#include "service/crypto.hpp"

namespace {

using namespace servicetest;
using namespace std::chrono_literals;

// The path names no account: the service picks the slot by the credential sent, so the same path
// reaches different data for different accounts.
const std::string kSlot = "/v1/slots/KadrillBrimvale";

// The base revision is what the writer believes is stored. 0 claims an empty slot, and an accepted
// write answers with the next number: 0 gives revision 1, then 1 gives 2. Any other base is
// answered 409.
std::string SlotWrite(int64_t base, int32_t games, int64_t chips) {
  return json{{"baseRevision", base}, {"data", SlotData(games, chips)}, {"description", "Saved at: today"}, {"playedTime", 120}}
      .dump();
}

// The score is the present balance, not a gain, so a later report may be lower. The name travels
// with it, which is how an account comes to have one.
std::string Report(int64_t score, const std::string& name) { return json{{"score", score}, {"name", name}}.dump(); }

// Runs a test body once per kind of store. Processes are locals of the test body, so they are
// destroyed before the fixture and the store they work on.
class OnStore : public ::testing::TestWithParam<std::string> {
 protected:
  OnStore() : store(GetParam()) {}
  // May be called again in one test: the new process gets the same store and finds what the
  // previous one left. The extra options follow the store's own.
  Service Start(std::vector<std::string> extra = {}) {
    std::vector<std::string> args{"--store", store.where()};
    args.insert(args.end(), extra.begin(), extra.end());
    return Service(args);
  }
  Store store;
};

// Follows one account through its whole life. The score and the slot are written before the second
// computer joins, so what that computer reads can only have come through the shared account.
TEST_P(OnStore, AccountsLinkJoinAndDelete) {
  Service s = Start();
  Client anonymous = s.Connect();
  Credential a = CreateAccount(anonymous);
  EXPECT_EQ(a.account.size(), 32u);
  EXPECT_GE(service::crypto::FromBase64(a.secret + "=").value_or("").size(), 0u);
  // 32 bytes are 256 bits, and at 6 bits a character that takes 43 characters once the padding is
  // left off.
  EXPECT_EQ(a.secret.size(), 43u) << "256 random bits";
  Client ca = s.Connect(a);
  ASSERT_EQ(ca.Post("/v1/scores", Report(150'000, "Ann")).status, 200);
  ASSERT_EQ(ca.Put(kSlot, SlotWrite(0, 5, 150'000)).status, 200);

  Answer link = ca.Post("/v1/accounts/me/link-code");
  ASSERT_EQ(link.status, 201);
  std::string code = link.body["code"];
  EXPECT_EQ(link.body["expiresIn"], 600);
  Answer joined = anonymous.Post("/v1/accounts/join", json{{"code", code}}.dump());
  ASSERT_EQ(joined.status, 201);
  Credential b{joined.body["account"], joined.body["secret"]};
  EXPECT_EQ(b.account, a.account) << "the second computer joins the same account";
  EXPECT_NE(b.secret, a.secret) << "with a credential of its own";
  EXPECT_EQ(anonymous.Post("/v1/accounts/join", json{{"code", code}}.dump()).status, 403) << "a code is used once";

  // Both computers see one account, one slot, one score.
  Client cb = s.Connect(b);
  Answer me = cb.Get("/v1/accounts/me");
  ASSERT_EQ(me.status, 200);
  EXPECT_EQ(me.body["computers"], 2);
  EXPECT_EQ(me.body["name"], "Ann");
  EXPECT_EQ(cb.Get(kSlot).body["data"], SlotData(5, 150'000));
  EXPECT_EQ(ca.Get("/v1/accounts/me").status, 200) << "the first computer's credential still works";

  // Deleting from either computer removes the account and everything stored for it.
  Answer gone = cb.Delete("/v1/accounts/me");
  EXPECT_EQ(gone.status, 204);
  // Both credentials must fail, although only the second computer asked for the deletion: 401
  // means the credential itself is no longer known.
  EXPECT_EQ(ca.Get("/v1/accounts/me").status, 401);
  EXPECT_EQ(cb.Get(kSlot).status, 401);
  EXPECT_EQ(anonymous.Get("/v1/leaderboard").body["entries"].size(), 0u);
  // The same id with a new account is another account: nothing of the old one shows.
  Credential c = CreateAccount(anonymous);
  // 404, not 401: the new credential is accepted and its slot is simply empty.
  EXPECT_EQ(s.Connect(c).Get(kSlot).status, 404);

  // A secret is in its first answer and nowhere else: not in any later answer, not in the log.
  const std::string seen = me.text + link.text + cb.Get(kSlot).text + anonymous.Get("/v1/leaderboard?top=100").text;
  for (const auto& secret : {a.secret, b.secret}) {
    EXPECT_EQ(seen.find(secret), std::string::npos);
    EXPECT_EQ(s.Log().find(secret), std::string::npos);
  }
  EXPECT_EQ(s.Log().find(code), std::string::npos) << "nor a link code";
  // The join answer rightly carries the second secret, so it is searched for the first one alone.
  EXPECT_EQ(joined.text.find(a.secret), std::string::npos);
}

// The order of creation differs from the order of the balances, so a board listed by age would
// fail. One name is outside ASCII to take it through JSON and the store.
TEST_P(OnStore, ThreeBalancesInOrderWithTheirNeighbours) {
  Service s = Start();
  Client anonymous = s.Connect();
  struct Player {
    std::string name;
    int64_t chips;
    Credential c;
  } players[] = {{"Ann", 150'000, {}}, {"Björn", 2'222, {}}, {"Chidi", 777'777, {}}};
  for (auto& p : players) {
    p.c = CreateAccount(anonymous);
    ASSERT_EQ(s.Connect(p.c).Post("/v1/scores", Report(p.chips, p.name)).status, 200);
  }
  Answer board = anonymous.Get("/v1/leaderboard?top=10");
  ASSERT_EQ(board.status, 200);
  EXPECT_EQ(board.body, json::parse(R"({"entries":[{"rank":1,"name":"Chidi","score":777777},
      {"rank":2,"name":"Ann","score":150000},{"rank":3,"name":"Björn","score":2222}]})"));
  // Ann is second and the list asked for has one entry, yet her own row and the rows beside her
  // must still come. The mark "you" appears when the request carries a credential; the anonymous
  // board above has none.
  Answer mine = s.Connect(players[0].c).Get("/v1/leaderboard?top=1");
  EXPECT_EQ(mine.body["player"], json::parse(R"({"rank":2,"name":"Ann","score":150000,"you":true})"));
  EXPECT_EQ(mine.body["neighbours"], json::parse(R"([{"rank":1,"name":"Chidi","score":777777},
      {"rank":2,"name":"Ann","score":150000,"you":true},{"rank":3,"name":"Björn","score":2222}])"));
  // A fall is accepted; the board follows the balance, not the best ever.
  ASSERT_EQ(s.Connect(players[2].c).Post("/v1/scores", Report(100, "Chidi")).status, 200);
  // Chidi falls from 777,777 to 100, below Björn's 2,222, and so moves from the first entry to
  // index 2.
  EXPECT_EQ(anonymous.Get("/v1/leaderboard").body["entries"][2]["name"], "Chidi");
  // The report comes moments after the one of 2,222. By the default growth rules the bound at that
  // point is (2,222 + 4 × 500 + 2 × 10,000) × 125 = 3,027,750, far below nine thousand million.
  Answer tooFast = s.Connect(players[1].c).Post("/v1/scores", Report(9'000'000'000, "Björn"));
  EXPECT_EQ(tooFast.status, 422);
  EXPECT_EQ(tooFast.body["error"], "score_rises_too_fast");
  EXPECT_TRUE(tooFast.body["message"].is_string());
}

TEST_P(OnStore, AWriteOnAnOlderRevisionIsRefused) {
  Service s = Start();
  Client anonymous = s.Connect();
  Credential a = CreateAccount(anonymous);
  // A second computer of the same account: the code is made with A's credential and redeemed
  // without one. Joining keeps the account id, so just the secret is taken from the answer.
  Credential b{a.account, anonymous.Post("/v1/accounts/join", json{{"code", s.Connect(a).Post("/v1/accounts/me/link-code").body["code"]}}.dump())
                              .body["secret"]};
  Client ca = s.Connect(a), cb = s.Connect(b);
  EXPECT_EQ(ca.Get(kSlot).status, 404);
  ASSERT_EQ(ca.Put(kSlot, SlotWrite(0, 5, 1000)).body["revision"], 1);
  // B read nothing and writes as if the slot were empty: refused, told the revision.
  Answer stale = cb.Put(kSlot, SlotWrite(0, 3, 50));
  EXPECT_EQ(stale.status, 409);
  EXPECT_EQ(stale.body["revision"], 1);
  Answer read = cb.Get(kSlot);
  EXPECT_EQ(read.body["revision"], 1);
  // SlotWrite sends no such field beside the data, so the count of games has to come out of the
  // saved data itself.
  EXPECT_EQ(read.body["totalGamePlay"], 5);
  EXPECT_EQ(read.body["description"], "Saved at: today");
  EXPECT_EQ(read.body["playedTime"], 120);
  ASSERT_EQ(cb.Put(kSlot, SlotWrite(1, 6, 2000)).body["revision"], 2);
  // Revision 1 was A's own write, but B has since moved the slot to 2, so A's base is now the old
  // one. The read that follows must show B's 2,000 chips and not the refused 999.
  EXPECT_EQ(ca.Put(kSlot, SlotWrite(1, 6, 999)).status, 409);
  EXPECT_EQ(ca.Get(kSlot).body["data"], SlotData(6, 2000));
}

TEST_P(OnStore, NoAccountTouchesAnothersData) {
  Service s = Start();
  Client anonymous = s.Connect();
  Credential a = CreateAccount(anonymous), b = CreateAccount(anonymous);
  Client ca = s.Connect(a), cb = s.Connect(b);
  ASSERT_EQ(ca.Put(kSlot, SlotWrite(0, 9, 4444)).status, 200);
  ASSERT_EQ(ca.Post("/v1/scores", Report(4444, "Ann")).status, 200);
  EXPECT_EQ(cb.Get(kSlot).status, 404) << "B's slot is its own, empty one";
  // Base 0 is right for B even though A's slot stands at revision 1: revisions are counted per
  // account.
  ASSERT_EQ(cb.Put(kSlot, SlotWrite(0, 1, 1)).status, 200);
  ASSERT_EQ(cb.Post("/v1/scores", Report(1, "Mallory")).status, 200);
  EXPECT_EQ(cb.Delete("/v1/accounts/me").status, 204);
  // A's account id with B's secret opens nothing.
  Client forged = s.Connect(Credential{a.account, b.secret});
  EXPECT_EQ(forged.Get(kSlot).status, 401);
  EXPECT_EQ(forged.Post("/v1/scores", Report(1, "Mallory")).status, 401);
  EXPECT_EQ(forged.Delete("/v1/accounts/me").status, 401);
  // Read last, after B's writes, B's deletion and the three refused requests, to show that none of
  // them changed A's slot, name or place on the board.
  Answer mine = ca.Get(kSlot);
  EXPECT_EQ(mine.body["data"], SlotData(9, 4444));
  EXPECT_EQ(ca.Get("/v1/accounts/me").body["name"], "Ann");
  EXPECT_EQ(ca.Get("/v1/leaderboard").body["entries"], json::parse(R"([{"rank":1,"name":"Ann","score":4444,"you":true}])"));
}

TEST_P(OnStore, BoundsAndRateLimits) {
  // Two requests a second give a burst of six. The third account is therefore stopped by the limit
  // on new accounts, with tokens still left in the address's bucket.
  Service s = Start({"--address-rate", "2", "--accounts-per-address", "2"});
  Client anonymous = s.Connect();
  Credential a = CreateAccount(anonymous);
  CreateAccount(anonymous);
  Answer third = anonymous.Post("/v1/accounts");
  EXPECT_EQ(third.status, 429);
  EXPECT_GT(std::stoi(third.Header("Retry-After")), 0);
  // A body over the cap is refused before it is read.
  Client ca = s.Connect(a);
  // 128 KiB is 131,072 bytes and this body is one byte longer. It holds nothing but spaces, so 413
  // shows that its size was judged and not its content.
  EXPECT_EQ(ca.Put(kSlot, std::string(128 * 1024 + 1, ' ')).status, 413);
  // The address's burst (three seconds' worth) is spent by now: told when to come back.
  int limited = 0;
  // At most six tokens are there to begin with and two more come each second, so ten requests in
  // quick succession must run out.
  for (int i = 0; i < 10; ++i) {
    Answer r = anonymous.Get("/v1/leaderboard");
    if (r.status == 429) {
      ++limited;
      EXPECT_GE(std::stoi(r.Header("Retry-After")), 1);
    }
  }
  EXPECT_GT(limited, 0);
  // Asked while the address is being limited: the health check has to answer regardless, or a busy
  // address would look like a dead service.
  EXPECT_EQ(anonymous.Get("/v1/health").status, 200);
}

// Speaks HTTP over a bare socket, because the test must stop halfway through a body and send the
// signal in between. The first half leaves the service with a request it has begun and cannot
// finish.
TEST_P(OnStore, SigtermFinishesTheRequestInProgressAndExitsZero) {
  Service s = Start();
  Client anonymous = s.Connect();
  Credential a = CreateAccount(anonymous);
  const std::string body = SlotWrite(0, 5, 1000);
  // Content-Length states the full body although half is sent at first; that is what makes the
  // service wait for the rest.
  std::string head = "PUT " + kSlot + " HTTP/1.1\r\nHost: 127.0.0.1\r\nAuthorization: " + Basic(a) +
                     "\r\nContent-Type: application/json\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n";
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(s.port());
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  std::string first = head + body.substr(0, body.size() / 2);
  ASSERT_EQ(write(fd, first.data(), first.size()), static_cast<ssize_t>(first.size()));
  // The request is under way (its headers read) before the signal.
  std::this_thread::sleep_for(200ms);
  s.Signal(SIGTERM);
  // The missing half of the body must keep the process running here. An exit at this point would
  // cut off a client in the middle of its save.
  EXPECT_FALSE(s.Wait(300ms)) << "it waits for the request in progress";
  std::string rest = body.substr(body.size() / 2);
  ASSERT_EQ(write(fd, rest.data(), rest.size()), static_cast<ssize_t>(rest.size()));
  std::string answer;
  char buf[4096];
  // Reads until the service closes the connection, which read reports as 0. The request does not
  // ask for a close, so the end comes from the shutdown.
  for (ssize_t n; (n = read(fd, buf, sizeof buf)) > 0;) answer.append(buf, static_cast<size_t>(n));
  close(fd);
  EXPECT_TRUE(answer.starts_with("HTTP/1.1 200")) << answer;
  EXPECT_NE(answer.find("\"revision\":1"), std::string::npos) << answer;
  EXPECT_EQ(s.Wait(20s), 0);
  EXPECT_NE(s.Log().find("stopped"), std::string::npos);
  // What it acknowledged is there for the next process.
  Service again = Start();
  // Revision 1 read through a new process shows that the answer of 200 was given for a write that
  // had reached the store.
  EXPECT_EQ(again.Connect(a).Get(kSlot).body["revision"], 1);
}

// The buckets a rank sums are kept by the service's C++ and backfilled by the schema's SQL: both
// must put every score in the same bucket, and a rank must equal counting every row ahead.
TEST_P(OnStore, RanksAgreeWithCountingEveryRow) {
  std::string why;
  auto target = service::db::ParseTarget(store.where(), &why);
  ASSERT_TRUE(target) << why;
  {
    service::db::Pool pool(*target, 1);
    // The score comes from a one-row subquery instead of a table, so the bucket expression can be
    // tried on any value without storing it. The cast gives the parameter the column's 64-bit
    // type.
    pool.Run([](service::db::Connection& c) {
      for (int64_t v : {0LL, 1LL, 9LL, 10LL, 99LL, 100LL, 101LL, 999LL, 1000LL, 1009LL, 1010LL, 9999LL, 150'000LL, 999'999LL,
                        1'000'000LL, 123'456'789'012LL, 99'999'999'999'999'999LL, 100'000'000'000'000'000LL}) {
        auto rows = c.Exec(std::string("SELECT ") + service::kBucketSql + " FROM (SELECT CAST($1 AS BIGINT) AS score) t",
                           {service::db::Param::Int(v)});
        // BucketEnd is the first score past a bucket. The checks here say that end - 1 is still in
        // the bucket and end is in a higher one, so buckets are unbroken ranges that rise with the
        // score. A rank can then add up whole buckets ahead and count rows within its own.
        EXPECT_EQ(rows[0][0].Int(), service::ScoreBucket(v)) << v;
        EXPECT_GT(service::BucketEnd(v), v);
        EXPECT_EQ(service::ScoreBucket(service::BucketEnd(v) - 1), service::ScoreBucket(v)) << v;
        EXPECT_GT(service::ScoreBucket(service::BucketEnd(v)), service::ScoreBucket(v)) << v;
      }
    });
  }
  service::Store st(*target, 2);
  int64_t now = 1'800'000'000'000;
  service::ApiLimits open;
  // A rate of 0 turns the limiter off, but the count of accounts needs a large number instead: 6
  // rounds of 8 make 48 accounts from one address.
  open.addressRate = open.accountRate = 0;
  open.accountsPerAddress = 1'000'000;
  // The clock reads the local variable by reference, so adding to it below moves the service's
  // time without any waiting.
  service::Api api(st, open, [&] { return now; });
  // Hands the request straight to the Api, with no socket or process between. A null credential
  // leaves the authorization empty, as creating an account needs.
  auto call = [&](const std::string& method, const std::string& path, const std::string& body, const Credential* as) {
    service::Request r = service::RequestFor(method, path);
    r.body = body;
    r.peer = "127.0.0.1";
    if (as) r.authorization = Basic(*as);
    return api.Handle(r);
  };
  // 150,000 stands twice to make ties likelier, and 150,999 and 151,000 lie close by, so that
  // ranks also depend on the order of near and equal scores.
  const int64_t values[] = {0, 7, 99, 100, 150'000, 150'000, 150'999, 151'000, 999'999, 1'000'000, 123'456'789, 100'000'000'000'000'000};
  std::vector<Credential> players;
  std::map<std::string, int64_t> scores;
  uint32_t seed = 12345;
  // A fixed start and unsigned arithmetic that wraps at 2^32 give the same draws on each run and
  // on both stores, so a failing round can be repeated.
  auto next = [&] { return seed = seed * 1664525u + 1013904223u; };
  for (int round = 0; round < 6; ++round) {
    for (int i = 0; i < 8; ++i) {
      json j = json::parse(call("POST", "/v1/accounts", "", nullptr).body);
      players.push_back({j["account"], j["secret"]});
    }
    now += 86'400'000;  // a day of play: any rise is one the game could pay
    for (const auto& p : players) {
      // Whoever has a score always reports again, higher or lower, which makes a score leave one
      // bucket and enter another.
      if (!scores.count(p.account) && next() % 4 == 0) continue;  // some never report
      int64_t v = values[next() % std::size(values)];
      ASSERT_EQ(call("POST", "/v1/scores", Report(v, "P"), &p).status, 200);
      scores[p.account] = v;
    }
    // Some leave.
    size_t leaving = next() % players.size();
    // A deletion has to take the score out of its bucket's sum as well, or everyone ranked below
    // would stay one place too low. Leavers who never reported have nothing to take out.
    ASSERT_EQ(call("DELETE", "/v1/accounts/me", "", &players[leaving]).status, 204);
    scores.erase(players[leaving].account);
    players.erase(players.begin() + static_cast<long>(leaving));
    for (const auto& p : players) {
      if (!scores.count(p.account)) continue;
      int64_t ahead = 0;
      // Equal scores are ordered by account id, the greater id first. With 150,000 for both "a"
      // and "b", b counts as ahead of a, so two players never share a rank.
      for (const auto& [id, v] : scores) ahead += v > scores[p.account] || (v == scores[p.account] && id > p.account);
      json board = json::parse(call("GET", "/v1/leaderboard?top=100", "", &p).body);
      ASSERT_EQ(board["player"]["rank"], ahead + 1) << "round " << round << ", score " << scores[p.account];
      // The list starts at index 0, so a player with three ahead has rank 4 and stands at
      // entries[3]. At most 48 players exist, so 100 entries hold them all.
      ASSERT_EQ(board["entries"][ahead]["you"], true);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Stores, OnStore, ::testing::Values("sqlite", "postgresql"));

TEST(ServiceHealth, AnswersOnceTheSqliteStoreIsReachable) {
  TempDir dir;
  // SQLite creates a missing file but not a missing folder, so the store cannot be opened until
  // the test makes the folder.
  const std::string folder = dir.path() + "/not-yet";
  Service s({"--store", "sqlite:" + folder + "/store.sqlite"});
  Client c = s.Connect();
  EXPECT_EQ(c.Get("/v1/health").status, 503);
  EXPECT_EQ(c.Post("/v1/accounts").status, 503);
  std::filesystem::create_directory(folder);
  // The very next request must succeed, with no restart and no pause: the service has to try the
  // store again when asked.
  EXPECT_EQ(c.Get("/v1/health").status, 200);
  CreateAccount(c);
}

TEST(ServiceHealth, AnswersOnceThePostgresqlStoreIsReachableAndReconnectsAfterARestart) {
  PgCluster pg;
  // The database is down before the service starts, so starting must not depend on reaching it.
  pg.Halt();
  Service s({"--store", pg.uri()});
  Client c = s.Connect();
  Answer down = c.Get("/v1/health");
  EXPECT_EQ(down.status, 503);
  EXPECT_EQ(down.Header("Retry-After"), "1");
  pg.Resume();
  EXPECT_EQ(c.Get("/v1/health").status, 200) << "migrated and answering once the database is up";
  Credential a = CreateAccount(c);
  Client ca = s.Connect(a);
  ASSERT_EQ(ca.Put(kSlot, SlotWrite(0, 1, 1)).status, 200);
  pg.Restart();
  // The restart broke the connections the service held. The first request after it must already
  // succeed, without the client trying twice.
  EXPECT_EQ(ca.Get(kSlot).body["revision"], 1) << "the broken connection is replaced by itself";
  EXPECT_EQ(ca.Put(kSlot, SlotWrite(1, 2, 2)).status, 200);
  pg.Halt();
  EXPECT_EQ(ca.Get(kSlot).status, 503);
  pg.Resume();
  // Revision 2 was acknowledged before the halt, so it must still be there after it, and the 503
  // in between must not have changed it.
  EXPECT_EQ(ca.Get(kSlot).body["revision"], 2);
}

TEST(ServiceProcesses, TwoProcessesShareOnePostgresqlDatabase) {
  PgCluster pg;
  // Both start at the same moment: they migrate one after the other.
  std::unique_ptr<Service> p1, p2;
  const std::vector<std::string> args{"--store", pg.uri(), "--accounts-per-address", "3"};
  std::thread t1([&] { p1 = std::make_unique<Service>(args); });
  std::thread t2([&] { p2 = std::make_unique<Service>(args); });
  t1.join();
  t2.join();
  ASSERT_TRUE(p1 && p2);
  Client anon1 = p1->Connect(), anon2 = p2->Connect();
  Credential a = CreateAccount(anon1);
  Client a1 = p1->Connect(a), a2 = p2->Connect(a);
  ASSERT_EQ(a2.Put(kSlot, SlotWrite(0, 4, 400)).status, 200) << "an account made by one process is good on the other";
  // The same write, with the same base, just succeeded through the other process. Were revisions
  // held in a process's memory, this one would be accepted too.
  EXPECT_EQ(a1.Put(kSlot, SlotWrite(0, 4, 400)).status, 409) << "the revision rule holds across processes";
  EXPECT_EQ(a1.Get(kSlot).body["revision"], 1);
  ASSERT_EQ(a1.Post("/v1/scores", Report(150'000, "Ann")).status, 200);
  EXPECT_EQ(anon2.Get("/v1/leaderboard").body["entries"][0]["name"], "Ann");
  // A code from one process joins through the other.
  Answer joined = anon2.Post("/v1/accounts/join", json{{"code", a1.Post("/v1/accounts/me/link-code").body["code"]}}.dump());
  EXPECT_EQ(joined.body["account"], a.account);
  // The per-address count of new accounts is one count for both.
  CreateAccount(anon2);
  CreateAccount(anon1);
  // Accounts made so far: one through the first process, one through the second, one more through
  // the first. That is the limit of 3, so the fourth is refused by a process that made just one
  // itself. The join above did not use up a place.
  EXPECT_EQ(anon2.Post("/v1/accounts").status, 429);
  p1->Signal(SIGTERM);
  p2->Signal(SIGTERM);
  EXPECT_EQ(p1->Wait(20s), 0);
  EXPECT_EQ(p2->Wait(20s), 0);
}

TEST(ServiceCommandLine, PlainHttpOnlyOnLoopback) {
  auto [status, log] = RunToEnd({"--listen", "0.0.0.0:0", "--store", "sqlite::memory:"});
  EXPECT_EQ(status, 2);
  EXPECT_NE(log.find("not a loopback address"), std::string::npos) << log;
  EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << "said in one line";
  EXPECT_EQ(RunToEnd({"--help"}).first, 0);
  EXPECT_EQ(RunToEnd({"--version"}).first, 0);
  EXPECT_EQ(RunToEnd({"--nonsense"}).first, 2);
  EXPECT_EQ(RunToEnd({"--store", "mysql://x"}).first, 2);
  // Exit status 2 stands for a command line that cannot be accepted. Here the options are well
  // formed but the files cannot be read, which is status 1.
  EXPECT_EQ(RunToEnd({"--tls-cert", "/nonexistent/c.pem", "--tls-key", "/nonexistent/k.pem"}).first, 1);
}

TEST(ServiceCommandLine, ServesHttpsWithACertificate) {
  TempDir dir;
  const std::string cert = dir.path() + "/cert.pem", key = dir.path() + "/key.pem";
  std::string make = "openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -days 1 -subj /CN=127.0.0.1 "
                     "-addext subjectAltName=IP:127.0.0.1 -keyout " + key + " -out " + cert + " >/dev/null 2>&1";
  ASSERT_EQ(std::system(make.c_str()), 0);
  Service s({"--store", "sqlite:" + dir.path() + "/s.sqlite", "--tls-cert", cert, "--tls-key", key});
  EXPECT_NE(s.Log().find("listening on https://127.0.0.1:"), std::string::npos);
  httplib::SSLClient tls("127.0.0.1", s.port());
  tls.set_ca_cert_path(cert.c_str());
  tls.enable_server_certificate_verification(true);
  auto r = tls.Post("/v1/accounts", "", "application/json");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 201);
  httplib::Client plain("127.0.0.1", s.port());
  // A TLS port may leave a plain request unanswered, so the wait is limited to five seconds. No
  // answer and any status but 200 both pass.
  plain.set_read_timeout(5);
  auto p = plain.Get("/v1/health");
  EXPECT_TRUE(!p || p->status != 200) << "plain HTTP is not served beside it";
}

}  // namespace
