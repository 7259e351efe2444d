/*
 * Talks to the games service on one worker thread, so the game's own calls never block on the
 * network. Questions go into asks_ as functions the worker runs unlocked; what they return is put
 * in answers_ and runs on the thread that calls Poll or Flush, so callbacks arrive only while one
 * of those is called. Writes go through the outbox instead, which the worker drains one at a time
 * while there is a credential and no retry wait is running. mutex_ guards the queues, the
 * credential, the base copy and the retry state. A slot must be opened before its data is read or
 * an update committed.
 */
#include "platform/desktop/service_games.hpp"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "engine/files.hpp"
#include "engine/log.hpp"

namespace platform::desktop {

namespace {
using Json = nlohmann::json;
namespace Log = engine::Log;
using Clock = std::chrono::steady_clock;

std::string SlotPath() { return std::string("/v1/slots/") + ServiceGames::kSlot; }

std::string BasePath(const std::string& dataFolder) { return dataFolder + "/games-slot-base.json"; }
// A slot holds at most 64 KiB; its base64 and the revision fit in this.
constexpr size_t kMaxBaseBytes = 96 * 1024;

// Malformed text gives a discarded value instead of an exception. That value is not an object, so
// IntOf returns its fallback and an is_object test fails, just as for an answer with no body.
Json Parse(const std::string& body) { return Json::parse(body, nullptr, false); }

// A missing key, a value that is no object, a string and a fraction such as 1.5 all give the
// fallback. Callers pass -1 where a missing revision must not be taken for revision 0.
int64_t IntOf(const Json& j, const char* key, int64_t fallback = 0) {
  if (!j.is_object()) return fallback;
  auto it = j.find(key);
  return it != j.end() && it->is_number_integer() ? it->get<int64_t>() : fallback;
}

// A row without a text name is skipped, while a missing score or rank becomes 0 and the row stays.
// Anything but an array gives no rows, so an absent list needs no check by the caller.
std::vector<LeaderboardEntry> Rows(const Json& list) {
  std::vector<LeaderboardEntry> rows;
  if (!list.is_array()) return rows;
  for (const auto& r : list) {
    if (!r.is_object() || !r.value("name", Json()).is_string()) continue;
    LeaderboardEntry e;
    e.player = r["name"].get<std::string>();
    e.score = IntOf(r, "score");
    e.rank = IntOf(r, "rank");
    e.isLocalUser = r.value("you", false);
    rows.push_back(std::move(e));
  }
  return rows;
}
}  // namespace

// outbox_ is built from options_.dataFolder, since the parameter has been moved from by then;
// options_ must therefore stay declared before outbox_ in the class.
ServiceGames::ServiceGames(ServiceGamesOptions options)
    : options_(std::move(options)), outbox_(options_.dataFolder + "/games-outbox.json") {
  // A caller can supply its own exchange, and then libcurl is not set up here. Without one, the
  // object has to be constructed on the main thread, as PrepareExchanges asks.
  if (!options_.exchange) {
    PrepareExchanges();
    options_.exchange = [base = options_.address](const std::string& method, const std::string& path,
                                                 const std::string& body, const std::optional<ServiceCredential>& as) {
      return Exchange(base, method, path, body, as);
    };
  }
  if (!options_.now) options_.now = [] { return Clock::now(); };
  credential_ = LoadCredential(options_.dataFolder);
  auto read = engine::Files::Read(BasePath(options_.dataFolder), kMaxBaseBytes);
  if (read.status == engine::Files::ReadStatus::Ok) {
    Json j = Json::parse(read.bytes.begin(), read.bytes.end(), nullptr, false);
    auto bytes = j.is_object() ? Base64Decode(j.value("data", "")) : std::nullopt;
    // Both halves must hold: data that decodes and a revision of at least 0. Otherwise the file is
    // moved aside and base_ keeps its starting value, so a damaged copy is never merged against.
    if (bytes && IntOf(j, "revision", -1) >= 0) {
      base_.revision = IntOf(j, "revision");
      base_.data = std::move(*bytes);
    } else {
      engine::Files::MoveAside(BasePath(options_.dataFolder), "malformed", "is not a copy of the cloud slot");
    }
  }
  // Started last: the credential, the base copy and the outbox are filled in above without the
  // lock, which is only right while no other thread runs.
  worker_ = std::thread([this] { Run(); });
}

// The join waits for an exchange under way to end, since the default one is given no way to be
// cancelled. Questions still in asks_ are dropped and answers not yet polled are never delivered;
// waiting writes stay in the outbox file for the next start.
ServiceGames::~ServiceGames() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stop_ = true;
  }
  wake_.notify_all();
  if (worker_.joinable()) worker_.join();
}

