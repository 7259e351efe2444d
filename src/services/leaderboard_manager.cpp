/*
 * Signs the player in to the games service, reports the chip balance to its board, shows that
 * board, and keeps one saved-game slot in step with the local profile. A synchronisation is a
 * chain of callbacks: open the slot, read its bytes, settle them against the profile, write the
 * result back under the metadata kept in opened_. Games-service callbacks that use the manager
 * hold a checked reference, since an answer may come once the object is gone. Reporting and
 * synchronising both wait on sign-in, so a successful sign-in starts them itself.
 */
#include "services/leaderboard_manager.hpp"

#include <algorithm>
#include <ctime>
#include <optional>
#include <set>

#include "app/dashboard.hpp"
#include "app/game_utility.hpp"
#include "app/level_manager.hpp"
#include "engine/clock.hpp"
#include "engine/log.hpp"
#include "engine/prefs.hpp"
#include "services/admob_managar.hpp"

namespace Log = engine::Log;
using platform::SavedGameStatus;

void LeaderboardManager::Awake() {
  Inst = this;
  engine::DontDestroyOnLoad(&node());
  leaderBoardID = kLeaderboardId;
}

// Clears the shared pointer only when it still names this object, so a newer instance that took it
// over in Awake stays reachable.
void LeaderboardManager::OnDestroy() {
  if (Inst == this) Inst = nullptr;
}

void LeaderboardManager::Start() {
  // The advert manager's test flag serves here too; with no advert manager the argument is false.
  Games().Initialize(true, AdmobManagar::Inst && AdmobManagar::Inst->isTesting);
  savedCloudDetail = SAVEDATA{};
  // Another computer wrote the slot while this one's write waited: read it again and merge.
  engine::Ref<LeaderboardManager> self(this);
  // The reread goes through WriteUpdateData, so it is skipped if the player is no longer signed
  // in.
  Games().OnSlotMoved([self] {
    if (self) self->WriteUpdateData();
  });
}

bool LeaderboardManager::socialAuthenitcated() const { return Games().IsAuthenticated(); }

void LeaderboardManager::SocialAuthenticate() { Invoke("GPlusAuth", 2.0f, [this] { GPlusAuth(); }); }

void LeaderboardManager::GPlusAuth() { AuthenticateGplusService(); }

void LeaderboardManager::AuthenticateGplusService() {
  // One failed sign-in sets isAuthenticateFail, after which this returns at once and the player is
  // not told again.
  if (socialAuthenitcated() || isAuthenticateFail) return;
  GameUtility* g = GameUtility::Inst;
  // With no GameUtility the companion counts as absent, so no sign-in is tried.
  bool companion = g ? g->isAppInstall(kCompanionPackage) : false;
  if (companion) {
    engine::Ref<LeaderboardManager> self(this);
    Games().Authenticate([self](bool success) {
      if (!self) return;
      if (!success) {
        self->isAuthenticateFail = true;
        if (GameUtility::Inst) GameUtility::Inst->ShowToastMsg(kNotAuthenticated, 2);
      } else if (self->socialAuthenitcated()) {
        // The lobby reported before the sign-in had run: the launch session's balance goes now.
        if (GameUtility::Inst) self->AuthenticateANDReport(GameUtility::Inst->_profileInfo.myInfo->chip);
        // Called directly rather than through WriteUpdateData, because this branch has just
        // checked the sign-in.
        self->WriteUpdatedScore();
      }
    });
  } else {
    engine::PlayerPrefs::SetInt("playgames", 0);
    engine::PlayerPrefs::Save();
    if (g) g->ShowToastMsg(kMissingCompanion, 2);
  }
}

void LeaderboardManager::AuthenticateANDReport(int64_t score) {
  // A balance reported before sign-in is dropped, not queued; AuthenticateGplusService makes up
  // for it by reporting the current chips once signed in.
  if (!socialAuthenitcated()) return;
  std::string name = GameUtility::Inst ? GameUtility::Inst->_profileInfo.myInfo->username : std::string();
  Games().ReportScoreAs(score, name, leaderBoardID, [](bool) {});
}

void LeaderboardManager::AuthenticateANDShowLeaderboard() {
  if (socialAuthenitcated())
    ShowLeaderboard();
  else if (GameUtility::Inst)
    GameUtility::Inst->ShowToastMsg(kNotAvailable, 2);
}

