#include "app/game_utility.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <charconv>
#include <set>
#include <utility>

#include "app/level_manager.hpp"
#include "app/play_on_table_script.hpp"
#include "app/timer_controller.hpp"
#include "app/preloader.hpp"
#include "assets/library.hpp"
#include "engine/engine.hpp"
#include "engine/files.hpp"
#include "engine/input.hpp"
#include "engine/language.hpp"
#include "engine/log.hpp"
#include "engine/prefs.hpp"
#include "engine/random.hpp"
#include "engine/scenes.hpp"
#include "platform/analytics.hpp"
#include "platform/android_bridge.hpp"
#include "platform/device.hpp"
#include "platform/games.hpp"
#include "platform/http.hpp"
#include "platform/toasts.hpp"
#include "platform/url_opener.hpp"
#include "platform/services.hpp"

namespace Log = engine::Log;

namespace {
// Far above any picture the game writes; a picture that large is refused before it is decoded.
constexpr size_t kMaxPictureBytes = size_t{16} << 20;

std::string JsonKind(const std::string& json) {
  if (json.empty()) return "nothing";
  switch (json[0]) {
    case '{': return "a JSON object";
    case '[': return "a JSON array";
    case 't':
    case 'f': return "a JSON boolean";
    case 'n': return "JSON null";
    default: return "a JSON number";
  }
}
// The icon is the same picture at every start, and encoding it with an atomic, synced write
// takes about as long as drawing the first frame: the file is read back and written only when
// it is missing, unreadable or shows anything else.
void KeepIconFile(const std::string& path, const engine::Image& icon) {
  auto existing = engine::Files::Read(path, kMaxPictureBytes);
  if (existing.status == engine::Files::ReadStatus::Ok) {
    auto shown = engine::DecodePNG(existing.bytes);
    if (shown && shown->width == icon.width && shown->height == icon.height && shown->pixels == icon.pixels) return;
  }
  auto png = engine::EncodePNG(icon);
  engine::Files::WriteAtomic(path, std::string(png.begin(), png.end()));
}
}  // namespace


void GameUtility::Awake() {
  Inst = this;
  TableServices::Inst = this;
  engine::DontDestroyOnLoad(&node());
  engine::Input::multiTouchEnabled = false;
  platform::Current().device->SetScreenSleepAllowed(false);
  isSound = engine::PlayerPrefs::GetInt("sound", 1) == 1;
  isVibrate = engine::PlayerPrefs::GetInt("vibrate", 1) == 1;
  LoadPictures();
  const std::string& folder = engine::Application::persistentDataPath();
  GameIconPath = folder + "/icon.png";
  if (gameIcon) KeepIconFile(GameIconPath, *gameIcon);
  tempProfilePath = folder + "/profilepic.png";
  LoadData();
  numOfPlayer = 4;
}

void GameUtility::Start() {
  Card_Color = CardColor{};
  if (!resumeNote_.empty()) ShowToastMsg(std::exchange(resumeNote_, std::string()), 4.0f);
  _moreGames.clear();
  if (seams.sendPromotionRequest) seams.sendPromotionRequest();
}

void GameUtility::Update() {
  platform::Current().http->Poll();
  platform::Current().gamesPlatform->Poll();
  TellUnsavedProgress();
}

void GameUtility::TellUnsavedProgress() {
  if (engine::PlayerPrefs::SaveError().empty()) {
    unsavedTold_ = false;
    return;
  }
  if (unsavedTold_ || !saveOnEveryChange) return;
  unsavedTold_ = true;
  ShowAlert(*ScreenRoot(), AlertRequest{"Not saved",
                                        "Your progress could not be saved: the game's data folder cannot be "
                                        "written. It is tried again at the next change."});
}

void GameUtility::OnDestroy() {
  if (Inst == this) Inst = nullptr;
  if (TableServices::Inst == this) TableServices::Inst = nullptr;
}

void GameUtility::ShowAlert(engine::Node& parent, const AlertRequest& request) {
  if (seams.showAlert) seams.showAlert(parent, request);
}