void ServiceGames::Initialize(bool savedGamesEnabled, bool debugLog) {
  std::lock_guard<std::mutex> lock(mutex_);
  savedGames_ = savedGamesEnabled;
  debug_ = debugLog;
}

bool ServiceGames::IsAuthenticated() {
  std::lock_guard<std::mutex> lock(mutex_);
  return credential_.has_value();
}

// Replaces the last known slot contents, the common ancestor for a later merge, in memory and on
// disk. Called with the lock held. A failed write is only logged: the copy in memory still serves
// this run.
void ServiceGames::KeepBase(SlotCopy copy) {
  base_ = std::move(copy);
  const std::string path = BasePath(options_.dataFolder);
  // Revision 0 with no data stands for no slot at all, so the file is removed and the next start
  // finds nothing to merge against.
  if (base_.revision == 0 && base_.data.empty()) {
    std::remove(path.c_str());
    return;
  }
  std::string why;
  if (!engine::Files::WriteAtomic(path, Json({{"revision", base_.revision}, {"data", Base64Encode(base_.data)}}).dump() + "\n",
                                  &why))
    Log::Warning("games service: the copy of the cloud slot " + path + " cannot be kept (" + why + ")");
}

void ServiceGames::Post(Task t) {
  // Called with the lock held.
  answers_.push_back(std::move(t));
  // Wakes a Flush that is waiting, so that it polls this answer at once instead of at the end of
  // its 50 ms slice.
  idle_.notify_all();
}

void ServiceGames::Ask(std::function<Task()> work) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    asks_.push_back(std::move(work));
  }
  wake_.notify_all();
}

// One exchange plus the bookkeeping of retries and of a lost credential. Call it on the worker
// without the lock: it takes the lock itself, before and after the exchange, and leaves it free in
// between so the game's calls do not wait for the network.
ServiceAnswer ServiceGames::Send(const std::string& method, const std::string& path, const std::string& body,
                                 bool signedIn) {
  std::optional<ServiceCredential> as;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (signedIn) as = credential_;
  }
  ServiceAnswer a = options_.exchange(method, path, body, as);
  std::lock_guard<std::mutex> lock(mutex_);
  if (a.Transient()) {
    ++failures_;
    away_ = true;
    // The third failure in a row waits 4 s, so retryAt_ is now plus 4000 ms; with a Retry-After of
    // 30 it is 30 s. Sign-in retries and queued writes heed this time, questions in asks_ do not.
    retryAt_ = options_.now() + std::chrono::milliseconds(static_cast<int64_t>(1000 * BackoffSeconds(failures_, a.retryAfterSeconds)));
    if (debug_ || failures_ == 1) Log::Info("games service: " + method + " " + path + ": " + Describe(a));
  } else {
    // The service answers again: whatever waits may go at once.
    failures_ = 0;
    away_ = false;
    retryAt_ = options_.now();
  }
  // Only a request that carried the credential can show it to be void, hence the test of `as`. The
  // outbox is left alone here, so its writes go out under the next account.
  if (a.answered && a.status == 401 && as) {
    // The account is gone or this computer's credential no longer holds: the next sign-in
    // makes a new account.
    Log::Warning("games service: the service no longer knows this computer's account; the next sign-in makes a new one");
    RemoveCredential(options_.dataFolder);
    credential_.reset();
    KeepBase({});
  }
  return a;
}

