/*
 * Carries out one action at an online table for the data folder's account. The options and
 * settings become an OnlineRequest, the account's credential is loaded or made, and then either
 * one request is sent, repeated while the service asks for patience, or Play takes over until a
 * match ends. Play is a loop around the latest table reply: MoveLines says what is new in it, a
 * move is sent when one is due, and otherwise the loop waits for the next reply. Refusals that end
 * the command are worded by Refused, and pauses between requests watch for a stop signal.
 */
#include "cli/online_command.hpp"

#include <algorithm>
#include <array>
#include <chrono>
#include <map>
#include <ostream>
#include <thread>

#include <nlohmann/json.hpp>

#include "automation/online_seat.hpp"
#include "cli/account_command.hpp"
#include "cli/options.hpp"
#include "cli/signals.hpp"
#include "engine/files.hpp"
#include "engine/folder_lock.hpp"
#include "engine/random.hpp"
#include "platform/desktop/online_tables.hpp"
#include "platform/desktop/service_games.hpp"
#include "platform/desktop/settings.hpp"

namespace cli {

namespace {
namespace desktop = platform::desktop;
using Json = nlohmann::json;

// A sign-in is one request, of at most the client's 15 s.
constexpr double kSignInSeconds = 20;
// Transient failures in a row (1 + 2 + 4 + 8 + 16 s of back-off) before play gives up.
constexpr int kMaxFailures = 5;

// A missing or null seat is a normal answer here, not an error.
std::string SeatWord(const Json& seat) {
  return seat.is_number_integer() ? "seat " + std::to_string(seat.get<int>()) : "no seat";
}

// The refusal of a request, said to the user; the status the command ends with.
int Refused(const desktop::TableReply& r, const OnlineRequest& q, std::ostream& err) {
  // The order of the tests matters: without an answer there is no status to look at, and a 401
  // concerns the account, whatever code comes with it. A code without a sentence of its own falls
  // through to the general description.
  const std::string code = r.error();
  if (!r.answer.answered) {
    err << "tarnwick: the games service did not answer: " << r.answer.error << "\n";
  } else if (r.answer.status == 401) {
    err << "tarnwick: the games service no longer knows this computer's account: start the game to sign in anew\n";
  } else if (code == "no_such_table") {
    err << "tarnwick: no table has the code " << q.code << ", or this account has not joined it: \"tarnwick online join "
        << q.code << "\"\n";
  } else if (code == "not_the_opener") {
    err << "tarnwick: only the table's opener may seat it or deal\n";
  } else if (code == "match_in_play") {
    err << "tarnwick: a match is in play at table " << q.code << ": wait for its end\n";
  } else if (code == "no_players") {
    err << "tarnwick: nobody is seated at table " << q.code << ": seat a member first with \"tarnwick online seat\"\n";
  } else if (code == "table_full") {
    err << "tarnwick: table " << q.code << " has as many members as it takes\n";
  } else {
    err << "tarnwick: the games service refused: " << desktop::Describe(r.answer) << "\n";
  }
  return kExitFailed;
}

// Two passes: the first collects the members' names by number, the second prints the seats, which
// refer to members by number only. A seat without a member number is a robot's.
void PrintSeats(const Json& table, std::ostream& out) {
  std::map<int, std::string> names;
  for (const auto& m : table.value("members", Json::array())) {
    // value() throws on anything but a JSON object, so the shape is tested before each entry is
    // read.
    if (!m.is_object() || !m.value("member", Json()).is_number_integer()) continue;
    const Json name = m.value("name", Json());
    names[m["member"].get<int>()] = name.is_string() ? name.get<std::string>() : "a player with no name yet";
  }
  for (const auto& s : table.value("seats", Json::array())) {
    if (!s.is_object()) continue;
    const Json member = s.value("member", Json());
    out << "  " << SeatWord(s.value("seat", Json())) << ": ";
    if (member.is_number_integer())
      out << "member " << member.get<int>() << " (" << names[member.get<int>()] << ")";
    else
      out << "a robot";
    out << "\n";
  }
}

// Says each move the table shows that the last answer did not, in the order the cards lay.
class MoveLines {
 public:
  explicit MoveLines(std::ostream& out) : out_(out) {}
  void Show(const Json& match) {
    // Before the first deal the table's match is null, and there is nothing to say.
    if (!match.is_object()) return;
    const int64_t number = match.value("number", int64_t{0});
    // A new match number forgets all that was said, or the next match's bids and cards would be
    // taken for ones already shown.
    if (number != seen_.number) seen_ = Seen{number};
    // The seat's own cards as they come: the first four, then the whole hand.
    const Json hand = match.value("hand", Json());
    const bool whole = match.value("wholeHand", false);
    // The hand is printed at most twice in a match: when cards first appear, and again once
    // wholeHand turns true. If the first look already shows the whole hand, once is enough.
    if (hand.is_array() && !hand.empty() && (!seen_.hand || (whole && !seen_.whole))) {
      seen_.hand = true;
      seen_.whole = whole;
      out_ << "your cards:";
      for (const auto& c : hand)
        if (c.is_string()) out_ << " " << c.get<std::string>();
      out_ << "\n";
    }
    const Json bids = match.value("bids", Json::array());
    for (size_t s = 0; s < bids.size() && s < seen_.bids.size(); ++s) {
      // A null is a seat that has not bid yet. From [null, 16, 0, null] come "seat 1 bids 16" and
      // "seat 2 passes"; a seat that later raises its bid differs from the remembered value and is
      // said again.
      if (bids[s] == seen_.bids[s] || bids[s].is_null()) continue;
      seen_.bids[s] = bids[s];
      out_ << "seat " << s << (bids[s] == 0 ? " passes" : " bids " + bids[s].dump()) << "\n";
    }
    if (match.value("hiddenLaid", false) && !seen_.laid) {
      seen_.laid = true;
      out_ << SeatWord(match.value("bidder", Json())) << " lays its hidden trump face down\n";
    }
    if (match.value("trumpCalled", false) && !seen_.called) {
      seen_.called = true;
      const Json card = match.value("shownTrumpCard", Json());
      out_ << "the hidden trump is called: " << (card.is_string() ? card.get<std::string>() : "?") << "\n";
    }
    const Json played = match.value("played", Json::array());
    // The list grows at its end, so the count already said is where to go on: after 3 cards, a
    // list of 5 prints those at indexes 3 and 4.
    for (size_t i = seen_.played; i < played.size(); ++i)
      if (played[i].is_object() && played[i].value("card", Json()).is_string())
        out_ << SeatWord(played[i].value("seat", Json())) << " plays " << played[i]["card"].get<std::string>() << "\n";
    // The count never falls within a match, so a shorter list does not make cards be said twice.
    seen_.played = std::max(seen_.played, played.size());
  }

