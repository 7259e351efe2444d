#pragma once
// The games service: the game's sign-in and leaderboard calls, and the service's own calls
// (sign-in, scores, saved games) the game's leaderboard manager stands on.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace platform {

// The games service's own calls under the game's leaderboard manager. Every answer arrives
// later or at once, always on the main thread.
enum class SavedGameStatus { Success, BadInputError, AuthenticationError, TimeoutError, InternalError };
enum class DataSource { ReadCacheOrNetwork, ReadNetworkOnly };
enum class ConflictStrategy { UseLongestPlaytime, UseOriginal, UseUnmerged, UseMostRecentlySaved };
struct SavedGameMetadata {
  std::string filename;
  std::string description;
  int64_t totalTimePlayedSeconds = 0;
  int64_t lastModifiedUnix = 0;
  bool isOpen = false;
  int64_t revision = 0;  // which stored copy this handle opened
};
struct SavedGameUpdate {
  std::optional<std::string> description;
  std::optional<int64_t> playedTimeSeconds;
};
struct LeaderboardEntry {
  std::string player;
  int64_t score = 0;
  bool isLocalUser = false;
  int64_t rank = 0;  // the place on the whole board, from 1
};
// The board as the service answers it: its best rows, and the player's own place among its
// neighbours (empty before the player's first accepted report, or where the store has no more).
struct Leaderboard {
  bool ok = false;  // false: the board could not be read
  std::vector<LeaderboardEntry> top;
  std::vector<LeaderboardEntry> around;
};
class GamesPlatform {
 public:
  virtual ~GamesPlatform() = default;
  virtual void Initialize(bool savedGamesEnabled, bool debugLog) = 0;
  virtual bool IsAuthenticated() = 0;
  virtual void Authenticate(std::function<void(bool success)> done) = 0;
  virtual void ReportScore(int64_t score, const std::string& leaderboardId, std::function<void(bool)> done) = 0;
  // The score under the profile's name: a service that keeps names shows this one.
  virtual void ReportScoreAs(int64_t score, const std::string& name, const std::string& leaderboardId,
                             std::function<void(bool)> done) {
    (void)name;
    ReportScore(score, leaderboardId, std::move(done));
  }
  // The board's rows, best first; the game draws its own screen of them.
  virtual std::vector<LeaderboardEntry> LoadScores(const std::string& leaderboardId, size_t count) = 0;
  // The board, later or at once; a service over the network answers only later.
  virtual void LoadBoard(const std::string& leaderboardId, size_t count, std::function<void(const Leaderboard&)> done) {
    Leaderboard b;
    b.ok = true;
    b.top = LoadScores(leaderboardId, count);
    for (size_t i = 0; i < b.top.size(); ++i)
      if (b.top[i].rank == 0) b.top[i].rank = static_cast<int64_t>(i) + 1;
    if (done) done(b);
  }
  virtual void OpenWithAutomaticConflictResolution(
      const std::string& filename, DataSource source, ConflictStrategy strategy,
      std::function<void(SavedGameStatus, const SavedGameMetadata&)> done) = 0;
  virtual void ReadBinaryData(const SavedGameMetadata& game,
                              std::function<void(SavedGameStatus, const std::vector<uint8_t>&)> done) = 0;
  virtual void CommitUpdate(const SavedGameMetadata& game, const SavedGameUpdate& update,
                            const std::vector<uint8_t>& data,
                            std::function<void(SavedGameStatus, const SavedGameMetadata&)> done) = 0;
  // The copy this computer last read or wrote before `game` was opened, which its profile
  // already holds: against it the game tells what each computer added since. Empty where none
  // is known (the first open here, another account's slot) or the service keeps no revisions.
  virtual std::vector<uint8_t> BaseData(const SavedGameMetadata& game) {
    (void)game;
    return {};
  }
  // Called when a write waiting for the service finds the slot moved on meanwhile (another
  // computer wrote): the game reads it again and merges.
  virtual void OnSlotMoved(std::function<void()> resync) { (void)resync; }
  // Another computer on this account, where the service keeps accounts of its own: a one-time
  // code made here is taken there (JoinWithCode), which then shares this account.
  virtual bool CanLink() { return false; }
  virtual void MakeLinkCode(std::function<void(bool ok, const std::string& code)> done) {
    if (done) done(false, "");
  }
  // `badCode`: the service does not know the code (mistyped, used or expired).
  virtual void JoinWithCode(const std::string& code, std::function<void(bool ok, bool badCode)> done) {
    (void)code;
    if (done) done(false, false);
  }
  // Hands over the answers that arrived; the frame loop calls it every frame.
  virtual void Poll() {}
  // At quit: lets what waits reach the service, for at most `seconds` and never while the
  // service does not answer (what is left waits in the data folder for the next start).
  virtual void Flush(double seconds) { (void)seconds; }
};

// The games service: sign-in, the leaderboard of chip balances.
class GamesService {
 public:
  virtual ~GamesService() = default;
  virtual void SocialAuthenticate() = 0;
  // Reports the balance as the leaderboard score (signing in first when needed).
  virtual void AuthenticateANDReport(int64_t chips) = 0;
  virtual void AuthenticateANDShowLeaderboard() = 0;
  // The profile to the cloud slot (read, merge, write): after a settled match and at quit.
  virtual void SyncCloud() {}
};

}  // namespace platform