// The worker's loop, holding the lock except during an exchange. Questions come first, then a
// sign-in that is due, then one queued write; each pass starts over, so a new question waits for
// at most the write in progress.
void ServiceGames::Run() {
  std::unique_lock<std::mutex> lock(mutex_);
  while (!stop_) {
    if (!asks_.empty()) {
      auto work = std::move(asks_.front());
      asks_.pop_front();
      // Set before the lock is released: the question has left asks_ and its answer is not yet in
      // answers_, so busy_ is all that tells Flush that work is still going on.
      busy_ = true;
      lock.unlock();
      Task then = work();
      lock.lock();
      busy_ = false;
      // An empty task means there is nothing to tell yet, as when SignInOnce puts itself off; its
      // callers stay in signingIn_.
      if (then) Post(std::move(then));
      idle_.notify_all();
      continue;
    }
    if (signInDue_ && options_.now() >= retryAt_) {
      // Cleared before the question is queued, so one due retry makes one attempt. SignInOnce sets
      // it again if that attempt fails for a passing reason.
      signInDue_ = false;
      asks_.push_back([this] { return SignInOnce(); });
      continue;
    }
    if (!outbox_.empty() && credential_ && options_.now() >= retryAt_) {
      DrainOne(lock);
      idle_.notify_all();
      continue;
    }
    // Something waits for retryAt_, so sleep only until then. The time left is measured with
    // options_.now and added to the steady clock, because the supplied clock need not run with the
    // one the wait uses. A wake-up that comes early does no harm: the loop tests everything again.
    if ((!outbox_.empty() && credential_) || signInDue_)
      wake_.wait_until(lock, std::chrono::steady_clock::now() + (retryAt_ - options_.now()));
    else
      wake_.wait(lock);
  }
}

// Sends the oldest waiting write and settles what becomes of it: landed, still waiting, moved on,
// or refused. Enters and leaves with the lock held but releases it while sending. Returns true
// only when the write landed.
bool ServiceGames::DrainOne(std::unique_lock<std::mutex>& lock) {
  // A copy, since the lock is released below and a Push from the game may replace the entry or
  // move the vector's storage meanwhile.
  const Outbox::Entry e = *outbox_.Front();
  busy_ = true;
  lock.unlock();
  ServiceAnswer a = Send(e.method, e.path, e.body, true);
  bool landed = a.answered && a.status >= 200 && a.status < 300;
  bool moved = false;
  if (a.answered && a.status == 409 && e.kind == "slot") {
    // A write whose answer was lost may have landed: the slot then holds exactly what was sent,
    // one revision on.
    if (IntOf(Parse(a.body), "revision", -1) == e.baseRevision + 1) {
      ServiceAnswer now = Send("GET", SlotPath(), "", true);
      Json sent = Parse(e.body), held = Parse(now.body);
      landed = now.answered && now.status == 200 && sent.is_object() && held.is_object() &&
               held.value("data", "") == sent.value("data", "") && IntOf(held, "revision") == e.baseRevision + 1;
      // The conflict's body is replaced by the one a successful write would have brought, so the
      // code below and the caller's callback find the new revision, 5 for a base of 4.
      if (landed) a.body = Json({{"revision", e.baseRevision + 1}}).dump();
    }
    moved = !landed;
  }
  lock.lock();
  busy_ = false;
  // Offline, busy, or signed out (a 401): the write waits for the next try, or for the next
  // sign-in's account.
  if ((a.Transient() || (a.answered && a.status == 401)) && !landed) return false;
  if (landed && e.kind == "slot") {
    auto sent = Base64Decode(Parse(e.body).value("data", ""));
    // What was sent is now what the service holds, so it becomes the base for the next merge.
    // Without this the next offline write would name the old revision and be refused.
    KeepBase({IntOf(Parse(a.body), "revision", base_.revision), sent ? std::move(*sent) : std::vector<uint8_t>{}});
  }
  if (!landed && !moved) {
    // Refused for good (a name the service does not take, a rise it finds too fast): sending it
    // again would be refused again. The game carries on.
    Log::Warning("games service: " + e.method + " " + e.path + " was refused: " + Describe(a));
  }
  // Popped by id: if the game queued a newer write of this kind while this one was on its way, the
  // newer one has another id and stays. Its predecessor's callback is already gone from landed_,
  // so the loop below finds nothing.
  outbox_.Pop(e.id);
  for (auto it = landed_.begin(); it != landed_.end(); ++it)
    if (it->first == e.id) {
      // Only a landed write calls back. One that was refused or overtaken loses its callback
      // without a word; for an overtaken slot the resync handler runs instead.
      if (landed) Post([done = std::move(it->second), a] { done(a); });
      landed_.erase(it);
      break;
    }
  if (moved) {
    Log::Info("games service: the cloud slot moved on since it was read; it is read again and merged");
    Post([this] {
      if (resync_) resync_();
    });
  }
  return landed;
}