 private:
  // What the lines have said of one match.
  struct Seen {
    // No match has been shown yet; the first one replaces this.
    int64_t number = -1;
    std::array<Json, 4> bids{};
    bool laid = false, called = false, hand = false, whole = false;
    size_t played = 0;
  };
  std::ostream& out_;
  Seen seen_;
};

// A bid of 0 is a pass and one of 17 is "bid 17". Kinds other than a bid or a call are said by
// their own word and the card.
std::string MoveWord(const Json& move) {
  const std::string kind = move.value("kind", "");
  if (kind == "bid") return move.value("bid", 0) == 0 ? "pass" : "bid " + std::to_string(move.value("bid", 0));
  if (kind == "call") return "call for the hidden trump";
  return kind + " " + move.value("card", "");
}

// Sleeps in steps of a tenth of a second so that a stop signal is noticed soon. False means the
// wait was cut short by a stop, and callers then go back to where the stop is handled.
bool Waited(double seconds) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (std::chrono::steady_clock::now() < until) {
    if (StopRequested()) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return !StopRequested();
}

// Plays one match to its end and returns the exit status. Each pass of the loop starts from the
// reply in r, and each way through it either returns, leaves r to be tried again, or puts a newer
// reply there.
int Play(desktop::OnlineTables& tables, const OnlineRequest& q, std::ostream& out, std::ostream& err) {
  // A look without waiting first: a seat a robot played while this computer was away is the
  // player's again from its next decision.
  desktop::TableReply r = tables.Look(q.code);
  // A lasting refusal ends the command here; a transient one is left to the back-off in the loop.
  if (!r.ok() && !r.answer.Transient()) return Refused(r, q, err);
  // The match to play: the one in play, or else the next one dealt.
  int64_t target = -1;
  int failures = 0;
  MoveLines lines(out);
  // Seeded from the clock, so a run's draws cannot be repeated.
  engine::Pcg32 draws(static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()), 7);
  // refusedOnce switches to the fallback move until a move is accepted; decided tells the careless
  // player which decision is its first.
  bool refusedOnce = false, decided = false;
  int refusals = 0;
  while (true) {
    // Whoever reads the lines sees each move as it is made, not when the buffer fills.
    out.flush();
    // Interrupted waits come back here, so this is the one place that ends play on a stop. It
    // counts as success, since the match goes on without this program.
    if (StopRequested()) {
      out << "Stopped: a robot plays the seat once its time runs out, until \"tarnwick online play " << q.code
          << "\" takes it back\n";
      return kExitOk;
    }
    if (!r.ok()) {
      if (!r.answer.Transient()) return Refused(r, q, err);
      // With a limit of five, the first four failures are each followed by a pause and another
      // look, and the fifth ends play.
      if (++failures >= kMaxFailures) return Refused(r, q, err);
      if (!Waited(desktop::BackoffSeconds(failures, r.answer.retryAfterSeconds))) continue;
      r = tables.Look(q.code);
      continue;
    }
    // Only failures in a row count; one good reply starts the count anew.
    failures = 0;
    // This refers into r, so it must not be used after r gets a new reply. The match and the
    // version below are copies and stay valid.
    const Json& table = r.table;
    const Json match = table.value("match", Json());
    const int64_t version = table.value("version", int64_t{0});
    if (target < 0) {
      const bool inPlay = match.is_object() && match.value("phase", "") != "over";
      // Fixed once, on the first good reply: match 4 in play gives 4, match 4 over gives 5, and a
      // table without a match gives 1.
      target = match.is_object() ? match.value("number", int64_t{0}) + (inPlay ? 0 : 1) : 1;
      out << "Table " << q.code << ": playing match " << target << (inPlay ? "" : " once it is dealt") << "\n";
    }
    // An earlier match that is over is passed by, so its old result is not taken for the end of
    // the one awaited.
    if (match.is_object() && match.value("number", int64_t{0}) >= target) {
      const Json you = table.value("you", Json::object());
      if (!you.value("seat", Json()).is_number_integer()) {
        err << "tarnwick: this account has no seat in match " << target << " at table " << q.code
            << ": the opener seats it with \"tarnwick online seat\"\n";
        return kExitFailed;
      }
      // Shown before the test for the end, so the last cards are printed ahead of the result.
      lines.Show(match);
      if (match.value("phase", "") == "over") {
        const Json result = match.value("result", Json::object());
        const int team = result.value("winningTeam", 0);
        const int seat = you["seat"].get<int>();
        const Json scores = result.value("scores", Json::array());
        out << "Match " << match.value("number", int64_t{0}) << " over: "
            << (team == (seat & 1) ? "your team won" : "the other team won") << ", points "
            << (scores.size() == 2 ? scores[0].dump() + " to " + scores[1].dump() : "?") << "\n";
        return kExitOk;
      }
      // Stays null when no decision is due, and the pass then ends in the wait below.
      Json move;
      if (automation::OnlineDecisionDue(match))
        move = q.careless ? automation::CarelessOnlineMove(match, draws, !std::exchange(decided, true))
                          : refusedOnce ? automation::FallbackOnlineMove(match)
                                        : automation::ClassicOnlineMove(match, draws);
      if (!move.is_null()) {
        desktop::TableReply m = tables.Move(q.code, move);
        if (m.ok()) {
          out << "you: " << MoveWord(move) << "\n";
          refusals = 0;
          refusedOnce = false;
          // The reply to a move is itself the newest table, so the next pass works from it without
          // asking again.
          r = std::move(m);
          continue;
        }
        if (m.answer.answered && m.answer.status == 422) {
          // The rules' answer; the table is as it was, or a robot moved first when the time ran out.
          out << "refused: " << MoveWord(move) << "\n";
          // The reply in r is kept, so the same decision is tried again: the careless player draws
          // another move, the other one turns to the fallback. Refusals 1 to 3 are retried on that
          // reply, and the fourth fetches a new one first.
          refusedOnce = !q.careless;
          // Nothing changed, unless the time ran out first: a look after a few refusals in a row.
          if (++refusals % 4 == 0) r = tables.Wait(q.code, version, 0);
          continue;
        }
        if (m.answer.Transient()) {
          // Too many requests, or the service away for a moment: the same decision once it answers.
          if (!Waited(desktop::BackoffSeconds(1, m.answer.retryAfterSeconds))) continue;
          // The move was not accepted, so the table is fetched anew before deciding. This pause
          // does not add to the failures, but a failed reply here does.
          r = tables.Wait(q.code, version, 0);
          continue;
        }
        // These two mean that the match or the seat went away between the look and the move. The
        // loop goes on waiting, and the next reply shows how things stand.
        if (m.error() != "no_match" && m.error() != "no_seat") return Refused(m, q, err);
      }
    }
    // The request below may take long, so what this pass has said is shown first.
    out.flush();
    r = tables.Wait(q.code, version);
  }
}

// The data folder's credential; a first sign-in makes the account when `signIn` and there is none.
std::optional<desktop::ServiceCredential> Credential(const OnlineRequest& q, bool signIn, std::ostream& err,
                                                     int* status) {
  // An existing account needs no lock, so these commands also work while the game is running on
  // the folder.
  if (auto c = desktop::LoadCredential(q.dataDir)) return c;
  *status = kExitFailed;
  if (!signIn) {
    err << "tarnwick: the data folder " << q.dataDir
        << " has no account on the games service: \"tarnwick online new\" or \"tarnwick online join CODE\" makes one\n";
    return std::nullopt;
  }
  // The folder has to exist before it can be locked.
  if (!engine::Files::MakeDirs(q.dataDir)) {
    err << "tarnwick: cannot use the data folder " << q.dataDir << "\n";
    *status = kExitDataFolder;
    return std::nullopt;
  }
  // The game running on the folder holds its credential: it is made only while the game is not.
  engine::FolderLock lock;
  std::string why;
  // The lock lives until this function returns, so it covers both the sign-in and reading the new
  // credential back.
  if (!lock.Acquire(q.dataDir, &why)) {
    err << "tarnwick: the data folder " << q.dataDir << " is in use (" << why << "): quit the game first\n";
    *status = kExitDataFolder;
    return std::nullopt;
  }
  desktop::ServiceGamesOptions o;
  o.address = q.address;
  o.dataFolder = q.dataDir;
  desktop::ServiceGames games(o);
  games.Initialize(false, false);
  bool signedIn = false;
  // The outcome arrives through the callback, and Flush gives it up to kSignInSeconds. If no
  // success comes in that time the flag stays false, which is treated as a refusal.
  games.Authenticate([&](bool ok) { signedIn = ok; });
  games.Flush(kSignInSeconds);
  auto c = signedIn ? desktop::LoadCredential(q.dataDir) : std::nullopt;
  if (!c) err << "tarnwick: cannot make an account: the games service did not give one (the log says why)\n";
  return c;
}
}  // namespace

