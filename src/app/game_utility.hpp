#pragma once
// The application controller: lives for the whole run, owns the profile and the shared
// assets, launches matches and offers the small services every screen uses.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/url_opener.hpp"
#include "app/profile.hpp"
#include "engine/audio.hpp"
#include "engine/behaviour.hpp"
#include "engine/image.hpp"
#include "engine/node.hpp"
#include "engine/types.hpp"
#include "engine/random.hpp"
#include "app/card_color.hpp"
#include "app/table_services.hpp"
#include "model/match_events.hpp"
#include "model/model.hpp"

namespace assets {
struct Library;
}

struct MoreGames {
  std::string name;
  std::string url;
  std::string icon;
};

// Hand-offs to screens and services that are built separately; each is optional and the
// controller carries on when one is not installed.
struct GameUtilitySeams {
  std::function<void(engine::Node& parent, const AlertRequest& request)> showAlert;
  std::function<void()> sendPromotionRequest;
  std::function<engine::Node*()> lobbyScreenRoot;
  std::function<engine::Node*()> matchScreenRoot;
  // The toast bridge; without it toasts go straight to the toast service.
  std::function<void(const std::string& text, int duration)> showToast;
};

class GameUtility : public engine::Behaviour, public TableServices {
 public:
  static inline GameUtility* Inst = nullptr;
  static inline GameUtilitySeams seams;

  // Templates of the screens created on demand (filled as those screens are built).
  using Template = std::function<engine::Node*(engine::Node& parent)>;
  Template PlayOnTable, BetSelectionPopup, ProfilePrefeb, SettingPrefeb, RulesPrefeb, HiLoGamePrefeb;
  Template alertPrefeb, moreGameprefeb, ChipsMc;

  std::shared_ptr<const engine::Image> gameIcon, defaultPic;
  std::vector<engine::AudioClipPtr> _Clips;
  engine::AudioSource SFX;
  std::string BaseXmlFile;
  std::string _shareTxt = "Play Tarnwick with me, the partnership card game of bids and hidden trumps! ";
  // The game's page in the desktop's software centre, where it is rated; the game has no web page.
  std::string _androidUrl = platform::kStorePage;
  const std::string& getShareRateUrl() const { return _androidUrl; }
  // Said instead of the more-games list while the promotion feed has brought none.
  static constexpr const char* kNoMoreGames = "There are no other games to show";
  // How long quitting waits for the cloud slot to take the last session.
  static constexpr double kQuitSyncSeconds = 20;

  std::vector<engine::SpritePtr> OneDeckCard;
  std::vector<engine::SpritePtr> AvatrList;
  engine::SpritePtr cardBack, coin;
  engine::AudioClipPtr dealClip, playClip;
  TableInfo _tableInfo;
  std::vector<TablePlayerUIInfo> _playersUIInfo;
  CardColor Card_Color;
  // Everything that follows matches from outside a match screen (logs, the autoplayer, tests)
  // listens here; it outlives the screens that report to it.
  ObserverList matchEvents;
  ProfileData _profileInfo;
  economy::Wallet chips{[this]() -> PlayerDetail& { return *_profileInfo.myInfo; }, [this] { SaveProfile(); }};
  // Filed after each save of the profile that holds its new records (see match_history.hpp).
  match_history::History history;
  std::optional<kept_match::Record> kept;
  engine::SpritePtr profile_pic;
  bool isSound = true;
  bool isVibrate = true;
  int32_t numOfPlayer = 0;
  std::string GameIconPath;
  std::vector<MoreGames> _moreGames;
  bool isFirst = true;
  bool isSplash = true;
  bool isGameLoss = false;
  std::string tempProfilePath;
  int32_t HiLoRewardXChips = 5;
  std::vector<int64_t> betOptions{100, 500, 1000, 2000, 3000, 5000, 10000, 15000, 20000, 25000, 50000, 100000};
  std::string gameName = "tarnwick";
  std::string serviceURL;

  // Set by the start-up template before Awake.
  std::shared_ptr<const assets::Library> library;

  void Awake() override;
  void Start() override;
  // Every frame: answers of outside services (HTTP) reach the game here, on the main thread,
  // and a save that failed is told on screen.
  void Update() override;
  void OnDestroy() override;