// Puts a write in the outbox and ties its callback to the entry's id. landed_ is kept to entries
// that are still waiting, so it cannot grow past the outbox.
void ServiceGames::Queue(Outbox::Entry e, std::function<void(const ServiceAnswer&)> landed) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Kept aside because `e` is moved away on the next line. Push hands out the id, so the new
    // entry is found again by its kind, of which only one can wait.
    const std::string kind = e.kind;
    outbox_.Push(std::move(e));
    // A write replaced or dropped from the queue never lands: its answer will not come.
    std::erase_if(landed_, [&](const auto& w) {
      return std::none_of(outbox_.entries().begin(), outbox_.entries().end(),
                          [&](const Outbox::Entry& x) { return x.id == w.first; });
    });
    if (landed)
      for (const auto& w : outbox_.entries())
        if (w.kind == kind) landed_.emplace_back(w.id, std::move(landed));
  }
  wake_.notify_all();
}

// With a credential at hand the callback runs at once, on the caller's thread; otherwise it runs
// from Poll. While the service is away it stays pending through the retries and is not told false.
void ServiceGames::Authenticate(std::function<void(bool)> done) {
  if (IsAuthenticated()) {
    if (done) done(true);
    return;
  }
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // An empty callback is stored too: the length of this list is what shows that a sign-in is
    // under way, also between two retries.
    signingIn_.push_back(std::move(done));
    // A sign-in already on its way answers this one too.
    if (signingIn_.size() > 1) return;
  }
  Ask([this] { return SignInOnce(); });
}

// One attempt to make a new account, run on the worker without the lock. It returns the task that
// answers all waiting callers, or an empty one when the attempt has to be repeated.
ServiceGames::Task ServiceGames::SignInOnce() {
  // Takes the whole list in one go, so each caller is answered once and a later Authenticate
  // starts afresh. It locks mutex_ itself and must not be called under the lock.
  auto answer = [this](bool ok) -> Task {
    std::vector<std::function<void(bool)>> waiting;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      waiting.swap(signingIn_);
    }
    return [waiting = std::move(waiting), ok] {
      for (const auto& done : waiting)
        if (done) done(ok);
    };
  };
  // A code joined another account while this sign-in waited for its next try.
  if (IsAuthenticated()) return answer(true);
  ServiceAnswer a = Send("POST", "/v1/accounts", "", false);
  if (a.Transient()) {
    // The service is down or busy: the game plays on, and the sign-in is tried again later in
    // this run, as the queued writes are.
    std::lock_guard<std::mutex> lock(mutex_);
    signInDue_ = true;
    return nullptr;
  }
  Json j = Parse(a.body);
  ServiceCredential c;
  if (a.answered && a.status == 201 && j.is_object()) {
    c.account = j.value("account", "");
    c.secret = j.value("secret", "");
  }
  bool ok = ValidCredential(c);
  std::string why;
  // Saved before it is put to use: an account that is not in the folder would be lost at the next
  // start along with its scores and slot, so a failed save counts as a failed sign-in.
  if (ok && !SaveCredential(options_.dataFolder, c, &why)) {
    Log::Error("games service: the new account cannot be kept in the data folder (" + why + ")");
    ok = false;
  }
  if (ok) {
    std::lock_guard<std::mutex> lock(mutex_);
    credential_ = c;
    wake_.notify_all();
    Log::Info("games service: signed in with a new account");
  } else {
    Log::Warning("games service: sign-in failed: " + Describe(a));
  }
  return answer(ok);
}