int RunOnline(const OnlineRequest& q, std::ostream& out, std::ostream& err) {
  if (int problem = ServiceCommandProblem("online tables need", q.address, q.dataDir, err)) return problem;
  int status = kExitOk;
  // Only opening or joining a table may make an account; the other actions concern a table the
  // account already belongs to, so a new account would be of no use to them.
  auto credential = Credential(q, q.action == "new" || q.action == "join", err, &status);
  if (!credential) return status;
  desktop::OnlineTables tables(q.address, *credential, [] { return StopRequested(); });
  if (q.action == "play") return Play(tables, q, out, err);
  // Kept as a function so that the retry below can send the same request again. Leaving is what
  // remains after the other tests, so a new action needs its own line above it.
  const auto ask = [&]() -> desktop::TableReply {
    if (q.action == "new") return tables.Open(q.turnSeconds, q.robots);
    if (q.action == "join") return tables.Join(q.code);
    if (q.action == "seat") return tables.Seat(q.code, q.seats, q.turnSeconds, q.robots);
    if (q.action == "deal") return tables.Deal(q.code);
    return tables.Leave(q.code);
  };
  desktop::TableReply r = ask();
  // Too many requests or the store away for a moment: asked again after the service's wait.
  for (int failures = 1; !r.ok() && r.answer.answered && r.answer.Transient() && failures < kMaxFailures; ++failures) {
    // At most five requests are sent in all, with a pause before each repeat. A request that got
    // no answer is not repeated, as it may have been carried out all the same. A stop during the
    // pause leaves the last refusal to be reported.
    if (!Waited(desktop::BackoffSeconds(failures, r.answer.retryAfterSeconds))) break;
    r = ask();
  }
  if (!r.ok()) return Refused(r, q, err);
  const Json& t = r.table;
  // Read from the reply, because a new table has no code until the service gives it one.
  const std::string code = t.value("code", "");
  const Json you = t.value("you", Json::object());
  if (q.action == "new") {
    // The code stands alone on the last line, where a script can pick it up.
    out << "Table opened: friends join it with \"tarnwick online join " << code << "\"; its code:\n" << code << "\n";
  } else if (q.action == "join") {
    out << "You joined table " << code << " as member " << you.value("member", Json()).dump()
        << "; its opener seats you with \"tarnwick online seat\".\n";
    PrintSeats(t, out);
  } else if (q.action == "seat") {
    out << "Table " << code << " is seated:\n";
    PrintSeats(t, out);
  } else if (q.action == "deal") {
    const Json match = t.value("match", Json::object());
    out << "Match " << match.value("number", Json()).dump() << " is dealt at table " << code
        << ": each player plays it with \"tarnwick online play " << code << "\"\n";
  } else {
    out << "You left table " << code << ": a robot plays your seat from now on.\n";
  }
  return kExitOk;
}

// Turns the command line into a request: the service's address comes from the settings, and the
// data folder falls back to the default one when none is named.
int RunOnline(const Options& o, std::ostream& out, std::ostream& err) {
  const desktop::Settings s = desktop::LoadSettings();
  OnlineRequest q;
  q.action = o.onlineAction;
  q.code = o.onlineCode;
  q.seats = o.onlineSeats;
  q.turnSeconds = o.turnSeconds;
  q.robots = o.onlineRobots;
  q.careless = o.user == "careless";
  q.dataDir = o.dataDir.empty() ? engine::Application::DefaultDataPath() : o.dataDir;
  q.address = s.gamesServiceAddress;
  return RunOnline(q, out, err);
}

}  // namespace cli
