// The Api in process over an in-memory SQLite store, on a clock the test moves: link codes
// expire, rises are measured in time, limits refill.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "app/profile.hpp"
#include "harness.hpp"
#include "service/api.hpp"
#include "service/crypto.hpp"

namespace {

using nlohmann::json;
using servicetest::Basic;
using servicetest::Credential;
using servicetest::SlotData;

// Requests go straight into Api::Handle, so no socket is involved. The clock lambda captures this
// and reads now at each call, so a test moves time by adding to now. Members are built in the
// order declared: now has its value and the store exists before the Api that uses both.
class ApiTest : public ::testing::Test {
 protected:
  explicit ApiTest(service::ApiLimits limits = Unlimited())
      : store({service::db::Dialect::Sqlite, ":memory:"}, 1), api(store, limits, [this] { return now; }) {}

  static service::ApiLimits Unlimited() {
    service::ApiLimits l;
    // Zero means no rate limit: LeaderboardPlacesAndNeighbours sends dozens of requests from one
    // address while the clock stands still and expects none refused. The two counts are instead
    // set far above what a test reaches.
    l.addressRate = l.accountRate = 0;
    l.accountsPerAddress = l.joinsPerAddress = 1'000'000;
    return l;
  }

  service::Response Call(const std::string& method, const std::string& path, const std::string& body = "",
                         const std::optional<Credential>& as = std::nullopt, const std::string& peer = "127.0.0.1") {
    service::Request r = service::RequestFor(method, path);
    r.body = body;
    r.peer = peer;
    if (as) r.authorization = Basic(*as);
    return api.Handle(r);
  }
  static json Body(const service::Response& r) { return json::parse(r.body, nullptr, false); }

  Credential NewAccount() {
    auto r = Call("POST", "/v1/accounts");
    // EXPECT and not ASSERT, because a fatal assertion can only return from a void function.
    EXPECT_EQ(r.status, 201);
    json j = Body(r);
    return {j["account"], j["secret"]};
  }
  int Report(const Credential& c, int64_t score, const std::string& name = "Ann") {
    return Call("POST", "/v1/scores", json{{"score", score}, {"name", name}}.dump(), c).status;
  }
  std::string Code(const Credential& c) {
    auto r = Call("POST", "/v1/accounts/me/link-code", "", c);
    EXPECT_EQ(r.status, 201) << r.body;
    return Body(r).value("code", "");
  }
  // No credential goes with a join: the code alone names the account.
  service::Response Join(const std::string& code) { return Call("POST", "/v1/accounts/join", json{{"code", code}}.dump()); }

