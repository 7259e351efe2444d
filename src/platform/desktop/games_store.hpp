#pragma once
// The games service on the desktop: sign-in answering a setting, a leaderboard and saved-game
// slots kept in SQLite in a folder of their own. Two data folders on one store behave as two
// devices signed in to one account. Every statement binds its values; none is built from text.
#include <cstdint>
#include <string>

#include "platform/android_bridge.hpp"
#include "platform/games.hpp"

struct sqlite3;

namespace platform::desktop {

struct GamesStoreOptions {
  std::string folder;  // where games.sqlite lives
  bool signInOk = true;
  std::string playerName = "You";
};

class GamesStore : public GamesPlatform {
 public:
  explicit GamesStore(GamesStoreOptions options);
  ~GamesStore() override;
  GamesStore(const GamesStore&) = delete;
  GamesStore& operator=(const GamesStore&) = delete;

  void Initialize(bool savedGamesEnabled, bool debugLog) override;
  bool IsAuthenticated() override { return signedIn_; }
  void Authenticate(std::function<void(bool success)> done) override;
  void ReportScore(int64_t score, const std::string& leaderboardId, std::function<void(bool)> done) override;
  void ReportScoreAs(int64_t score, const std::string& name, const std::string& leaderboardId,
                     std::function<void(bool)> done) override;
  std::vector<LeaderboardEntry> LoadScores(const std::string& leaderboardId, size_t count) override;
  void OpenWithAutomaticConflictResolution(const std::string& filename, DataSource source, ConflictStrategy strategy,
                                           std::function<void(SavedGameStatus, const SavedGameMetadata&)> done) override;
  void ReadBinaryData(const SavedGameMetadata& game,
                      std::function<void(SavedGameStatus, const std::vector<uint8_t>&)> done) override;
  void CommitUpdate(const SavedGameMetadata& game, const SavedGameUpdate& update, const std::vector<uint8_t>& data,
                    std::function<void(SavedGameStatus, const SavedGameMetadata&)> done) override;

  // How many stored copies the slot has: more than one while a conflict waits to be resolved.
  int CopiesOf(const std::string& filename);
  static constexpr size_t kMaxSlotBytes = 3 * 1024 * 1024;

 private:
  bool Open();
  GamesStoreOptions options_;
  sqlite3* db_ = nullptr;
  bool opened_ = false;
  bool signedIn_ = false;
  bool savedGames_ = false;
  bool debug_ = false;
};

// The OS bridges on the desktop: the games service's companion answers a setting, every other
// package is not installed, and there is no API level.
class DesktopBridge : public AndroidBridge {
 public:
  DesktopBridge(std::string companionPackage, bool companionInstalled)
      : companion_(std::move(companionPackage)), installed_(companionInstalled) {}
  bool IsAppInstalled(const std::string& packageName) override { return installed_ && packageName == companion_; }
  int SdkInt() override { return 0; }

 private:
  std::string companion_;
  bool installed_;
};

}  // namespace platform::desktop
