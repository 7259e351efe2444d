// Online tables: the referee on its own, then whole tables through the Api in process on a
// clock the test moves (SQLite file and PostgreSQL), then through real service processes.
// Every answer a seat gets is checked against what that seat may know.
#include <gtest/gtest.h>
#include <signal.h>

#include <nlohmann/json.hpp>
#include <random>
#include <set>

#include "harness.hpp"
#include "model/knowledge.hpp"
#include "service/api.hpp"
#include "service/referee.hpp"

namespace {

using nlohmann::json;
using servicetest::Basic;
using servicetest::Credential;
using service::referee::Game;
using service::referee::Kind;
using service::referee::Move;
using service::referee::RobotLevel;

constexpr uint64_t kSeed = 0x5eed;

// A whole match of robots, its moves as played.
std::vector<Move> RobotMatch(uint64_t seed, int64_t number, RobotLevel level, Game* end = nullptr) {
  Game g(seed, number, service::referee::FirstTurnFor(seed));
  std::vector<Move> moves;
  while (!g.over() && moves.size() < 200) {
    Move m = g.RobotMove(level);
    EXPECT_EQ(g.Apply(m), model::Refusal::None) << "move " << moves.size();
    moves.push_back(m);
  }
  if (end) *end = g;
  return moves;
}

bool SameMatch(const model::Match& a, const model::Match& b) {
  for (int s = 0; s < model::kSeats; ++s)
    if (!(model::Knowledge::Of(a, s) == model::Knowledge::Of(b, s)) || !(a.hand(s) == b.hand(s))) return false;
  return a.phase() == b.phase() && a.score(0) == b.score(0) && a.score(1) == b.score(1) && a.Finished() == b.Finished();
}

TEST(Referee, RobotsPlayWholeMatchesThatReplayFromTheirMoves) {
  for (RobotLevel level : {RobotLevel::Classic, RobotLevel::Strong})
    for (int64_t number = 1; number <= (level == RobotLevel::Classic ? 20 : 2); ++number) {
      Game played(kSeed, number, 0);
      std::vector<Move> moves = RobotMatch(kSeed, number, level, &played);
      ASSERT_TRUE(played.over()) << "match " << number;
      EXPECT_EQ(played.moves(), static_cast<int>(moves.size()));
      Game replayed(kSeed, number, service::referee::FirstTurnFor(kSeed));
      for (const Move& m : moves) ASSERT_EQ(replayed.Apply(m), model::Refusal::None);
      EXPECT_TRUE(SameMatch(played.match(), replayed.match())) << "match " << number;
      // Robots decide alike wherever they are asked: the same match again move for move.
      EXPECT_EQ(RobotMatch(kSeed, number, level).size(), moves.size());
    }
  // Different matches of one table, and different tables, are different deals.
  EXPECT_NE(service::referee::DeckFor(kSeed, 1), service::referee::DeckFor(kSeed, 2));
  EXPECT_NE(service::referee::DeckFor(kSeed, 1), service::referee::DeckFor(kSeed + 1, 1));
}

TEST(Referee, ARefusedMoveChangesNothingAndAnAllowedOneIsTheRules) {
  std::mt19937 draws(7);
  for (int round = 0; round < 30; ++round) {
    Game g(kSeed + static_cast<uint64_t>(round), 1, round & 3);
    int refused = 0;
    while (!g.over()) {
      Move m{static_cast<int>(draws() % 4), static_cast<Kind>(draws() % 4), static_cast<int>(draws() % 40) - 4};
      const Game before = g;
      const model::Refusal r = g.Apply(m);
      if (r == model::Refusal::None) {
        EXPECT_EQ(g.moves(), before.moves() + 1);
        EXPECT_EQ(before.Check(m), model::Refusal::None);
      } else {
        ++refused;
        EXPECT_TRUE(SameMatch(g.match(), before.match())) << model::Explain(r);
        EXPECT_EQ(g.moves(), before.moves());
        if (refused % 8 == 0) g.Apply(g.RobotMove(RobotLevel::Classic));  // the careless move on, now and then
      }
    }
    EXPECT_GT(refused, 0);
  }
}

// ---- What a seat may see ----

bool IsCardName(const std::string& s) {
  const model::Card c = model::CardOfName(s);
  return c != model::kNoCard && model::NameOf(c) == s;
}

void CardNames(const json& j, std::vector<std::string>& out) {
  if (j.is_string() && IsCardName(j.get<std::string>())) out.push_back(j.get<std::string>());
  if (j.is_array() || j.is_object())
    for (const auto& v : j) CardNames(v, out);
}

// The cards an answer for `seat` may name at this point of `m`: those it holds or laid face
// down, and those played.
std::set<std::string> Visible(const model::Match& m, int seat) {
  std::set<std::string> ok;
  for (model::Card c : m.hand(seat)) ok.insert(model::NameOf(c));
  // The face-down card: its layer's, and everyone's once it is called and lies face up.
  if (m.hiddenCard() != model::kNoCard && (m.bidder() == seat || m.trumpCalled())) ok.insert(model::NameOf(m.hiddenCard()));
  for (int i = 0; i < m.playedCount(); ++i) ok.insert(model::NameOf(m.played()[i].card));
  return ok;
}

json Stripped(json match) {
  for (const char* k : {"number", "moves", "turnEndsIn", "result"}) match.erase(k);
  return match;
}

// One answer a seat got, to be checked once the match's moves are known.
struct Seen {
  int seat;
  json match;
};

// Replays each answer's match to its count of moves and checks it: exactly the seat's
// knowledge view, and no card named that the seat does not hold and nobody played.
void CheckAnswers(const service::Tables::Stored& stored, int64_t number, const std::vector<Seen>& seen) {
  std::vector<Game> prefix{Game(stored.seed, number, stored.firstTurn)};
  for (const Move& m : stored.moves) {
    prefix.push_back(prefix.back());
    ASSERT_EQ(prefix.back().Apply(m), model::Refusal::None) << "a stored move is one the rules allow";
  }
  ASSERT_TRUE(prefix.back().over());
  for (const Seen& s : seen) {
    const int k = s.match["moves"].get<int>();
    ASSERT_LT(static_cast<size_t>(k), prefix.size());
    const model::Match& m = prefix[static_cast<size_t>(k)].match();
    EXPECT_EQ(Stripped(s.match), service::referee::ViewJson(model::Knowledge::Of(m, s.seat), prefix[static_cast<size_t>(k)].over()))
        << "seat " << s.seat << " after " << k << " moves";
    std::vector<std::string> names;
    CardNames(s.match, names);
    const std::set<std::string> ok = Visible(m, s.seat);
    for (const auto& n : names) EXPECT_TRUE(ok.count(n)) << "seat " << s.seat << " was shown " << n << " after " << k << " moves";
    // Its cards are its own dealt ones, and only the first four before the bidding is over.
    const model::Hand& dealt = m.dealt(s.seat);
    for (const auto& c : s.match["hand"]) EXPECT_TRUE(dealt.Contains(model::CardOfName(c.get<std::string>())));
    if (m.phase() == model::Phase::Bidding) {
      EXPECT_EQ(s.match["hand"].size(), 4u);
    }
  }
}

// ---- A client of the tables, over any transport ----

struct Reply {
  int status = 0;
  json body;
};
using Transport = std::function<Reply(const std::string& method, const std::string& path, const std::string& body, const Credential&)>;

// A careless player: now a move the table's view suggests, now any move at all, legal or not.
class Careless {
 public:
  Careless(Credential who, uint32_t seed) : who_(std::move(who)), draws_(seed) {}
  const Credential& who() const { return who_; }