void ServiceGames::ReportScore(int64_t score, const std::string& board, std::function<void(bool)> done) {
  ReportScoreAs(score, "", board, std::move(done));
}

// `done` tells whether the computer is signed in, not whether the score arrived. Signed out, the
// score is queued all the same and goes out once there is a credential. A score still waiting is
// replaced by this one.
void ServiceGames::ReportScoreAs(int64_t score, const std::string& name, const std::string&,
                                 std::function<void(bool)> done) {
  Outbox::Entry e;
  e.kind = "score";
  e.method = "POST";
  e.path = "/v1/scores";
  // The board shows a name for every row: a profile whose name was emptied goes as "Player".
  e.body = Json({{"score", score}, {"name", name.empty() ? std::string("Player") : name}}).dump();
  Queue(std::move(e), nullptr);
  // Queued is as far as the game needs to know: the report goes out when the service answers.
  if (done) done(IsAuthenticated());
}

// Gives no rows and asks nothing of the service; a board is fetched with LoadBoard, whose answer
// comes later through Poll.
std::vector<LeaderboardEntry> ServiceGames::LoadScores(const std::string&, size_t) { return {}; }

void ServiceGames::LoadBoard(const std::string&, size_t count, std::function<void(const Leaderboard&)> done) {
  Ask([this, count, done]() -> Task {
    // A count of 250 asks for 100. The credential is sent only if there is one when the worker
    // gets here, so the board can be read without an account.
    ServiceAnswer a = Send("GET", "/v1/leaderboard?top=" + std::to_string(std::min<size_t>(count, 100)), "", IsAuthenticated());
    Leaderboard b;
    Json j = Parse(a.body);
    if (a.answered && a.status == 200 && j.is_object()) {
      b.ok = true;
      b.top = Rows(j.value("entries", Json()));
      b.around = Rows(j.value("neighbours", Json()));
    } else {
      Log::Warning("games service: the leaderboard cannot be read: " + Describe(a));
    }
    return [done, b] {
      if (done) done(b);
    };
  });
}

// Reads the slot and leaves its contents, and the base to merge against, for ReadBinaryData and
// BaseData. The data source and conflict strategy passed in have no effect. The two early refusals
// call back at once, the rest through Poll.
void ServiceGames::OpenWithAutomaticConflictResolution(
    const std::string& filename, DataSource, ConflictStrategy,
    std::function<void(SavedGameStatus, const SavedGameMetadata&)> done) {
  SavedGameMetadata m;
  m.filename = filename;
  if (!IsAuthenticated()) {
    if (done) done(SavedGameStatus::AuthenticationError, m);
    return;
  }
  if (!savedGames_ || filename.empty()) {
    if (done) done(SavedGameStatus::BadInputError, m);
    return;
  }
  Ask([this, m, done]() mutable -> Task {
    ServiceAnswer a = Send("GET", SlotPath(), "", true);
    Json j = Parse(a.body);
    std::vector<uint8_t> data;
    SlotCopy before;
    SavedGameStatus status = SavedGameStatus::Success;
    if (a.answered && a.status == 200 && j.is_object()) {
      auto bytes = Base64Decode(j.value("data", ""));
      if (bytes) data = std::move(*bytes);
      m.revision = IntOf(j, "revision");
      m.totalTimePlayedSeconds = IntOf(j, "playedTime");
      m.lastModifiedUnix = IntOf(j, "modified") / 1000;
      m.description = j.value("description", "");
    } else if (a.answered && a.status == 404 && ErrorCode(a) == "no_slot") {
      // No slot yet is a success with empty data, and the first write is then based on revision 0.
      m.revision = 0;
    } else if (a.Transient()) {
      // Offline: the write that follows waits in the queue, based on the last revision seen; if
      // the slot moved on meanwhile the service refuses it and the game reads and merges then.
      std::lock_guard<std::mutex> lock(mutex_);
      m.revision = base_.revision;
    } else {
      Log::Warning("games service: the cloud slot cannot be read: " + Describe(a));
      status = a.status == 401 ? SavedGameStatus::AuthenticationError : SavedGameStatus::InternalError;
    }
    if (status == SavedGameStatus::Success && a.answered) {
      std::lock_guard<std::mutex> lock(mutex_);
      // A slot behind what this computer last saw is not the one it was read from (the service
      // lost it, or this is another account's): nothing to merge against.
      if (base_.revision <= m.revision) before = base_;
      // `before` has to be taken first, since this overwrites base_. With a base at revision 7 and
      // the slot at 9, the caller merges against 7 and the base becomes 9; with the slot at 3,
      // `before` stays empty.
      KeepBase({m.revision, data});
    }
    m.isOpen = status == SavedGameStatus::Success;
    return [this, status, m, data = std::move(data), before = std::move(before), done] {
      // Set inside the task, so on the polling thread and just before the callback, which may read
      // them straight away. They need no lock as long as the game reads them on that same thread,
      // and they hold until the next open finishes.
      openedData_ = data;
      openedBase_ = before;
      if (done) done(status, m);
    };
  });
}