// The match header and the lobby share the same: the icon written at start-up, the product and
// its version, and the share text followed by the store link. A store page only a software centre
// opens (appstream:) is no link to send anyone: the text goes alone.
platform::ShareRequest GameUtility::ShareContent() const {
  platform::ShareRequest r;
  r.filePath = GameIconPath;
  r.subject = std::string("Tarnwick") + TARNWICK_VERSION;
  if (platform::IsWebAddress(getShareRateUrl())) {
    r.text = _shareTxt + getShareRateUrl();
  } else {
    r.text = _shareTxt;
    while (!r.text.empty() && r.text.back() == ' ') r.text.pop_back();
  }
  return r;
}

void GameUtility::LoadPictures() {
  OneDeckCard.clear();
  AvatrList.clear();
  if (!library) library = assets::Default();
  for (const auto& face : library->cards) {
    // The deck reads suit and value from the face's name; a face whose value cannot be read
    // would deal a card that belongs to no suit order, so it never enters the deck.
    if (ValueOfName(face->name) < 0) {
      Log::Error("card face \"" + face->name + "\" rejected: the characters after the second must be an integer");
      continue;
    }
    OneDeckCard.push_back(face);
  }
  // The deck starts in hand order, whatever order the pictures came in, so a seed shuffles it
  // the same way here as in the rules-only simulation, which starts from that order too.
  std::stable_sort(OneDeckCard.begin(), OneDeckCard.end(), [](const engine::SpritePtr& a, const engine::SpritePtr& b) {
    return model::CardOfName(a->name) < model::CardOfName(b->name);
  });
  AvatrList = library->avatars;
  cardBack = library->cardBack;
  coin = library->coin;
  gameIcon = library->gameIcon;
  defaultPic = library->defaultPic;
  _Clips = library->clips;
  dealClip = library->dealClip;
  playClip = library->playClip;
  BaseXmlFile = library->roster;
}

void GameUtility::LoadData() {
  _profileInfo = ProfileData{};
  _tableInfo = TableInfo{};
  _profileInfo.myInfo->username = "Guest";
  if (engine::PlayerPrefs::HasKey("playerInfo")) {
    isFirst = false;
    // The profile is stored as text; a value of another type is read as no text at all, yet it
    // is what the file held, and what is kept aside.
    const std::string raw = engine::PlayerPrefs::RawJson("playerInfo").value_or("");
    const bool isText = !raw.empty() && raw[0] == '"';
    std::string text = engine::PlayerPrefs::GetString("playerInfo");
    auto result = profile_json::Read(text);
    if (!isText) result.problems = {"stored as " + JsonKind(raw) + " instead of text"};
    if (!result.problems.empty()) {
      // Nothing the player earned may vanish silently: keep the value as it was, and carry on
      // with whatever could be read.
      std::string backup = engine::Files::KeepCopy(engine::Application::persistentDataPath() + "/playerInfo",
                                                   isText ? text : raw, isText ? "bad-fields" : "wrong-type");
      std::string what;
      for (auto& p : result.problems) what += (what.empty() ? "" : ", ") + p;
      Log::Error("stored profile could not be fully read (" + what + "); defaults used for those; " +
                 (backup.empty() ? std::string("the original could not be kept")
                                 : "original kept in " + backup));
    }
    _profileInfo = std::move(result.profile);
  } else {
    _profileInfo.userStatistic = UserStatistics{};
    AddRobot(_profileInfo);
    if (defaultPic) {
      auto png = engine::EncodePNG(*defaultPic);
      engine::Files::Write(tempProfilePath, png);
    }
  }
  LoadProfilePicture();
  const std::string& folder = engine::Application::persistentDataPath();
  if (!folder.empty())
    history.Open(folder + "/" + match_history::kFileName, engine::PlayerPrefs::GetString(match_history::kLedgerKey));
  if (auto stream = kept_match::ParseStream(engine::PlayerPrefs::GetString(kept_match::kStreamKey)))
    engine::Random::GameStream().Restore(*stream);
  LoadKeptMatch();
  if (LevelManager::Inst) LevelManager::Inst->SetLevelData();
}

