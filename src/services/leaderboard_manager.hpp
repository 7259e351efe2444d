#pragma once
// Sign-in to the games service, the leaderboard of chip balances, and the cloud copy of the
// profile in one saved-game slot.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/behaviour.hpp"
#include "platform/games.hpp"
#include "platform/services.hpp"
#include "services/savedata.hpp"

class LeaderboardManager : public engine::Behaviour {
 public:
  static inline LeaderboardManager* Inst = nullptr;

  std::string saveGame = "KadrillBrimvale";
  std::string leaderBoardID;
  SAVEDATA savedCloudDetail;
  bool isAuthenticateFail = false;

  // Configuration: the board and the games service's companion application.
  static constexpr const char* kLeaderboardId = "CgkI_tarnwick_chips";
  static constexpr const char* kCompanionPackage = "com.google.android.play.games";
  static constexpr const char* kMissingCompanion =
      "Google play services required for save your game progress & information.";
  static constexpr const char* kNotAuthenticated = "Google play services not authenticate.";
  static constexpr const char* kNotAvailable = "Leaderboard not available. Please try again later";
  static constexpr const char* kRestored = "Congratulation, Your previous information restored.";

  // The leaderboard screen of our own, under `parent`, with the rows best first.
  struct Row {
    std::string name;
    int64_t chips = 0;
    bool isUser = false;
    int rank = 0;  // the place among all, which the user keeps when moved up to be shown
  };
  static inline std::function<void(engine::Node& parent, const std::vector<Row>& rows)> leaderboardScreen;
  static constexpr size_t kRowsShown = 10;
  // A player below the top rows sees the best kTopWhenBelow and its own kNeighboursShown above
  // and below.
  static constexpr size_t kTopWhenBelow = 5;
  static constexpr size_t kNeighboursShown = 2;

  void Awake() override;
  void Start() override;
  void OnDestroy() override;

  bool socialAuthenitcated() const;
  void SocialAuthenticate();
  void GPlusAuth();
  void AuthenticateGplusService();
  void AuthenticateANDReport(int64_t score);
  void AuthenticateANDShowLeaderboard();
  void ShowLeaderboard();
  void WriteUpdatedScore();
  void WriteUpdateData();
  void ReadSavedGame(const std::string& filename,
                     std::function<void(platform::SavedGameStatus, const platform::SavedGameMetadata&)> callback);
  void WriteSavedGame(const platform::SavedGameMetadata& metadata, const std::vector<uint8_t>& bytes,
                      std::function<void(platform::SavedGameStatus, const platform::SavedGameMetadata&)> callback);
  void UpdateDetails();

  // The rows the screen last showed.
  const std::vector<Row>& LeaderboardRows() const { return shownRows_; }
  // The rows of a board, in rank order, each once: its best ten, or for a player below them its
  // best five and the player's place with the nearest neighbours. Only players: the robots have
  // no place on it.
  static std::vector<Row> RowsOf(const platform::Leaderboard& board);
  // The profile to the cloud slot: read it, merge by the cloud rule, write it back.
  void SyncCloud();
  // A slot's played time after a write: the minutes part of what it held when opened, plus one
  // minute, so it runs from 1 to 60 minutes and round again.
  static int64_t NextPlayedTimeSeconds(int64_t openedSeconds);

 private:
  platform::GamesPlatform& Games() const { return *platform::Current().gamesPlatform; }
  void OnSavedGameOpened(platform::SavedGameStatus status, const platform::SavedGameMetadata& game);
  void OnSavedGameDataRead(platform::SavedGameStatus status, const std::vector<uint8_t>& data);
  platform::SavedGameMetadata opened_;
  std::vector<Row> shownRows_;
};

// The game's games-service calls (platform::GamesService) served by the manager.
class LeaderboardGamesService : public platform::GamesService {
 public:
  void SocialAuthenticate() override;
  void AuthenticateANDReport(int64_t chips) override;
  void AuthenticateANDShowLeaderboard() override;
  void SyncCloud() override;
};