  json RandomMove(const json& match) {
    static const char* kKinds[] = {"bid", "hide", "call", "play"};
    const std::string phase = match.value("phase", "");
    if (draws_() % 2 == 0) {
      // Something sensible for the step the match is at.
      if (phase == "bidding")
        return {{"kind", "bid"}, {"bid", match["bidder"].is_null() ? 16 : 0}};
      if (phase == "hidingTrump" && !match["hand"].empty()) return {{"kind", "hide"}, {"card", match["hand"][draws_() % 4]}};
      if (phase == "playing") {
        if (!match["legal"].empty()) return {{"kind", "play"}, {"card", match["legal"][draws_() % match["legal"].size()]}};
        return {{"kind", "call"}};
      }
    }
    json m = {{"kind", kKinds[draws_() % 4]}};
    // Bids the rules refuse, or a pass: a high bid that stood would end the match in a few tricks.
    if (m["kind"] == "bid") m["bid"] = draws_() % 4 == 0 ? 29 + static_cast<int>(draws_() % 12) : static_cast<int>(draws_() % 16);
    if (m["kind"] == "hide" || m["kind"] == "play")
      m["card"] = draws_() % 8 == 0 ? std::string("X_0") : model::NameOf(static_cast<model::Card>(draws_() % 32));
    return m;
  }