void GameUtility::LoadProfilePicture() {
  auto writeDefault = [this] {
    if (defaultPic) engine::Files::Write(tempProfilePath, engine::EncodePNG(*defaultPic));
  };
  _profileInfo.myInfo->profileUrl = tempProfilePath;
  std::optional<engine::Image> img;
  auto read = engine::Files::Read(tempProfilePath, kMaxPictureBytes);
  switch (read.status) {
    case engine::Files::ReadStatus::Missing:
      writeDefault();
      break;
    case engine::Files::ReadStatus::Ok:
      img = engine::DecodePNG(read.bytes);
      if (!img) {
        // A damaged picture is kept aside rather than thrown away, and the default stands in.
        engine::Files::MoveAside(tempProfilePath, "not-png", "is not a readable picture");
        writeDefault();
      }
      break;
    case engine::Files::ReadStatus::TooLarge:
      engine::Files::MoveAside(tempProfilePath, "too-large", "is too large for a picture (" + read.why + ")");
      writeDefault();
      break;
    case engine::Files::ReadStatus::NotRegular:
    case engine::Files::ReadStatus::Failed:
      // Not ours to move or replace (a link, a FIFO, a file we may not read): left as it is,
      // and the default stands in for this run.
      Log::Warning("not reading the picture " + tempProfilePath + ": " + read.why +
                   "; the default picture stands in");
      break;
  }
  if (!img && defaultPic) img = *defaultPic;
  if (img)
    profile_pic = engine::Sprite::Create("profilepic", std::make_shared<engine::Image>(std::move(*img)));
}

void GameUtility::SaveData() {
  engine::PlayerPrefs::SetInt("vibrate", isVibrate ? 1 : 0);
  engine::PlayerPrefs::SetInt("sound", isSound ? 1 : 0);
  engine::PlayerPrefs::SetString("playerInfo", profile_json::Write(_profileInfo));
  engine::PlayerPrefs::SetString(match_history::kLedgerKey, history.LedgerText());
  engine::PlayerPrefs::SetString(kept_match::kStreamKey, kept_match::ToJson(engine::Random::GameStream().Saved()));
  if (kept) {
    engine::PlayerPrefs::SetString(kept_match::kKey, kept_match::ToJson(*kept));
    engine::PlayerPrefs::SetString(kept_match::kBootKey, std::to_string(kept->boot));
  } else {
    engine::PlayerPrefs::DeleteKey(kept_match::kKey);
    engine::PlayerPrefs::DeleteKey(kept_match::kBootKey);
  }
  // The history follows the store that settled its matches, never the other way round.
  if (engine::PlayerPrefs::Save())
    history.File();
  else
    Log::Error("the profile could not be saved");
}

void GameUtility::LoadKeptMatch() {
  kept.reset();
  if (!engine::PlayerPrefs::HasKey(kept_match::kKey)) return;
  const std::string raw = engine::PlayerPrefs::RawJson(kept_match::kKey).value_or("");
  std::string problem = "stored as " + JsonKind(raw) + " instead of text";
  if (!raw.empty() && raw[0] == '"') {
    kept = kept_match::Parse(engine::PlayerPrefs::GetString(kept_match::kKey), &problem);
    if (kept) return;
  }
  engine::Files::KeepCopy(engine::Application::persistentDataPath() + "/" + kept_match::kKey, raw, "unreadable");
  AbandonKeptMatch("the match in progress could not be read (" + problem + ")");
}

void GameUtility::AbandonKeptMatch(const std::string& why) {
  int64_t boot = kept ? kept->boot : 0;
  if (!kept) {
    const std::string text = engine::PlayerPrefs::GetString(kept_match::kBootKey);
    int64_t v = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (ec == std::errc() && end == text.data() + text.size() && v > 0 && v <= profile_limits::kMaxChips) boot = v;
  }
  Log::Error(why + "; its boot of " + std::to_string(boot) + " is given back");
  kept.reset();
  resumeRequested_ = false;
  resumeNote_ = "The match in progress could not be taken up again: your boot of " + FormatNumber(boot) +
                " chips is given back";
  // The credit's save drops the record with it; with nothing to give back the save still must.
  if (boot <= 0 || chips.Credit(boot, economy::ChipReason::BootRefund) == 0) SaveProfile();
  if (engine::Scenes::activeScene() != "Start" && !engine::Scenes::activeScene().empty())
    ShowToastMsg(std::exchange(resumeNote_, std::string()), 4.0f);
}