  // In milliseconds: the tests add 10 * 60 * 1000 for ten minutes.
  int64_t now = 1'800'000'000'000;
  service::Store store;
  service::Api api;
};

// Both codes are given at the same instant, so one can be tried just inside the lifetime and the
// other just past it. That the first still works also shows that asking for a second code does not
// cancel it.
TEST_F(ApiTest, LinkCodesAreSingleUseAndLastTenMinutes) {
  Credential a = NewAccount();
  std::string first = Code(a), second = Code(a);
  EXPECT_EQ(first.size(), 8u);
  // 599,999 ms after the codes were given, the last instant at which they hold.
  now += 10 * 60 * 1000 - 1;
  auto joined = Join(first);
  ASSERT_EQ(joined.status, 201);
  EXPECT_EQ(Body(joined)["account"], a.account);
  EXPECT_NE(Body(joined)["secret"], a.secret);
  EXPECT_EQ(Join(first).status, 403) << "a code is used once";
  now += 1;
  EXPECT_EQ(Join(second).status, 403) << "ten minutes after it was given, a code is gone";
  // An unknown code of the right length and a malformed one get the same status as a used or
  // expired one.
  EXPECT_EQ(Join("ZZZZ2222").status, 403);
  EXPECT_EQ(Join("not a code at all").status, 403);
}

TEST_F(ApiTest, LiveCodesAndComputersAreBounded) {
  Credential a = NewAccount();
  // The clock stands still, so these codes all expire at the same moment, 600 seconds on.
  for (int i = 0; i < service::Store::kLiveLinkCodes; ++i) Code(a);
  auto refused = Call("POST", "/v1/accounts/me/link-code", "", a);
  EXPECT_EQ(refused.status, 429);
  // Cache-Control is expected as the last header even on a refusal; a header appended after it
  // would fail this line.
  EXPECT_EQ(refused.headers.back().first, "Cache-Control");
  bool retry = false;
  for (const auto& [k, v] : refused.headers) retry = retry || (k == "Retry-After" && v == "600");
  EXPECT_TRUE(retry) << "the oldest code expires in ten minutes";
  now += 10 * 60 * 1000;
  // Starts at 1 because the computer that created the account already counts as one. Each code is
  // spent by its Join at once, so live codes do not pile up. If kComputers were 4, three joins
  // would succeed and the fourth would be refused.
  for (int joined = 1; joined < service::Store::kComputers; ++joined) ASSERT_EQ(Join(Code(a)).status, 201);
  // A full account is still given a code (Code expects 201); the refusal comes only when the code
  // is used.
  auto full = Join(Code(a));
  EXPECT_EQ(full.status, 422);
  EXPECT_EQ(Body(full)["error"], "too_many_computers");
}

TEST_F(ApiTest, RisesAreMeasuredInTime) {
  Credential a = NewAccount();
  // The expected limits are computed with the growth function and not written as numbers, so the
  // test follows a change of the rules as long as the Api runs on the default ones too.
  const service::growth::Rules rules;
  const int64_t first = service::growth::Reachable(rules, rules.startingChips, 0);
  auto refused = Call("POST", "/v1/scores", json{{"score", first + 1}, {"name", "Ann"}}.dump(), a);
  EXPECT_EQ(refused.status, 422);
  EXPECT_EQ(Body(refused)["error"], "score_rises_too_fast");
  EXPECT_EQ(Body(refused)["limit"], first);
  EXPECT_EQ(Report(a, first), 200) << "a new account may report what a new profile reaches";
  EXPECT_EQ(Report(a, 10), 200) << "a fall is always accepted";
  // The base is now 10, not the higher score before it, and the clock has not moved, so no time is
  // credited.
  EXPECT_EQ(Report(a, service::growth::Reachable(rules, 10, 0) + 1), 422) << "the next rise is measured from the fall";
  now += 60'000;
  // The refused report did not become the new base: that is still 10, with 60,000 ms gone by
  // since.
  EXPECT_EQ(Report(a, service::growth::Reachable(rules, 10, 60'000)), 200) << "a minute of play pays more";
  // These two lie outside the range of a score, so they get 400 and not the 422 of a rise that is
  // too fast.
  EXPECT_EQ(Report(a, profile_limits::kMaxChips + 1), 400) << "above any balance a profile holds";
  EXPECT_EQ(Report(a, -1), 400);
}

TEST_F(ApiTest, ARiseOneComputerCouldMakeIsAcceptedFromAnother) {
  Credential a = NewAccount();
  const service::growth::Rules rules;
  int64_t big = service::growth::Reachable(rules, rules.startingChips, 0);
  ASSERT_EQ(Report(a, big), 200);
  // Same account, another secret: to the service this is a second computer.
  Credential b{a.account, Body(Join(Code(a)))["secret"]};
  // B restores A's profile from the cloud and reports it at once; then falls back to its own.
  EXPECT_EQ(Report(b, big), 200);
  EXPECT_EQ(Report(b, 150'000), 200);
  EXPECT_EQ(Report(a, big), 200) << "A still holds what it held";
  // One chip past what even big, the account's highest balance, could grow to with no time gone
  // by: a second computer adds no room of its own.
  EXPECT_EQ(Report(b, service::growth::Reachable(rules, big, 0) + 1), 422);
}

TEST_F(ApiTest, LeaderboardPlacesAndNeighbours) {
  // Thirteen players; two share a score (the account id orders them).
  std::vector<Credential> players;
  for (int i = 0; i < 13; ++i) {
    players.push_back(NewAccount());
    // P12 scores 6000, the same as P6. From the top the order is P11, P10, P9, P8, P7, the tied
    // pair, then P5 down to P0. That puts P8 at rank 4 and P1 at rank 12 whichever way the tie
    // falls.
    ASSERT_EQ(Report(players.back(), i == 12 ? 1000 * 6 : 1000 * i, "P" + std::to_string(i)), 200);
  }
  auto board = Body(Call("GET", "/v1/leaderboard?top=100"));
  ASSERT_EQ(board["entries"].size(), 13u);
  EXPECT_FALSE(board.contains("player")) << "an anonymous request has no row of its own";
  for (size_t i = 0; i < 13; ++i) {
    // Tied players do not share a rank: the numbers run from 1 to 13 without a gap.
    EXPECT_EQ(board["entries"][i]["rank"], i + 1);
    if (i > 0) {
      EXPECT_GE(board["entries"][i - 1]["score"], board["entries"][i]["score"]);
    }
    EXPECT_FALSE(board["entries"][i].contains("you"));
  }
  EXPECT_EQ(board["entries"][0]["name"], "P11");
  EXPECT_EQ(Body(Call("GET", "/v1/leaderboard?top=3"))["entries"].size(), 3u);
  EXPECT_EQ(Body(Call("GET", "/v1/leaderboard"))["entries"].size(), 10u) << "ten by default";

  // P1 is 12th of 13: five above, one below.
  auto mine = Body(Call("GET", "/v1/leaderboard?top=0", "", players[1]));
  // A top of 0 is allowed and empties only the list; the caller's own row and neighbours still
  // come.
  EXPECT_EQ(mine["entries"].size(), 0u);
  EXPECT_EQ(mine["player"]["rank"], 12);
  EXPECT_EQ(mine["player"]["name"], "P1");
  EXPECT_EQ(mine["player"]["you"], true);
  // Five above, the caller and one below make seven rows, ranks 7 to 13, so index 5 is the caller
  // at rank 12.
  ASSERT_EQ(mine["neighbours"].size(), 7u);
  for (size_t i = 0; i < 7; ++i) EXPECT_EQ(mine["neighbours"][i]["rank"], 7 + i);
  EXPECT_EQ(mine["neighbours"][5]["name"], "P1");
  EXPECT_EQ(mine["neighbours"][6]["name"], "P0");
  // P8 is 4th: three above, five below; the neighbours agree with the whole board.
  auto middle = Body(Call("GET", "/v1/leaderboard?top=100", "", players[8]));
  // Only three places exist above rank 4, and the shortfall is not made up from below: 3 + 1 + 5
  // gives nine rows.
  ASSERT_EQ(middle["neighbours"].size(), 9u);
  for (const auto& n : middle["neighbours"]) {
    // Ranks count from 1 and entries from 0; top=100 lists all thirteen players, so each
    // neighbour's rank has its entry.
    const auto& same = middle["entries"][n["rank"].get<size_t>() - 1];
    EXPECT_EQ(n["name"], same["name"]);
    EXPECT_EQ(n["score"], same["score"]);
  }
  EXPECT_EQ(middle["player"]["rank"], 4);
  int marked = 0;
  for (const auto& e : middle["entries"]) marked += e.value("you", false);
  EXPECT_EQ(marked, 1);
  // An account with no score yet has no place.
  auto fresh = Body(Call("GET", "/v1/leaderboard?top=1", "", NewAccount()));
  EXPECT_TRUE(fresh["player"].is_null());
  EXPECT_EQ(fresh["neighbours"].size(), 0u);
  // Too high, negative, empty, digits followed by a letter, and a value too large for 32 bits:
  // each is refused, not clamped or cut down to a valid number.
  for (const char* bad : {"/v1/leaderboard?top=101", "/v1/leaderboard?top=-1", "/v1/leaderboard?top=", "/v1/leaderboard?top=1x",
                          "/v1/leaderboard?top=99999999999"})
    EXPECT_EQ(Call("GET", bad).status, 400) << bad;
}

// A slot is written only when baseRevision equals its current revision, and a slot not yet written
// counts as revision 0.
TEST_F(ApiTest, SlotRevisions) {
  Credential a = NewAccount();
  const std::string path = "/v1/slots/KadrillBrimvale";
  auto none = Call("GET", path, "", a);
  EXPECT_EQ(none.status, 404);
  EXPECT_EQ(Body(none)["revision"], 0);
  json write = {{"baseRevision", 0}, {"data", SlotData(5, 2222)}, {"description", "Saved at: now"}, {"playedTime", 60}};
  auto w1 = Call("PUT", path, write.dump(), a);
  ASSERT_EQ(w1.status, 200) << w1.body;
  EXPECT_EQ(Body(w1)["revision"], 1);
  EXPECT_EQ(Body(w1)["totalGamePlay"], 5) << "the count of games is read from the record itself";
  // The same request again: its base of 0 is behind the stored 1, so it is refused and the answer
  // names the current revision.
  auto stale = Call("PUT", path, write.dump(), a);
  EXPECT_EQ(stale.status, 409);
  EXPECT_EQ(Body(stale)["revision"], 1);
  write["baseRevision"] = 7;
  EXPECT_EQ(Call("PUT", path, write.dump(), a).status, 409) << "a revision from the future is not the current one either";
  // The clock moves so that the modified time read back can only come from the second write.
  now += 5;
  write["baseRevision"] = 1;
  write["data"] = SlotData(6, 3333);
  ASSERT_EQ(Call("PUT", path, write.dump(), a).status, 200);
  json read = Body(Call("GET", path, "", a));
  EXPECT_EQ(read["revision"], 2);
  EXPECT_EQ(read["data"], SlotData(6, 3333));
  EXPECT_EQ(read["totalGamePlay"], 6);
  EXPECT_EQ(read["description"], "Saved at: now");
  EXPECT_EQ(read["playedTime"], 60);
  EXPECT_EQ(read["modified"], now);
  EXPECT_EQ(Call("GET", "/v1/slots/Other", "", a).status, 404);
}

TEST_F(ApiTest, SlotBounds) {
  Credential a = NewAccount();
  const std::string path = "/v1/slots/KadrillBrimvale";
  auto put = [&](json body) { return Call("PUT", path, body.dump(), a); };
  json ok = {{"baseRevision", 0}, {"data", SlotData(1, 1)}};
  // Statuses: 400 for a missing or ill-formed field, 422 for data that decodes but holds no
  // record, 413 for data of 65,537 bytes before base64, one past 64 KiB. A revision given as a
  // string and a fractional played time are refused, not converted.
  struct Case {
    json body;
    int status;
  } cases[] = {
      {json{{"data", SlotData(1, 1)}}, 400},
      {json{{"baseRevision", -1}, {"data", SlotData(1, 1)}}, 400},
      {json{{"baseRevision", "0"}, {"data", SlotData(1, 1)}}, 400},
      {json{{"baseRevision", 0}}, 400},
      {json{{"baseRevision", 0}, {"data", "not base64!"}}, 400},
      {json{{"baseRevision", 0}, {"data", service::crypto::Base64("not a record")}}, 422},
      {json{{"baseRevision", 0}, {"data", service::crypto::Base64(std::string(64 * 1024 + 1, 'x'))}}, 413},
      {json{{"baseRevision", 0}, {"data", SlotData(1, 1)}, {"description", std::string(201, 'd')}}, 400},
      {json{{"baseRevision", 0}, {"data", SlotData(1, 1)}, {"description", "a\nb"}}, 400},
      {json{{"baseRevision", 0}, {"data", SlotData(1, 1)}, {"playedTime", -1}}, 400},
      {json{{"baseRevision", 0}, {"data", SlotData(1, 1)}, {"playedTime", 1.5}}, 400},
  };
  for (const auto& c : cases) EXPECT_EQ(put(c.body).status, c.status) << c.body.dump().substr(0, 120);
  // Its baseRevision of 0 is accepted only while the slot is unwritten, so this also shows that no
  // refused case above stored anything.
  EXPECT_EQ(put(ok).status, 200);
}

TEST_F(ApiTest, RequestsThatAreNotOurs) {
  Credential a = NewAccount();
  auto call = [&](const std::string& method, const std::string& path, const std::string& body, bool auth) {
    return Call(method, path, body, auth ? std::optional<Credential>(a) : std::nullopt).status;
  };
  // An unknown path gives 404 and a known path with the wrong method 405. A score sent without a
  // credential gives 401 although its body is valid. A join code of the wrong type gives 400,
  // where an unknown code would give 403.
  struct Case {
    const char *method, *path, *body;
    bool auth;
    int status;
  } cases[] = {
      {"GET", "/v1/nothing", "", false, 404},
      {"GET", "/v2/health", "", false, 404},
      {"POST", "/v1/health", "", false, 405},
      {"PUT", "/v1/accounts/me", "", true, 405},
      {"GET", "/v1/scores", "", true, 405},
      {"POST", "/v1/scores", "", true, 400},
      {"POST", "/v1/scores", "[]", true, 400},
      {"POST", "/v1/scores", "{\"score\":1}", true, 400},
      {"POST", "/v1/scores", "{\"score\":1,\"name\":7}", true, 400},
      {"POST", "/v1/scores", "{\"score\":1,\"name\":\"\"}", true, 400},
      {"POST", "/v1/scores", "{\"score\":1,\"name\":\"Ann\"", true, 400},
      {"POST", "/v1/scores", "{\"score\":1,\"name\":\"Ann\",\"x\":[[[[[[[[[[1]]]]]]]]]]}", true, 400},
      {"POST", "/v1/scores", "{\"score\":1,\"name\":\"Ann\"}", false, 401},
      {"GET", "/v1/accounts/me", "", false, 401},
      {"POST", "/v1/accounts/join", "{\"code\":5}", false, 400},
  };
  for (const auto& c : cases) EXPECT_EQ(call(c.method, c.path, c.body, c.auth), c.status) << c.method << " " << c.path << " " << c.body;
  auto wrongMethod = Call("DELETE", "/v1/leaderboard");
  bool allow = false;
  for (const auto& [k, v] : wrongMethod.headers) allow = allow || (k == "Allow" && v == "GET");
  EXPECT_TRUE(allow);
}

TEST_F(ApiTest, OnlyItsOwnSecretOpensAnAccount) {
  Credential a = NewAccount(), b = NewAccount();
  // Call takes only a Credential, so the request is built by hand to send an Authorization header
  // of any shape.
  auto me = [&](const std::string& header) {
    service::Request r;
    r.method = "GET";
    r.path = "/v1/accounts/me";
    r.authorization = header;
    r.peer = "127.0.0.1";
    return api.Handle(r).status;
  };
  EXPECT_EQ(me(Basic(a)), 200);
  std::string flipped = a.secret;
  // Changes one character whatever it was and keeps the length, so the secret differs only in
  // content.
  flipped[5] = flipped[5] == 'A' ? 'B' : 'A';
  const std::string raw = a.account + ":" + a.secret;
  for (const std::string& bad : std::vector<std::string>{Basic({a.account, b.secret}), Basic({b.account, a.secret}), Basic({a.account, flipped}),
                                 Basic({a.account, a.secret + "x"}), Basic({a.account, ""}), "Bearer " + raw, "Basic " + raw,
                                 "Basic", "Basic " + service::crypto::Base64(a.account + a.secret), ""})
    EXPECT_EQ(me(bad), 401) << bad;
  EXPECT_EQ(me("basic " + service::crypto::Base64(raw)), 200) << "the scheme's name is not case-sensitive";
}

class LimitedApiTest : public ApiTest {
 protected:
  static service::ApiLimits Tight() {
    service::ApiLimits l;
    // Rates are refills per second and bursts are how many calls may come at once: with 1 and 3,
    // the fourth request at one instant is refused.
    l.addressRate = 1;
    l.addressBurst = 3;
    l.accountRate = 1;
    l.accountBurst = 2;
    l.accountsPerAddress = 2;
    l.joinsPerAddress = 3;
    return l;
  }
  LimitedApiTest() : ApiTest(Tight()) {}
};

TEST_F(LimitedApiTest, TooManyIsAnsweredWithWhenToComeBack) {
  auto retryAfter = [](const service::Response& r) {
    for (const auto& [k, v] : r.headers)
      if (k == "Retry-After") return v;
    return std::string();
  };
  Credential a = NewAccount();
  // The account's bucket: two at once, then one a second.
  EXPECT_EQ(Call("GET", "/v1/accounts/me", "", a, "10.0.0.1").status, 200);
  // Each call comes from a different address, so only the account's bucket can refuse the third.
  EXPECT_EQ(Call("GET", "/v1/accounts/me", "", a, "10.0.0.2").status, 200);
  auto third = Call("GET", "/v1/accounts/me", "", a, "10.0.0.3");
  EXPECT_EQ(third.status, 429);
  EXPECT_EQ(retryAfter(third), "1");
  now += 1000;
  EXPECT_EQ(Call("GET", "/v1/accounts/me", "", a, "10.0.0.4").status, 200);
  // The address's bucket, whatever is asked.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(Call("GET", "/v1/leaderboard", "", std::nullopt, "10.9.9.9").status, 200);
  EXPECT_EQ(Call("GET", "/v1/leaderboard", "", std::nullopt, "10.9.9.9").status, 429);
  EXPECT_EQ(Call("GET", "/v1/health", "", std::nullopt, "10.9.9.9").status, 200) << "health probes are never limited";
  // New accounts per address per hour, counted in the store: the first address made one.
  now += 10'000;
  EXPECT_EQ(Call("POST", "/v1/accounts").status, 201);
  auto third_account = Call("POST", "/v1/accounts");
  EXPECT_EQ(third_account.status, 429);
  // The first account is 11 seconds old by now (1,000 + 10,000 ms), so its place frees in about
  // 3,589 seconds; the bound leaves some slack.
  EXPECT_GE(std::stoi(retryAfter(third_account)), 3500);
  EXPECT_EQ(Call("POST", "/v1/accounts", "", std::nullopt, "10.1.1.1").status, 201);
  // An hour on, both earlier accounts from this address are outside the window.
  now += 3600 * 1000;
  EXPECT_EQ(Call("POST", "/v1/accounts").status, 201);
  // Guessing codes: three tries in ten minutes.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(Call("POST", "/v1/accounts/join", "{\"code\":\"ZZZZ2222\"}", std::nullopt, "10.2.2.2").status, 403);
  EXPECT_EQ(Call("POST", "/v1/accounts/join", "{\"code\":\"ZZZZ2222\"}", std::nullopt, "10.2.2.2").status, 429);
}

}  // namespace