 private:
  Credential who_;
  std::mt19937 draws_;
};

// Plays one match with these seats' players to its end; every answer each got is kept with its
// seat. `act` may stand a player aside for a move (a gone client): it answers false.
void PlayMatch(const Transport& call, const std::string& code, std::vector<Careless>& players, std::vector<Seen>& seen,
               const std::function<bool(size_t player, const json& table)>& act = {},
               const std::function<void()>& idle = {}) {
  const std::string path = "/v1/tables/" + code;
  for (int step = 0; step < 5000; ++step) {
    bool moved = false, over = false;
    for (size_t i = 0; i < players.size(); ++i) {
      Reply r = call("GET", path, "", players[i].who());
      ASSERT_EQ(r.status, 200) << r.body.dump();
      const json& table = r.body;
      if (table["you"]["seat"].is_null() || table["match"].is_null()) continue;
      const int seat = table["you"]["seat"];
      seen.push_back({seat, table["match"]});
      if (table["match"].contains("result")) {
        over = true;
        continue;
      }
      if (table["match"]["turn"] != seat) continue;
      if (act && !act(i, table)) continue;
      const json move = players[i].RandomMove(table["match"]);
      Reply m = call("POST", path + "/moves", move.dump(), players[i].who());
      const int before = table["match"]["moves"];
      if (m.status == 200) {
        // Allowed: it was the rules' to allow, and it is now on the table.
        EXPECT_GT(m.body["match"]["moves"].get<int>(), before) << move.dump();
        seen.push_back({seat, m.body["match"]});
        moved = true;
      } else {
        EXPECT_TRUE(m.status == 422 || m.status == 400) << m.status << " " << m.body.dump() << " for " << move.dump();
        EXPECT_TRUE(m.body.contains("error"));
      }
    }
    if (over) return;
    if (!moved && idle) idle();
  }
  FAIL() << "the match did not end";
}

// ---- In process, on a clock the test moves ----

class TablesOnStore : public ::testing::TestWithParam<std::string> {
 protected:
  TablesOnStore()
      : where(GetParam()),
        store(*service::db::ParseTarget(where.where(), nullptr), 2),
        api(store, Unlimited(), [this] { return now; }) {}

  static service::ApiLimits Unlimited() {
    service::ApiLimits l;
    l.addressRate = l.accountRate = 0;
    l.accountsPerAddress = l.joinsPerAddress = 1'000'000;
    return l;
  }
  Reply Call(const std::string& method, const std::string& path, const std::string& body, const Credential& as) {
    service::Request r = service::RequestFor(method, path);
    r.body = body;
    r.peer = "127.0.0.1";
    if (!as.account.empty()) r.authorization = Basic(as);
    service::Response a = api.Handle(r);
    if (a.waiting) a = a.waiting->answer();
    return {a.status, json::parse(a.body, nullptr, false)};
  }
  Transport transport() {
    return [this](const std::string& m, const std::string& p, const std::string& b, const Credential& c) { return Call(m, p, b, c); };
  }
  Credential NewAccount(const std::string& name) {
    Reply r = Call("POST", "/v1/accounts", "", {});
    Credential c{r.body["account"], r.body["secret"]};
    EXPECT_EQ(Call("POST", "/v1/scores", json{{"score", 0}, {"name", name}}.dump(), c).status, 200);
    return c;
  }
  std::string Open(const Credential& opener, const json& settings = json::object()) {
    Reply r = Call("POST", "/v1/tables", settings.dump(), opener);
    EXPECT_EQ(r.status, 201) << r.body.dump();
    return r.body.value("code", "");
  }
  json Ratings(const Credential& as) { return Call("GET", "/v1/ratings?top=10", "", as).body; }