bool GameUtility::ResumeKeptMatch() {
  // Only the match the last run left: one this run started is the table's own.
  if (std::exchange(resumeTried_, true) || !kept) return false;
  _tableInfo = TableInfo{kept->boot, false};
  _playersUIInfo.clear();
  TablePlayerUIInfo me;
  me.info = _profileInfo.myInfo;
  me.pp = _profileInfo.myInfo->getUserProfilePicture();
  _playersUIInfo.push_back(me);
  for (int32_t id : kept->robots) {
    auto it = std::find_if(_profileInfo.RoboPlayerDetails.rbegin(), _profileInfo.RoboPlayerDetails.rend(),
                           [id](const PlayerDetailPtr& r) { return r && r->id == id; });
    if (it == _profileInfo.RoboPlayerDetails.rend()) {
      AbandonKeptMatch("a robot of the match in progress is not in the roster");
      return false;
    }
    TablePlayerUIInfo s;
    s.info = *it;
    const std::string avatar = "U_" + std::to_string(id);
    for (auto& a : AvatrList)
      if (a->name == avatar) s.pp = a;
    _playersUIInfo.push_back(s);
  }
  numOfPlayer = 4;
  resumeRequested_ = true;
  if (Preloader::Inst) Preloader::Inst->PreloaderOnOff(true);
  StartCoroutine(LaunchAfterDelay(this));
  return true;
}

void GameUtility::ForfeitKeptMatch() {
  if (!kept) return;
  kept.reset();
  SaveProfile();
}

void GameUtility::AddRobot(ProfileData& profile) { profile_json::AppendRoster(BaseXmlFile, profile.RoboPlayerDetails); }

void GameUtility::OnApplicationPause(bool paused) {
  if (paused) SaveData();
  if (TimerController::Inst) TimerController::Inst->OnApplicationPause(paused);
}

void GameUtility::OnApplicationQuit() {
  SaveData();
  // The last session reaches the cloud slot before the game goes, as far as the service
  // answers in time; what is left waits in the data folder for the next start.
  auto& services = platform::Current();
  if (_profileInfo.myInfo) services.games->AuthenticateANDReport(_profileInfo.myInfo->chip);
  services.games->SyncCloud();
  services.gamesPlatform->Flush(kQuitSyncSeconds);
}

void GameUtility::PlaySFX(int id) {
  if (!isSound) return;
  if (id < 0 || id >= static_cast<int>(_Clips.size())) {
    Log::Error("no sound clip " + std::to_string(id));
    return;
  }
  SFX.clip = _Clips[id];
  SFX.Play();
}

void GameUtility::ShowToastMsg(const std::string& text, float duration) {
  if (seams.showToast)
    seams.showToast(text, static_cast<int>(duration));
  else
    platform::Current().toasts->ShowToast(text, duration);
}

bool GameUtility::isAppInstall(const std::string& packageName) {
  try {
    return platform::Current().android->IsAppInstalled(packageName);
  } catch (const std::exception& e) {
    Log::Error(std::string("exception") + e.what());
    return false;
  }
}

int GameUtility::getSDKInt() { return platform::Current().android->SdkInt(); }

void GameUtility::FabricCustomeEvents(const std::string& ename, const std::map<std::string, std::string>& obj) {
  if (internetAvail()) platform::Current().analytics->LogEvent(ename, obj);
}

bool GameUtility::internetAvail() const {
  return engine::Application::internetReachability() != engine::NetworkReachability::NotReachable;
}

void GameUtility::LoadNextScene(const std::string& scene) { engine::Scenes::Load(scene); }