void ServiceGames::ReadBinaryData(const SavedGameMetadata& game,
                                  std::function<void(SavedGameStatus, const std::vector<uint8_t>&)> done) {
  if (!done) return;
  if (!game.isOpen) return done(SavedGameStatus::BadInputError, {});
  done(SavedGameStatus::Success, openedData_);
}

// Queues the slot write on top of the revision that was opened. `done` is called only once the
// write has landed, perhaps much later, and not at all if it is replaced, dropped or refused. An
// absent description or playing time is left out of the request.
void ServiceGames::CommitUpdate(const SavedGameMetadata& game, const SavedGameUpdate& update,
                                const std::vector<uint8_t>& data,
                                std::function<void(SavedGameStatus, const SavedGameMetadata&)> done) {
  SavedGameMetadata m = game;
  if (!game.isOpen) {
    if (done) done(SavedGameStatus::BadInputError, m);
    return;
  }
  if (update.description) m.description = *update.description;
  if (update.playedTimeSeconds) m.totalTimePlayedSeconds = *update.playedTimeSeconds;
  // The copy handed back is closed, so another write has to start with a new open, which brings
  // the revision it must be based on.
  m.isOpen = false;
  Json body = {{"baseRevision", game.revision}, {"data", Base64Encode(data)}};
  if (update.description) body["description"] = *update.description;
  if (update.playedTimeSeconds) body["playedTime"] = *update.playedTimeSeconds;
  Outbox::Entry e;
  e.kind = "slot";
  e.method = "PUT";
  e.path = SlotPath();
  e.body = body.dump();
  e.baseRevision = game.revision;
  Queue(std::move(e), [m, done](const ServiceAnswer& a) mutable {
    m.revision = IntOf(Parse(a.body), "revision", m.revision);
    if (done) done(SavedGameStatus::Success, m);
  });
}

// Needs an account, since the code lets another computer join this one's. An empty code is what
// marks failure, whether no answer came or the answer held no code.
void ServiceGames::MakeLinkCode(std::function<void(bool ok, const std::string& code)> done) {
  if (!IsAuthenticated()) {
    if (done) done(false, "");
    return;
  }
  Ask([this, done]() -> Task {
    ServiceAnswer a = Send("POST", "/v1/accounts/me/link-code", "", true);
    Json j = Parse(a.body);
    std::string code = a.answered && a.status == 201 && j.is_object() ? j.value("code", "") : "";
    if (code.empty()) Log::Warning("games service: no code to link a computer: " + Describe(a));
    return [done, code] {
      if (done) done(!code.empty(), code);
    };
  });
}