  servicetest::Store where;
  int64_t now = 1'800'000'000'000;
  service::Store store;
  service::Api api;
};

TEST_P(TablesOnStore, TwoPlayersAndTwoRobotsToTheEndWithOneGoneAndBack) {
  Credential ann = NewAccount("Ann"), bob = NewAccount("Bob");
  const std::string code = Open(ann);
  ASSERT_EQ(code.size(), 6u);
  ASSERT_EQ(Call("POST", "/v1/tables/" + code + "/join", "", bob).status, 200);
  // Partners opposite: Ann in seat 0, Bob in seat 2, robots between them.
  Reply seated = Call("PUT", "/v1/tables/" + code + "/seats", json{{"seats", {0, nullptr, 1, nullptr}}}.dump(), ann);
  ASSERT_EQ(seated.status, 200) << seated.body.dump();
  EXPECT_EQ(seated.body["turnSeconds"], 30);
  EXPECT_EQ(Ratings(ann)["player"], nullptr) << "no rating before a judged match";

  std::vector<Careless> players{Careless(ann, 1), Careless(bob, 2)};
  // A robot's high bid can end a match within a few tricks, before Bob is back: the next match
  // at the table then tries again.
  int64_t number = 0;
  bool hisAfterRobots = false;
  while (!hisAfterRobots && number < 8) {
    ++number;
    ASSERT_EQ(Call("POST", "/v1/tables/" + code + "/deal", "", ann).status, 200);
    std::vector<Seen> seen;
    // Bob's client goes away at his first decision, and comes back once a robot has made two
    // of his (the one he let pass, and the next at once).
    bool bobGone = false, bobBack = false, timedOut = false;
    auto robotMovesForBob = [&] {
      auto stored = api.tables().StoredMatch(code, number);
      int n = 0;
      for (size_t i = 0; stored && i < stored->moves.size(); ++i) n += stored->moves[i].seat == 2 && stored->byRobot[i];
      return n;
    };
    auto act = [&](size_t player, const json& table) {
      if (player == 0 && timedOut && !bobBack && robotMovesForBob() >= 2) {
        EXPECT_EQ(table["seats"][2]["playedBy"], "robot") << "away, Bob's seat is a robot's at every decision";
        bobBack = true;
        Reply back = Call("GET", "/v1/tables/" + code, "", bob);
        EXPECT_EQ(back.body["seats"][2]["playedBy"], "player") << "his next look at the table gives Bob his seat back";
      }
      if (player != 1) return true;
      bobGone = true;
      return bobBack;
    };
    auto idle = [&] {
      if (!bobGone || timedOut) return;
      // Only Ann asks: her requests are what judges Bob's time.
      json before = Call("GET", "/v1/tables/" + code, "", ann).body["match"];
      if (before["turn"] != 2) return;
      now += 29'999;
      EXPECT_EQ(Call("GET", "/v1/tables/" + code, "", ann).body["match"]["moves"], before["moves"]) << "the turn time is not over yet";
      now += 1;
      Reply after = Call("GET", "/v1/tables/" + code, "", ann);
      EXPECT_GT(after.body["match"]["moves"].get<int>(), before["moves"].get<int>()) << "at 30 s a robot plays Bob's seat";
      timedOut = true;
    };
    // While Bob is gone his client asks nothing.
    auto call = [&](const std::string& m, const std::string& p, const std::string& b, const Credential& c) {
      if (c.account == bob.account && bobGone && !bobBack) return Reply{200, json{{"you", {{"seat", nullptr}}}, {"match", nullptr}}};
      return Call(m, p, b, c);
    };
    PlayMatch(call, code, players, seen, act, idle);
    EXPECT_TRUE(timedOut);

    auto stored = api.tables().StoredMatch(code, number);
    ASSERT_TRUE(stored);
    CheckAnswers(*stored, number, seen);
    // Bob's seat: at least two moves a robot made (the one let pass, one while away), then
    // his own again.
    int robotMoves = 0;
    for (size_t i = 0; i < stored->moves.size(); ++i) {
      if (stored->moves[i].seat != 2) continue;
      if (stored->byRobot[i]) ++robotMoves;
      else if (robotMoves >= 2 && bobBack) hisAfterRobots = true;
    }
  }
  EXPECT_TRUE(hisAfterRobots) << "in " << number << " matches Bob never moved again after a robot played for him";

  // Judged: both partners' ratings moved by the same amount, once a match.
  json a = Ratings(ann), b = Ratings(bob);
  ASSERT_TRUE(a["player"].is_object()) << a.dump();
  EXPECT_EQ(a["player"]["matches"], number);
  EXPECT_EQ(a["player"]["rating"], b["player"]["rating"]);
  EXPECT_EQ(a["entries"].size(), 2u);
  // Looking again judges nothing again.
  Call("GET", "/v1/tables/" + code, "", ann);
  EXPECT_EQ(Ratings(ann)["player"]["matches"], number);
}

TEST_P(TablesOnStore, AReplayFromTheStoredMovesEqualsThePlayedMatch) {
  Credential ann = NewAccount("Ann");
  const std::string code = Open(ann, {{"robots", "Classic"}, {"turnSeconds", 15}});
  std::vector<Careless> players{Careless(ann, 3)};
  for (int64_t number = 1; number <= 2; ++number) {
    ASSERT_EQ(Call("POST", "/v1/tables/" + code + "/deal", "", ann).status, 200);
    std::vector<Seen> seen;
    PlayMatch(transport(), code, players, seen);
    auto stored = api.tables().StoredMatch(code, number);
    ASSERT_TRUE(stored);
    Game replayed(stored->seed, number, stored->firstTurn);
    for (const Move& m : stored->moves) ASSERT_EQ(replayed.Apply(m), model::Refusal::None);
    json last = Call("GET", "/v1/tables/" + code, "", ann).body["match"];
    EXPECT_EQ(Stripped(last), service::referee::ViewJson(model::Knowledge::Of(replayed.match(), 0), true));
    EXPECT_EQ(last["result"], service::referee::ResultJson(replayed.match()));
    CheckAnswers(*stored, number, seen);
  }
  EXPECT_EQ(Ratings(ann)["player"]["matches"], 2);
}

TEST_P(TablesOnStore, OnlyTheOpenerSeatsAndDealsWithinTheBounds) {
  Credential ann = NewAccount("Ann"), bob = NewAccount("Bob"), eve = NewAccount("Eve");
  for (int seconds : {14, 121}) EXPECT_EQ(Call("POST", "/v1/tables", json{{"turnSeconds", seconds}}.dump(), ann).status, 400);
  EXPECT_EQ(Call("POST", "/v1/tables", json{{"robots", "Wild"}}.dump(), ann).status, 400);
  const std::string code = Open(ann, {{"turnSeconds", 120}, {"robots", "Strong"}});
  const std::string t = "/v1/tables/" + code;
  EXPECT_EQ(Call("GET", t, "", bob).status, 404) << "not a member until joined";
  EXPECT_EQ(Call("POST", "/v1/tables/ZZZZZZ/join", "", bob).status, 404);
  ASSERT_EQ(Call("POST", "/v1/tables/" + std::string(code).insert(3, "-") + "/join", "", bob).status, 200) << "typed with a dash";
  EXPECT_EQ(Call("PUT", t + "/seats", json{{"seats", {1, 0, nullptr, nullptr}}}.dump(), bob).status, 403);
  EXPECT_EQ(Call("POST", t + "/deal", "", bob).status, 403);
  for (const json& bad : {json{{"seats", {0, 0, nullptr, nullptr}}}, json{{"seats", {0, 5, nullptr, nullptr}}},
                          json{{"seats", {nullptr, nullptr, nullptr, nullptr}}}, json{{"seats", {0, 1}}},
                          json{{"seats", {0, 1, nullptr, nullptr}}, {"turnSeconds", 10}}})
    EXPECT_EQ(Call("PUT", t + "/seats", bad.dump(), ann).status, 400) << bad.dump();
  Reply four = Call("PUT", t + "/seats", json{{"seats", {1, nullptr, 0, nullptr}}, {"turnSeconds", 15}}.dump(), ann);
  ASSERT_EQ(four.status, 200);
  EXPECT_EQ(four.body["turnSeconds"], 15);
  EXPECT_EQ(four.body["robots"], "Strong");
  EXPECT_EQ(four.body["you"]["seat"], 2);
  ASSERT_EQ(Call("POST", t + "/deal", "", ann).status, 200);
  EXPECT_EQ(Call("POST", t + "/deal", "", ann).status, 409) << "one match at a time";
  EXPECT_EQ(Call("PUT", t + "/seats", json{{"seats", {0, nullptr, 1, nullptr}}}.dump(), ann).status, 409);
  // A member with no seat sees the table, and no hand.
  ASSERT_EQ(Call("POST", t + "/join", "", eve).status, 200);
  Reply watching = Call("GET", t, "", eve);
  EXPECT_EQ(watching.body["you"]["seat"], nullptr);
  EXPECT_FALSE(watching.body["match"].contains("hand"));
  EXPECT_EQ(Call("POST", t + "/moves", json{{"kind", "bid"}, {"bid", 16}}.dump(), eve).status, 409);
  for (const json& bad : {json{{"kind", "fold"}}, json{{"kind", "play"}, {"card", "X_3"}}, json{{"kind", "play"}},
                          json{{"kind", "bid"}, {"bid", 29}}})
    EXPECT_EQ(Call("POST", t + "/moves", bad.dump(), ann).status, 400) << bad.dump();
}

TEST_P(TablesOnStore, LeavingHandsTheSeatToARobotForGood) {
  Credential ann = NewAccount("Ann"), bob = NewAccount("Bob");
  const std::string code = Open(ann, {{"turnSeconds", 15}});
  const std::string t = "/v1/tables/" + code;
  ASSERT_EQ(Call("POST", t + "/join", "", bob).status, 200);
  ASSERT_EQ(Call("PUT", t + "/seats", json{{"seats", {0, 1, nullptr, nullptr}}}.dump(), ann).status, 200);
  ASSERT_EQ(Call("POST", t + "/deal", "", ann).status, 200);
  ASSERT_EQ(Call("POST", t + "/leave", "", bob).status, 200);
  // Bob's seat is a robot's from now on, his looks at the table change nothing.
  Reply r = Call("GET", t, "", bob);
  EXPECT_EQ(r.body["seats"][1]["playedBy"], "robot");
  EXPECT_EQ(r.body["you"]["seat"], nullptr);
  std::vector<Careless> players{Careless(ann, 4), Careless(bob, 5)};
  std::vector<Seen> seen;
  PlayMatch(transport(), code, players, seen);
  auto stored = api.tables().StoredMatch(code, 1);
  ASSERT_TRUE(stored);
  CheckAnswers(*stored, 1, seen);
  // Left, yet rated: leaving a match does not keep a rating from it. Two partnerships of
  // newcomers (a robot's seat counts as one): half the stake either way.
  json rated = Ratings(bob)["player"];
  EXPECT_EQ(rated["matches"], 1);
  EXPECT_EQ(std::abs(rated["rating"].get<int64_t>() - service::Tables::kStartRating), service::Tables::kRatingK / 2);
  EXPECT_EQ(Ratings(ann)["player"]["rating"].get<int64_t>() + rated["rating"].get<int64_t>(), 2 * service::Tables::kStartRating)
      << "Ann and Bob sat on opposite sides";
}

TEST_P(TablesOnStore, ASeatWhosePlayerIsGoneIsARobotsBeforeItsTurnTimeIsOver) {
  Credential ann = NewAccount("Ann"), bob = NewAccount("Bob");
  const std::string code = Open(ann, {{"turnSeconds", 120}});
  const std::string t = "/v1/tables/" + code;
  ASSERT_EQ(Call("POST", t + "/join", "", bob).status, 200);
  const int64_t heardOfBob = now;
  // Bob alone at the table, three robots; Ann watches.
  ASSERT_EQ(Call("PUT", t + "/seats", json{{"seats", {nullptr, 1, nullptr, nullptr}}}.dump(), ann).status, 200);
  now += 40'000;
  Reply dealt = Call("POST", t + "/deal", "", ann);
  ASSERT_EQ(dealt.status, 200);
  ASSERT_EQ(dealt.body["match"]["turn"], 1) << "the robots have made their decisions up to Bob's";
  EXPECT_EQ(dealt.body["match"]["turnEndsIn"], service::Tables::kGoneMs - 40'000) << "the sooner of 120 s and Bob's 45 s";
  const int moves = dealt.body["match"]["moves"];
  now = heardOfBob + service::Tables::kGoneMs - 1;
  EXPECT_EQ(Call("GET", t, "", ann).body["match"]["moves"], moves);
  now += 1;
  Reply gone = Call("GET", t, "", ann);
  EXPECT_GT(gone.body["match"]["moves"].get<int>(), moves) << "45 s without a word from Bob: a robot plays his seat";
  EXPECT_EQ(gone.body["seats"][1]["playedBy"], "robot");
  // Back: his seat again, and a full turn time for his next decision.
  Reply back = Call("GET", t, "", bob);
  EXPECT_EQ(back.body["seats"][1]["playedBy"], "player");
}

TEST_P(TablesOnStore, AMoveAfterItsTurnTimeIsTheRobots) {
  Credential ann = NewAccount("Ann"), bob = NewAccount("Bob");
  const std::string code = Open(ann, {{"turnSeconds", 15}});
  const std::string t = "/v1/tables/" + code;
  ASSERT_EQ(Call("POST", t + "/join", "", bob).status, 200);
  ASSERT_EQ(Call("PUT", t + "/seats", json{{"seats", {0, nullptr, 1, nullptr}}}.dump(), ann).status, 200);
  ASSERT_EQ(Call("POST", t + "/deal", "", ann).status, 200);
  Careless careful(ann, 9);
  json match = Call("GET", t, "", bob).body["match"];
  for (int i = 0; i < 200 && match["turn"] != 2 && !match.contains("result"); ++i) {
    if (match["turn"] == 0) Call("POST", t + "/moves", careful.RandomMove(match).dump(), ann);
    match = Call("GET", t, "", bob).body["match"];
  }
  ASSERT_EQ(match["turn"], 2) << "Bob's turn came";
  const int moves = match["moves"];
  json move = match["phase"] == "playing" ? (match["legal"].empty() ? json{{"kind", "call"}} : json{{"kind", "play"}, {"card", match["legal"][0]}})
                                          : json{{"kind", "bid"}, {"bid", match["bidder"].is_null() ? 16 : 0}};
  if (match["phase"] == "hidingTrump") move = {{"kind", "hide"}, {"card", match["hand"][0]}};
  now += 15'000;
  Reply late = Call("POST", t + "/moves", move.dump(), bob);
  EXPECT_EQ(late.status == 200 ? "taken" : late.body.value("error", ""), "move_refused") << "15 s on, the decision was the robot's";
  auto stored = api.tables().StoredMatch(code, 1);
  ASSERT_TRUE(stored);
  ASSERT_GT(stored->moves.size(), static_cast<size_t>(moves));
  EXPECT_EQ(stored->moves[static_cast<size_t>(moves)].seat, 2);
  EXPECT_TRUE(stored->byRobot[static_cast<size_t>(moves)]);
}

INSTANTIATE_TEST_SUITE_P(Stores, TablesOnStore, ::testing::Values("sqlite", "postgresql"));

// ---- Real service processes ----

Transport Over(std::vector<servicetest::Service*> services) {
  return [services, next = std::make_shared<size_t>(0)](const std::string& m, const std::string& p, const std::string& b,
                                                         const Credential& c) {
    // Each request to the next process: no process holds the table.
    servicetest::Client http = services[(*next)++ % services.size()]->Connect(c);
    servicetest::Answer a = m == "GET" ? http.Get(p) : m == "PUT" ? http.Put(p, b) : http.Post(p, b);
    return Reply{a.status, a.body};
  };
}

TEST(TablesThroughTheService, FourCarelessPlayersOnTwoProcesses) {
  servicetest::Store where("postgresql");
  servicetest::Service one({"--store", where.where(), "--account-rate", "0", "--address-rate", "0"});
  servicetest::Service two({"--store", where.where(), "--account-rate", "0", "--address-rate", "0"});
  Transport call = Over({&one, &two});
  std::vector<Careless> players;
  for (uint32_t i = 0; i < 4; ++i) {
    servicetest::Client anon = one.Connect();
    players.emplace_back(servicetest::CreateAccount(anon), 10 + i);
  }
  Reply opened = call("POST", "/v1/tables", "{}", players[0].who());
  ASSERT_EQ(opened.status, 201);
  const std::string code = opened.body["code"], t = "/v1/tables/" + code;
  for (size_t i = 1; i < 4; ++i) ASSERT_EQ(call("POST", t + "/join", "", players[i].who()).status, 200);
  ASSERT_EQ(call("PUT", t + "/seats", json{{"seats", {0, 1, 2, 3}}}.dump(), players[0].who()).status, 200);
  ASSERT_EQ(call("POST", t + "/deal", "", players[0].who()).status, 200);

  // A seat waiting on one process hears of a move made through the other.
  Reply now = call("GET", t, "", players[0].who());
  const int64_t version = now.body["version"];
  const int turn = now.body["match"]["turn"];
  std::thread waiter;
  Reply heard;
  {
    servicetest::Client http = two.Connect(players[(turn + 1) % 4].who());
    waiter = std::thread([&, http = std::move(http)]() mutable {
      servicetest::Answer a = http.Get(t + "?after=" + std::to_string(version) + "&wait=10");
      heard = {a.status, a.body};
    });
  }
  const json bid = {{"kind", "bid"}, {"bid", 16}};
  for (;;) {
    servicetest::Client mover = one.Connect(players[static_cast<size_t>(turn)].who());
    if (mover.Post(t + "/moves", bid.dump()).status == 200) break;
    FAIL() << "the opening bid of 16 was refused";
  }
  waiter.join();
  ASSERT_EQ(heard.status, 200);
  EXPECT_GT(heard.body["version"].get<int64_t>(), version);

  // The first process dies mid-match; the table plays on through the second.
  std::vector<Seen> seen;
  one.Signal(SIGKILL);
  ASSERT_TRUE(one.Wait(std::chrono::seconds(10)));
  PlayMatch(Over({&two}), code, players, seen);
  service::Store store(*service::db::ParseTarget(where.where(), nullptr), 1);
  service::Tables tables(store);
  auto stored = tables.StoredMatch(code, 1);
  ASSERT_TRUE(stored);
  CheckAnswers(*stored, 1, seen);
}

TEST(TablesThroughTheService, ACarelessPlayerAndThreeRobotsOnSqlite) {
  servicetest::Store where("sqlite");
  servicetest::Service service({"--store", where.where(), "--account-rate", "0", "--address-rate", "0"});
  servicetest::Client anon = service.Connect();
  std::vector<Careless> players{Careless(servicetest::CreateAccount(anon), 20)};
  Transport call = Over({&service});
  Reply opened = call("POST", "/v1/tables", json{{"robots", "Strong"}}.dump(), players[0].who());
  ASSERT_EQ(opened.status, 201);
  const std::string code = opened.body["code"];
  ASSERT_EQ(call("POST", "/v1/tables/" + code + "/deal", "", players[0].who()).status, 200);
  std::vector<Seen> seen;
  PlayMatch(call, code, players, seen);
  service::Store store(*service::db::ParseTarget(where.where(), nullptr), 1);
  service::Tables tables(store);
  auto stored = tables.StoredMatch(code, 1);
  ASSERT_TRUE(stored);
  CheckAnswers(*stored, 1, seen);
}

}  // namespace