void LeaderboardManager::ShowLeaderboard() {
  engine::Ref<LeaderboardManager> self(this);
  Games().LoadBoard(leaderBoardID, kRowsShown, [self](const platform::Leaderboard& board) {
    if (!self) return;
    if (!board.ok) {
      if (GameUtility::Inst) GameUtility::Inst->ShowToastMsg(kNotAvailable, 2);
      return;
    }
    // Stored before drawing, so LeaderboardRows has the rows even when there is no dashboard or
    // screen function.
    self->shownRows_ = RowsOf(board);
    engine::Node* parent = Dashboard::Inst ? Dashboard::Inst->dashboardPrefebUI.get() : nullptr;
    if (parent && leaderboardScreen) leaderboardScreen(*parent, self->shownRows_);
  });
}

std::vector<LeaderboardManager::Row> LeaderboardManager::RowsOf(const platform::Leaderboard& board) {
  std::vector<Row> rows;
  // The top and around lists overlap when the player stands near the top: the first row met for a
  // rank stays, and a later one with that rank is skipped.
  std::set<int64_t> seen;
  for (const auto* part : {&board.top, &board.around})
    for (const auto& e : *part)
      if (seen.insert(e.rank).second) rows.push_back({e.player, e.score, e.isLocalUser, static_cast<int>(e.rank)});
  std::stable_sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) { return a.rank < b.rank; });
  auto user = std::find_if(rows.begin(), rows.end(), [](const Row& r) { return r.isUser; });
  const size_t at = static_cast<size_t>(user - rows.begin());
  // A player not on the board leaves `at` equal to the row count, so the end test comes first.
  // That case, and a player at index 0 to 9, shows the leading ten rows.
  if (user == rows.end() || at < kRowsShown) {
    if (rows.size() > kRowsShown) rows.resize(kRowsShown);
    return rows;
  }
  // Below the top: the best few, then the player among the nearest above and below, so that
  // both fit on one screen.
  std::vector<Row> shown(rows.begin(), rows.begin() + static_cast<long>(kTopWhenBelow));
  // With the player at index 11 of 30 rows, `from` is 9 and `to` is 14: indexes 0 to 4, then 9 to
  // 13, ten rows in all. In last place, index 29, the second part is 27 to 29, as `to` stops at
  // the row count. The bound of kTopWhenBelow keeps the two parts from overlapping should the
  // constants change.
  const size_t from = std::max(at - std::min(at, kNeighboursShown), kTopWhenBelow);
  const size_t to = std::min(rows.size(), at + kNeighboursShown + 1);
  shown.insert(shown.end(), rows.begin() + static_cast<long>(from), rows.begin() + static_cast<long>(to));
  return shown;
}

void LeaderboardManager::SyncCloud() { WriteUpdateData(); }

void LeaderboardManager::WriteUpdateData() {
  if (socialAuthenitcated()) WriteUpdatedScore();
}

void LeaderboardManager::WriteUpdatedScore() {
  engine::Ref<LeaderboardManager> self(this);
  ReadSavedGame(saveGame, [self](SavedGameStatus status, const platform::SavedGameMetadata& game) {
    if (self) self->OnSavedGameOpened(status, game);
  });
}

void LeaderboardManager::ReadSavedGame(
    const std::string& filename, std::function<void(SavedGameStatus, const platform::SavedGameMetadata&)> callback) {
  Games().OpenWithAutomaticConflictResolution(filename, platform::DataSource::ReadCacheOrNetwork,
                                              platform::ConflictStrategy::UseLongestPlaytime, std::move(callback));
}

void LeaderboardManager::OnSavedGameOpened(SavedGameStatus status, const platform::SavedGameMetadata& game) {
  // A failed open or read ends the chain before any write, leaving the slot as it was.
  if (status != SavedGameStatus::Success) return;
  // Kept for OnSavedGameDataRead, which is handed only the bytes: the base copy and the commit
  // both need this metadata.
  opened_ = game;
  engine::Ref<LeaderboardManager> self(this);
  Games().ReadBinaryData(game, [self](SavedGameStatus s, const std::vector<uint8_t>& data) {
    if (self) self->OnSavedGameDataRead(s, data);
  });
}