  void LoadData();
  void SaveData();
  void AddRobot(ProfileData& profile);

  void SaveProfile() override {
    if (saveOnEveryChange) SaveData();
  }
  // Off only where a run saves on its own clock instead (simulations, benchmarks): thousands of
  // matches a second would otherwise spend their time waiting for the disk.
  bool saveOnEveryChange = true;
  void PlaySFX(int id) override;
  // A short message over every screen for `duration` seconds.
  void ShowToastMsg(const std::string& text, float duration = 2.0f);
  bool internetAvail() const;
  // Whether another application is installed; false, with a log line, when the lookup fails.
  bool isAppInstall(const std::string& packageName);
  static int getSDKInt();
  // A usage event: dropped while the network is unreachable.
  void FabricCustomeEvents(const std::string& ename, const std::map<std::string, std::string>& obj = {});
  void LoadNextScene(const std::string& scene) override;
  // False (with a log line) when the roster can never seat three different robots.
  bool LoadGameWithTableInfo();
  void DisplayOutOfChipsAlert() override;
  // The more-games screen under `parent`, or a toast saying there is none while the list is empty.
  void OpenMoreGames(engine::Node& parent);
  // The rules screen over whatever screen is up: the lobby's popups, or the match's.
  void OpenRules();
  void OnApplicationPause(bool paused);
  void OnApplicationQuit();

  // What a match screen asks of the controller.
  TableInfo& tableInfo() override { return _tableInfo; }
  std::vector<TablePlayerUIInfo>& playersUIInfo() override { return _playersUIInfo; }
  ProfileData& profileInfo() override { return _profileInfo; }
  economy::Wallet& wallet() override { return chips; }
  match_history::History& matchHistory() override { return history; }
  std::optional<kept_match::Record>& keptMatch() override { return kept; }
  bool TakeResume() override { return std::exchange(resumeRequested_, false); }
  void AbandonKeptMatch(const std::string& why) override;
  // Opens the kept match's table, once a run, from the lobby's first arrival; false when there
  // is none to open (or it was opened already).
  bool ResumeKeptMatch();
  // The player left the table through the leave-table alert: the boot is forfeit, and the next
  // start opens no match.
  void ForfeitKeptMatch();
  int32_t playerCount() const override { return numOfPlayer; }
  std::vector<engine::SpritePtr>& deckFaces() override { return OneDeckCard; }
  const CardColor& cardColors() const override { return Card_Color; }
  bool soundOn() const override { return isSound; }
  bool vibrateOn() const override { return isVibrate; }
  void SetSound(bool on) override { isSound = on; }
  void SetVibrate(bool on) override { isVibrate = on; }
  ObserverList& matchListeners() override { return matchEvents; }
  void ShowAlert(engine::Node& parent, const AlertRequest& request) override;
  engine::Node* MakeCoin(engine::Node& parent) override { return ChipsMc ? ChipsMc(parent) : nullptr; }
  void OpenSettings(engine::Node& parent) override {
    if (SettingPrefeb) SettingPrefeb(parent);
  }
  platform::ShareRequest ShareContent() const override;
  std::string RateUrl() const override { return getShareRateUrl(); }
  static std::vector<engine::Vec3> AddCurve(const std::vector<engine::Vec3>& points, int segmentsCount);
  static engine::Vec3 CalculateBezierPoint(float t, engine::Vec3 p0, engine::Vec3 p1, engine::Vec3 p2,
                                           engine::Vec3 p3);

 private:
  void LoadPictures();
  void LoadProfilePicture();
  // The root of the screen shown now, where a dialog of the controller's own goes.
  engine::Node* ScreenRoot() const;
  // Once for each run of failed saves, until one succeeds again: an alert says the progress is
  // not kept. Not in a run that saves on its own clock, which reports a failed save itself.
  void TellUnsavedProgress();
  bool unsavedTold_ = false;
  bool SeatRobots();
  // The kept match as the store held it at start-up: read, or kept aside and its boot given
  // back when it cannot be read.
  void LoadKeptMatch();
  bool resumeRequested_ = false;
  bool resumeTried_ = false;
  std::string resumeNote_;  // said once the screens are up
  static engine::Routine LaunchAfterDelay(GameUtility* self);
  engine::Routine OutOfChipsAlert();
};