void ServiceGames::JoinWithCode(const std::string& code, std::function<void(bool ok, bool badCode)> done) {
  Ask([this, code, done]() -> Task {
    ServiceAnswer a = Send("POST", "/v1/accounts/join", Json({{"code", code}}).dump(), false);
    Json j = Parse(a.body);
    ServiceCredential c;
    if (a.answered && a.status == 201 && j.is_object()) c = {j.value("account", ""), j.value("secret", "")};
    std::string why;
    // The file is written before the account in memory changes, so if it cannot be saved this
    // computer stays with its old account and its queue untouched.
    bool ok = ValidCredential(c) && SaveCredential(options_.dataFolder, c, &why);
    if (ok) {
      std::lock_guard<std::mutex> lock(mutex_);
      credential_ = c;
      // What waited belongs to the account this computer left.
      outbox_.Clear();
      landed_.clear();
      KeepBase({});
      Log::Info("games service: this computer joined another computer's account");
    } else {
      Log::Warning("games service: joining an account failed: " + (why.empty() ? Describe(a) : why));
    }
    // Told apart from other failures so the caller can ask for another code; with no answer at all
    // it is false, and the same code may be tried again.
    const bool badCode = a.answered && a.status == 403;
    return [done, ok, badCode] {
      if (done) done(ok, badCode);
    };
  });
}

void ServiceGames::DeleteAccount(std::function<void(bool ok)> done) {
  if (!IsAuthenticated()) {
    if (done) done(false);
    return;
  }
  Ask([this, done]() -> Task {
    ServiceAnswer a = Send("DELETE", "/v1/accounts/me", "", true);
    // A 401 has already taken the credential away.
    const bool ok = a.answered && (a.status == 204 || a.status == 401);
    if (ok) {
      std::lock_guard<std::mutex> lock(mutex_);
      RemoveCredential(options_.dataFolder);
      credential_.reset();
      outbox_.Clear();
      landed_.clear();
      KeepBase({});
    } else {
      Log::Warning("games service: the account could not be deleted: " + Describe(a));
    }
    return [done, ok] {
      if (done) done(ok);
    };
  });
}

std::vector<uint8_t> ServiceGames::BaseData(const SavedGameMetadata& game) {
  return game.isOpen ? openedBase_.data : std::vector<uint8_t>{};
}

// Stored without the lock: the handler is called only from tasks that Poll runs, so set it on the
// thread that polls.
void ServiceGames::OnSlotMoved(std::function<void()> resync) { resync_ = std::move(resync); }

// The list is taken under the lock and run after it is released, because callbacks commonly call
// back into this class, which would lock the same mutex again. Answers that arrive meanwhile wait
// for the next call.
void ServiceGames::Poll() {
  std::vector<Task> ready;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    ready.swap(answers_);
  }
  for (auto& t : ready) t();
}

// Delivers answers and waits for outstanding work, for at most about `seconds`. With 0 it still
// polls once. Callbacks run inside this call, and any new questions they ask are waited for as
// well.
void ServiceGames::Flush(double seconds) {
  const auto deadline = Clock::now() + std::chrono::milliseconds(static_cast<int64_t>(seconds * 1000));
  for (;;) {
    Poll();
    std::unique_lock<std::mutex> lock(mutex_);
    // A sign-in's try that is due goes now: it is what a quit or a command waits for first.
    const bool signInNow = signInDue_ && options_.now() >= retryAt_;
    if (signInNow) wake_.notify_all();
    // Queued writes count only while signed in and while the last exchange got through; with the
    // service away they would hold up a quit until the deadline, and the outbox file keeps them
    // anyway.
    const bool waiting =
        !asks_.empty() || busy_ || !answers_.empty() || signInNow || (!outbox_.empty() && credential_ && !away_);
    if (!waiting || Clock::now() >= deadline) break;
    // Sleeps in slices of 50 ms, since a retry time that passes sends no notification and would
    // otherwise go unseen until the deadline.
    idle_.wait_until(lock, std::min(deadline, Clock::now() + std::chrono::milliseconds(50)));
  }
}

}  // namespace platform::desktop