bool GameUtility::SeatRobots() {
  const int64_t boot = _tableInfo.boot_amount;
  auto qualifies = [boot](const PlayerDetail& r, const std::set<int32_t>& seated) {
    return r.chip > 5 * boot && !seated.count(r.id);
  };
  bool appended = false;
  for (;;) {
    _playersUIInfo.clear();
    TablePlayerUIInfo me;
    me.info = _profileInfo.myInfo;
    me.pp = _profileInfo.myInfo->getUserProfilePicture();
    _playersUIInfo.push_back(me);
    Shuffle(_profileInfo.RoboPlayerDetails);
    std::set<int32_t> seated{_profileInfo.myInfo->id};
    // Distinct ids: after the roster has been appended twice, two records of one robot can
    // both qualify, yet only one of them can take a seat.
    std::set<int32_t> distinct;
    for (auto& r : _profileInfo.RoboPlayerDetails)
      if (qualifies(*r, seated)) distinct.insert(r->id);
    if (distinct.size() >= 3) break;
    if (appended) {
      Log::Error("cannot seat three robots at a table of " + std::to_string(boot) +
                 ": the roster has fewer than three robots with more than five boots");
      _playersUIInfo.resize(1);
      return false;
    }
    AddRobot(_profileInfo);
    appended = true;  // the roster's own balances are the most a further append can bring
  }
  std::set<int32_t> seated{_profileInfo.myInfo->id};
  for (int seat = 1; seat < numOfPlayer; ++seat) {
    for (auto& r : _profileInfo.RoboPlayerDetails) {
      if (!qualifies(*r, seated)) continue;
      TablePlayerUIInfo s;
      s.info = r;
      std::string avatar = "U_" + std::to_string(r->id);
      for (auto& a : AvatrList)
        if (a->name == avatar) s.pp = a;
      seated.insert(r->id);
      _playersUIInfo.push_back(s);
      break;
    }
  }
  return true;
}

bool GameUtility::LoadGameWithTableInfo() {
  platform::Current().analytics->LogEvent("PlayGame");
  if (!SeatRobots()) {
    if (Preloader::Inst) Preloader::Inst->PreloaderOnOff(false);
    return false;
  }
  StartCoroutine(LaunchAfterDelay(this));
  return true;
}

engine::Routine GameUtility::LaunchAfterDelay(GameUtility* self) {
  co_await engine::WaitForSecondsRealtime(engine::Random::Range(0.5f, 0.7f));
  self->LoadNextScene("Playing");
}

void GameUtility::DisplayOutOfChipsAlert() { StartCoroutine(OutOfChipsAlert()); }

void GameUtility::OpenMoreGames(engine::Node& parent) {
  if (_moreGames.empty())
    ShowToastMsg(kNoMoreGames);
  else if (moreGameprefeb)
    moreGameprefeb(parent);
}

void GameUtility::OpenRules() {
  if (RulesPrefeb) RulesPrefeb(*stake_choice::AlertParent(*ScreenRoot()));
}

engine::Node* GameUtility::ScreenRoot() const {
  engine::Node* root = seams.lobbyScreenRoot ? seams.lobbyScreenRoot() : engine::Engine::Find("Dashboard");
  if (!root) root = seams.matchScreenRoot ? seams.matchScreenRoot() : engine::Engine::Find("Playing");
  return root ? root : &engine::Engine::SceneRoot();
}

engine::Routine GameUtility::OutOfChipsAlert() {
  co_await engine::WaitForSeconds(4.0);
  if (seams.showAlert)
    seams.showAlert(*ScreenRoot(), AlertRequest{"Alert", "You don't have enough chips"});
  else
    Log::Info("alert: Alert / You don't have enough chips");
}