void LeaderboardManager::OnSavedGameDataRead(SavedGameStatus status, const std::vector<uint8_t>& data) {
  if (status != SavedGameStatus::Success) return;
  GameUtility* g = GameUtility::Inst;
  if (!g) return;
  ProfileData& device = g->_profileInfo;
  try {
    savedCloudDetail = savedata::DeserializeObject(data);
    // A snapshot taken before anything changes, so the comparison below is against the profile as
    // it stood.
    const SAVEDATA mine{*device.myInfo, device.userStatistic};
    std::optional<SAVEDATA> base;
    // The inner try confines a bad base copy to losing the merge; thrown further, it would skip
    // the restore as well.
    if (std::vector<uint8_t> bytes = Games().BaseData(opened_); !bytes.empty()) {
      try {
        base = savedata::DeserializeObject(bytes);
      } catch (const std::exception& e) {
        Log::Warning(std::string("the last copy of the cloud slot is unreadable; the cloud rule alone settles it: ") + e.what());
      }
    }
    // Where this computer knows what it last read or wrote, both computers' matches since count;
    // otherwise the copy with more games played stands.
    std::optional<SAVEDATA> taken;
    // Without a base, 40 games here against 55 in the cloud takes the cloud copy; 40 against 40
    // keeps the device's, as the test is strict.
    if (base)
      taken = savedata::Merge(*base, mine, savedCloudDetail);
    else if (device.userStatistic.totalGamePlay < savedCloudDetail.myStatistic.totalGamePlay)
      taken = savedCloudDetail;
    // Comparing the serialised forms keeps an unchanged profile from being restored, and announced
    // to the player, at each synchronisation.
    if (taken && savedata::SerializeObject(*taken) != savedata::SerializeObject(mine)) {
      // The seats share this record: its contents change, not the record. The picture's path
      // names a file on this device and stays; the chips come through the wallet.
      PlayerDetail& me = *device.myInfo;
      // This is the settled result, which after a merge draws on both sides, not the raw slot.
      const PlayerDetail& cloud = taken->myInfo;
      me.id = cloud.id;
      me.username = cloud.username;
      me.highChip = cloud.highChip;
      me.isFBLogin = cloud.isFBLogin;
      me.FBUrl = cloud.FBUrl;
      device.userStatistic = taken->myStatistic;
      if (LevelManager::Inst) LevelManager::Inst->SetLevelData();
      // The restored chips are on the disk, with the rest, before anyone is told of them.
      g->wallet().Restore(cloud.chip, economy::ChipReason::CloudRestore);
      UpdateDetails();
    }
  } catch (const std::exception& e) {
    // An empty slot is every new account's first synchronisation, not a fault.
    Log::Write(data.empty() ? engine::LogLevel::Info : engine::LogLevel::Warning, std::string("Exception =====") + e.what());
  }
  // Reached after the catch as well, so a new account's empty slot receives this device's profile.
  // The values come from the live record, not from `taken`, so the slot gets the profile as it
  // stands after any restore.
  savedCloudDetail.myInfo = *device.myInfo;
  savedCloudDetail.myStatistic = device.userStatistic;
  std::vector<uint8_t> bytes = savedata::SerializeObject(savedCloudDetail);
  WriteSavedGame(opened_, bytes, [](SavedGameStatus, const platform::SavedGameMetadata&) {});
}

int64_t LeaderboardManager::NextPlayedTimeSeconds(int64_t openedSeconds) {
  // Spare seconds are dropped: 150 gives 2 minutes, so 180 is returned. 3599 gives 3600, while
  // 3600 wraps to minute 0 and gives 60. A negative time counts as zero.
  int64_t minutes = (std::max<int64_t>(openedSeconds, 0) / 60) % 60;
  return (minutes + 1) * 60;
}

void LeaderboardManager::WriteSavedGame(
    const platform::SavedGameMetadata& metadata, const std::vector<uint8_t>& bytes,
    std::function<void(SavedGameStatus, const platform::SavedGameMetadata&)> callback) {
  platform::SavedGameUpdate update;
  update.description = "Saved at: " + engine::FormatDateTime(engine::LocalClock::Now());
  update.playedTimeSeconds = NextPlayedTimeSeconds(metadata.totalTimePlayedSeconds);
  Games().CommitUpdate(metadata, update, bytes, std::move(callback));
}

// The toast needs only GameUtility; the refresh needs a dashboard, and the alert also needs its
// panel as a parent.
void LeaderboardManager::UpdateDetails() {
  GameUtility* g = GameUtility::Inst;
  if (!g) return;
  g->ShowToastMsg(kRestored, 2);
  if (Dashboard::Inst) {
    Dashboard::Inst->SetDashBoardData();
    if (Dashboard::Inst->dashboardPrefebUI) g->ShowAlert(*Dashboard::Inst->dashboardPrefebUI, AlertRequest{"Alert", kRestored});
  }
}

// With no manager these calls are dropped silently, so callers need not check that one exists.
void LeaderboardGamesService::SocialAuthenticate() {
  if (LeaderboardManager::Inst) LeaderboardManager::Inst->SocialAuthenticate();
}
void LeaderboardGamesService::AuthenticateANDReport(int64_t chips) {
  if (LeaderboardManager::Inst) LeaderboardManager::Inst->AuthenticateANDReport(chips);
}
void LeaderboardGamesService::SyncCloud() {
  if (LeaderboardManager::Inst) LeaderboardManager::Inst->SyncCloud();
}
void LeaderboardGamesService::AuthenticateANDShowLeaderboard() {
  if (LeaderboardManager::Inst) LeaderboardManager::Inst->AuthenticateANDShowLeaderboard();
}
