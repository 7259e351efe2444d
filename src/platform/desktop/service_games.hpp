#pragma once
// The games service over the network (docs/service-api.md): every exchange runs on a worker
// thread of its own, so a frame never waits for the network, and every answer is handed to the
// game on the main thread, from Poll. Score reports and slot writes go through the data folder's
// queue first: offline they wait there, across restarts, and go out in order once the service
// answers again.
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/desktop/service_client.hpp"
#include "platform/games.hpp"

namespace platform::desktop {

struct ServiceGamesOptions {
  std::string address;     // https://host[:port], or http:// to this machine
  std::string dataFolder;  // where the credential, the queue and the slot's base are kept
  // The exchange itself: the network's by default; a test hands in its own.
  std::function<ServiceAnswer(const std::string& method, const std::string& path, const std::string& body,
                              const std::optional<ServiceCredential>& as)>
      exchange;
  // The clock retries are timed by: the steady clock by default; a test hands in its own.
  std::function<std::chrono::steady_clock::time_point()> now;
};

class ServiceGames : public GamesPlatform {
 public:
  explicit ServiceGames(ServiceGamesOptions options);
  ~ServiceGames() override;
  ServiceGames(const ServiceGames&) = delete;
  ServiceGames& operator=(const ServiceGames&) = delete;

  void Initialize(bool savedGamesEnabled, bool debugLog) override;
  bool IsAuthenticated() override;
  void Authenticate(std::function<void(bool success)> done) override;
  void ReportScore(int64_t score, const std::string& leaderboardId, std::function<void(bool)> done) override;
  void ReportScoreAs(int64_t score, const std::string& name, const std::string& leaderboardId,
                     std::function<void(bool)> done) override;
  std::vector<LeaderboardEntry> LoadScores(const std::string& leaderboardId, size_t count) override;
  void LoadBoard(const std::string& leaderboardId, size_t count, std::function<void(const Leaderboard&)> done) override;
  void OpenWithAutomaticConflictResolution(const std::string& filename, DataSource source, ConflictStrategy strategy,
                                           std::function<void(SavedGameStatus, const SavedGameMetadata&)> done) override;
  void ReadBinaryData(const SavedGameMetadata& game,
                      std::function<void(SavedGameStatus, const std::vector<uint8_t>&)> done) override;
  void CommitUpdate(const SavedGameMetadata& game, const SavedGameUpdate& update, const std::vector<uint8_t>& data,
                    std::function<void(SavedGameStatus, const SavedGameMetadata&)> done) override;
  std::vector<uint8_t> BaseData(const SavedGameMetadata& game) override;
  void OnSlotMoved(std::function<void()> resync) override;
  bool CanLink() override { return true; }
  void MakeLinkCode(std::function<void(bool ok, const std::string& code)> done) override;
  void JoinWithCode(const std::string& code, std::function<void(bool ok, bool badCode)> done) override;
  void Poll() override;
  void Flush(double seconds) override;
  // Removes the account from the service, and its credential and queue from the data folder
  // (an account the service no longer knows counts as removed).
  void DeleteAccount(std::function<void(bool ok)> done);

  // The slot's name on the service: the game's one slot.
  static constexpr const char* kSlot = "KadrillBrimvale";

 private:
  using Task = std::function<void()>;
  void Run();
  // Runs `work` on the worker; `then` (with what it found) on the main thread from Poll.
  void Ask(std::function<Task()> work);
  void Queue(Outbox::Entry e, std::function<void(const ServiceAnswer&)> landed);
  bool DrainOne(std::unique_lock<std::mutex>& lock);
  ServiceAnswer Send(const std::string& method, const std::string& path, const std::string& body, bool signedIn);
  void Post(Task t);
  // One try at the first sign-in: an answer settles it; no answer tries again after the back-off.
  Task SignInOnce();
  // A copy of the slot at one revision, as this computer last read or wrote it.
  struct SlotCopy {
    int64_t revision = 0;
    std::vector<uint8_t> data;
  };
  // Called with the lock held: the copy the profile now holds, kept in the data folder so that
  // a restart writes on it and merges against it.
  void KeepBase(SlotCopy copy);

  ServiceGamesOptions options_;
  bool debug_ = false;
  bool savedGames_ = false;
  std::function<void()> resync_;
  // What the last open read, for ReadBinaryData, and the base it was opened on, for BaseData.
  std::vector<uint8_t> openedData_;
  SlotCopy openedBase_;

  std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable idle_;
  std::optional<ServiceCredential> credential_;
  std::deque<std::function<Task()>> asks_;
  Outbox outbox_;
  std::vector<std::pair<uint64_t, std::function<void(const ServiceAnswer&)>>> landed_;
  std::vector<Task> answers_;
  int failures_ = 0;
  bool away_ = false;  // the last exchange got no answer (or a transient one)
  bool busy_ = false;
  bool stop_ = false;
  // Who waits for the first sign-in, and whether its next try is due at retryAt_.
  std::vector<std::function<void(bool)>> signingIn_;
  bool signInDue_ = false;
  std::chrono::steady_clock::time_point retryAt_{};
  SlotCopy base_;
  std::thread worker_;
};

}  // namespace platform::desktop
