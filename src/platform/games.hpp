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
};
class GamesPlatform {
 public:
  virtual ~GamesPlatform() = default;
  virtual void Initialize(bool savedGamesEnabled, bool debugLog) = 0;
  virtual bool IsAuthenticated() = 0;
  virtual void Authenticate(std::function<void(bool success)> done) = 0;
  virtual void ReportScore(int64_t score, const std::string& leaderboardId, std::function<void(bool)> done) = 0;
  // The board's rows, best first; the game draws its own screen of them.
  virtual std::vector<LeaderboardEntry> LoadScores(const std::string& leaderboardId, size_t count) = 0;
  virtual void OpenWithAutomaticConflictResolution(
      const std::string& filename, DataSource source, ConflictStrategy strategy,
      std::function<void(SavedGameStatus, const SavedGameMetadata&)> done) = 0;
  virtual void ReadBinaryData(const SavedGameMetadata& game,
                              std::function<void(SavedGameStatus, const std::vector<uint8_t>&)> done) = 0;
  virtual void CommitUpdate(const SavedGameMetadata& game, const SavedGameUpdate& update,
                            const std::vector<uint8_t>& data,
                            std::function<void(SavedGameStatus, const SavedGameMetadata&)> done) = 0;
};

// The games service: sign-in, the leaderboard of chip balances.
class GamesService {
 public:
  virtual ~GamesService() = default;
  virtual void SocialAuthenticate() = 0;
  // Reports the balance as the leaderboard score (signing in first when needed).
  virtual void AuthenticateANDReport(int64_t chips) = 0;
  virtual void AuthenticateANDShowLeaderboard() = 0;
};

}  // namespace platform
