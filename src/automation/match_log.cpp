#include "automation/match_log.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "robots/robot_level.hpp"

namespace automation {

using Json = nlohmann::ordered_json;

namespace {
Json Names(const model::Hand& cards) {
  Json a = Json::array();
  for (model::Card c : cards) a.push_back(model::NameOf(c));
  return a;
}
Json Names(const model::Trick& cards) {
  Json a = Json::array();
  for (const auto& c : cards) a.push_back(model::NameOf(c.card));
  return a;
}
}  // namespace

void MatchLog::OnMatchStart(int64_t boot, int64_t chipsBefore, int firstTurn) {
  current_ = Json::object();
  current_["match"] = next_;
  current_["seed"] = seed_;
  current_["boot"] = boot;
  current_["first_turn"] = firstTurn;
  // Only when they are not the Classic ones, so logs of the default robots stay as they were.
  if (robots::LevelForNextMatch() == robots::Level::Strong) current_["robots"] = "strong";
  current_["deal"] = Json::array();
  current_["bids"] = Json::array();
  current_["highest_bid"] = 0;
  current_["bidder"] = -1;
  current_["hidden_trump"] = nullptr;
  current_["tricks"] = Json::array();
  current_["trump"] = nullptr;
  current_["score"] = Json::array({0, 0});
  current_["user_team_won"] = false;
  current_["chips"] = Json::array({chipsBefore, chipsBefore});
  trickOpen_ = false;
}

void MatchLog::OnDealt(const model::Match& m) {
  Json deal = Json::array();
  for (int s = 0; s < model::kSeats; ++s) deal.push_back(Names(m.dealt(s)));
  current_["deal"] = std::move(deal);
}

void MatchLog::OnBid(int seat, int bid) { current_["bids"].push_back(Json::array({seat, bid})); }

void MatchLog::OnHiddenTrump(const model::Match& m) {
  current_["hidden_trump"] = model::NameOf(m.hiddenCard());
  current_["highest_bid"] = m.highestBid();
  current_["bidder"] = m.bidder();
}

// Needs a trick in the array, which trickOpen_ guarantees; callers check it first.
Json& MatchLog::Trick() { return current_["tricks"].back(); }

void MatchLog::OnTrickStart(int leader) {
  Json t = Json::object();
  t["leader"] = leader;
  t["cards"] = Json::array();
  t["reveal"] = nullptr;
  t["winner"] = nullptr;
  t["points"] = 0;
  current_["tricks"].push_back(std::move(t));
  trickOpen_ = true;
}

void MatchLog::OnCardPlayed(int seat, model::Card card) {
  if (!trickOpen_) return;
  Trick()["cards"].push_back(Json::array({seat, model::NameOf(card)}));
}

void MatchLog::OnRevealAsked(int seat, const model::Trick& table) {
  if (!trickOpen_) return;
  // Keeps the cards on the table at the moment of asking; a second call in the same trick replaces
  // the first.
  Trick()["reveal"] = Json::array({seat, Names(table)});
}

void MatchLog::OnTrickCollected(int winner, int points) {
  if (!trickOpen_) return;
  Trick()["winner"] = winner;
  Trick()["points"] = points;
  trickOpen_ = false;
}

void MatchLog::OnResult(const model::Match& m) {
  current_["score"] = Json::array({m.score(0), m.score(1)});
  current_["user_team_won"] = m.UserTeamWon();
  // Stays null when the trump was never called or the suit is N.
  current_["trump"] = m.trumpCalled() && m.trump() != CardType::N ? Json(SuitLetter(m.trump())) : Json(nullptr);
  current_["highest_bid"] = m.highestBid();
  current_["bidder"] = m.bidder();
}

void MatchLog::OnSettled(int64_t chipsAfter) {
  current_["chips"][1] = chipsAfter;
  ++count_;
  ++next_;
  if (onMatch) onMatch(current_);
}

namespace {
// Lines are gathered and written a block at a time: a million matches a run would otherwise be
// a million system calls.
constexpr size_t kLogBlockBytes = size_t{64} << 10;
}  // namespace

MatchLogFile::~MatchLogFile() {
  if (fd_ >= 0) Close();
}

bool MatchLogFile::Open(const std::string& path) {
  path_ = path;
  pending_.clear();
  error_.clear();
  fd_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOCTTY | O_CLOEXEC, 0666);
  if (fd_ < 0) Fail(errno);
  return ok();
}

void MatchLogFile::Fail(int err) {
  // The first failure is the one to tell: whatever follows comes of it.
  if (ok()) error_ = "cannot write the log " + path_ + ": " + std::strerror(err);
}

bool MatchLogFile::Flush() {
  size_t done = 0;
  while (ok() && done < pending_.size()) {
    const ssize_t n = ::write(fd_, pending_.data() + done, pending_.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      Fail(n < 0 ? errno : EIO);
      break;
    }
    done += static_cast<size_t>(n);
  }
  pending_.clear();
  return ok();
}

bool MatchLogFile::WriteLine(std::string_view line) {
  if (fd_ < 0 || !ok()) return false;
  pending_.append(line);
  pending_ += '\n';
  return pending_.size() < kLogBlockBytes || Flush();
}

bool MatchLogFile::WriteText(std::string_view text) {
  if (fd_ < 0 || !ok()) return false;
  pending_.append(text);
  return pending_.size() < kLogBlockBytes || Flush();
}

bool MatchLogFile::Close() {
  if (fd_ < 0) return ok();
  Flush();
  // Only a regular file can be synced: a pipe or a terminal has no disk behind it to reach.
  struct stat st {};
  if (ok() && ::fstat(fd_, &st) == 0 && S_ISREG(st.st_mode) && ::fsync(fd_) != 0) Fail(errno);
  // Linux releases the descriptor even when close() is interrupted: that is no lost line.
  if (::close(fd_) != 0 && errno != EINTR) Fail(errno);
  fd_ = -1;
  return ok();
}

}  // namespace automation