// In the player's language's form (150,000; 150.000 in German): every caller draws it.
std::string TableServices::FormatNumber(int64_t num) {
  if (num < 1000000) return engine::language::Grouped(num);
  // Rounded in integers: num / unit to `decimals` places, the last one nearest, ties away
  // from zero, exactly (a double can put a tie a hair to either side).
  struct Unit {
    int64_t at;
    int decimals;
    const char* suffix;
  };
  static constexpr Unit units[] = {{1000000000000LL, 2, "T"}, {1000000000LL, 3, "B"}, {1000000LL, 3, "M"}};
  for (const Unit& u : units) {
    if (num < u.at) continue;
    int64_t step = u.at;
    for (int i = 0; i < u.decimals; ++i) step /= 10;
    uint64_t q = (static_cast<uint64_t>(num) + static_cast<uint64_t>(step / 2)) / static_cast<uint64_t>(step);
    uint64_t pow10 = 1;
    for (int i = 0; i < u.decimals; ++i) pow10 *= 10;
    uint64_t whole = static_cast<uint64_t>(q / pow10);
    uint64_t frac = static_cast<uint64_t>(q % pow10);
    std::string f = std::to_string(frac);
    f.insert(0, static_cast<size_t>(u.decimals) - f.size(), '0');
    while (!f.empty() && f.back() == '0') f.pop_back();
    return std::to_string(whole) + (f.empty() ? "" : std::string(engine::language::DecimalPoint()) + f) + u.suffix;
  }
  return engine::language::Grouped(num);
}

namespace {
constexpr std::array<int8_t, 256> kNibble = [] {
  std::array<int8_t, 256> t{};
  for (auto& v : t) v = -1;
  for (int c = '0'; c <= '9'; ++c) t[static_cast<size_t>(c)] = static_cast<int8_t>(c - '0');
  for (int c = 'a'; c <= 'f'; ++c) t[static_cast<size_t>(c)] = static_cast<int8_t>(c - 'a' + 10);
  for (int c = 'A'; c <= 'F'; ++c) t[static_cast<size_t>(c)] = static_cast<int8_t>(c - 'A' + 10);
  return t;
}();

// Card tints are set several times a trick from a handful of strings: the last colours read
// are kept by their eight digits. No valid key is zero (a digit is never a NUL byte), so a
// zero key marks an empty slot.
struct HexMemo {
  uint64_t key = 0;
  engine::Color color;
};
thread_local std::array<HexMemo, 32> hexMemo;  // the six card tints fall in six slots
}  // namespace

engine::Color TableServices::HexToColor(const std::string& hex) {
  if (hex.size() >= 8) {
    uint64_t key;
    std::memcpy(&key, hex.data(), sizeof key);
    HexMemo& memo = hexMemo[(key * 0x9E3779B97F4A7C15ull) >> 59];
    if (memo.key == key) return memo.color;
    int n[8];
    int bad = 0;
    for (int i = 0; i < 8; ++i) {
      n[i] = kNibble[static_cast<unsigned char>(hex[static_cast<size_t>(i)])];
      bad |= n[i];
    }
    if (bad >= 0) {
      float v[4];
      for (int i = 0; i < 4; ++i) v[i] = static_cast<float>(n[2 * i] * 16 + n[2 * i + 1]) / 255.0f;
      memo = {key, engine::Color{v[0], v[1], v[2], v[3]}};
      return memo.color;
    }
  }
  Log::Warning("Something Wrong with parse string to Hex !!");
  return engine::Color::White();
}

std::vector<engine::Vec3> GameUtility::AddCurve(const std::vector<engine::Vec3>& points, int segmentsCount) {
  std::vector<engine::Vec3> out;
  if (segmentsCount <= 0 || points.size() < 4) return out;
  for (int i = 0; i < segmentsCount; ++i) {
    // One segment would divide by zero; it yields the start point.
    float t = segmentsCount > 1 ? static_cast<float>(i) / static_cast<float>(segmentsCount - 1) : 0.0f;
    out.push_back(CalculateBezierPoint(t, points[0], points[1], points[2], points[3]));
  }
  return out;
}

engine::Vec3 GameUtility::CalculateBezierPoint(float t, engine::Vec3 p0, engine::Vec3 p1, engine::Vec3 p2,
                                               engine::Vec3 p3) {
  float u = 1 - t;
  return p0 * (u * u * u) + p1 * (3 * u * u * t) + p2 * (3 * u * t * t) + p3 * (t * t * t);
}
