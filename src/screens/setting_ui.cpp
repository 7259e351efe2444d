#include "screens/setting_ui.hpp"

#include "app/preloader.hpp"
#include "app/table_services.hpp"
#include "engine/language.hpp"
#include "engine/prefs.hpp"
#include "engine/random.hpp"
#include "platform/ads.hpp"
#include "platform/services.hpp"
#include "robots/robot_level.hpp"

namespace {
// Out of the draws 0..9, these show an interstitial as the popup goes: one time in two.
constexpr int kInterstitialAtMost = 4;

void Show(const engine::Ref<engine::Node>& n, const engine::SpritePtr& sprite) {
  if (n && n->image()) n->image()->sprite = sprite;
}
}  // namespace

std::string SettingUI::VersionLine() { return std::string("Version: ") + TARNWICK_VERSION; }

void SettingUI::Awake() {
  Inst = this;
  commandHandler = [this](const std::string& c) { OnSettingBtnClick(c); };
}

void SettingUI::OnDestroy() {
  if (Inst == this) Inst = nullptr;
}

void SettingUI::Start() {
  ShowSwitches();
  decks_ = assets::ListDecks();
  const std::string wanted = assets::CardDecks::Shared().Wanted();
  for (size_t i = 0; i < decks_.size(); ++i)
    if (decks_[i].folder == wanted) deck_ = i;
  ShowDeck();
  ShowLanguage();
  if (version && version->text()) version->text()->text = VersionLine();
  PopupPanel::Start();
}

void SettingUI::ShowSwitches() {
  const TableServices* s = TableServices::Inst;
  Show(soundOnOff, sounds[s && s->soundOn() ? 0 : 1]);
  Show(viabrateOnOff, sounds[s && s->vibrateOn() ? 0 : 1]);
  if (robotsLevel && robotsLevel->text()) robotsLevel->text()->text = robots::LevelName(robots::StoredLevel());
}

void SettingUI::ShowDeck() {
  if (decks_.empty()) return;
  const assets::DeckInfo& d = decks_[deck_];
  if (deckName && deckName->text()) deckName->text()->text = d.name;
  auto& sprite = previews_[d.folder];
  if (!sprite)
    if (auto img = assets::DeckPreview(d)) sprite = engine::Sprite::Create("Preview_" + d.folder, img);
  Show(deckPreview, sprite);
}

void SettingUI::StepDeck(int step) {
  if (decks_.empty()) return;
  const size_t n = decks_.size();
  deck_ = (deck_ + n + static_cast<size_t>(step + static_cast<int>(n)) % n) % n;
  assets::CardDecks::Shared().Choose(decks_[deck_].folder);
  ShowDeck();
  // Drawn on a worker from the next frame on, while the busy indicator turns.
  awaitingDeck_ = true;
}

// The choices in order: the desktop's language, then each offered one.
namespace {
std::vector<std::string> LanguageChoices() {
  std::vector<std::string> choices{""};
  for (const engine::language::Offer& o : engine::language::Offered()) choices.push_back(o.code);
  return choices;
}

std::string LanguageName(const std::string& code) {
  for (const engine::language::Offer& o : engine::language::Offered())
    if (o.code == code) return o.name;
  return code;
}
}  // namespace

void SettingUI::ShowLanguage() {
  if (!languageName || !languageName->text()) return;
  const std::string stored = engine::PlayerPrefs::GetString(engine::language::kPreference);
  // A language's name is written in that language; the desktop's choice says which it is.
  languageName->text()->text =
      stored.empty() ? engine::language::Format("As the desktop: %s", {LanguageName(engine::language::Current())})
                     : LanguageName(stored);
}

void SettingUI::StepLanguage(int step) {
  const std::vector<std::string> choices = LanguageChoices();
  const std::string stored = engine::PlayerPrefs::GetString(engine::language::kPreference);
  size_t at = 0;
  for (size_t i = 0; i < choices.size(); ++i)
    if (choices[i] == stored) at = i;
  const size_t n = choices.size();
  at = (at + n + static_cast<size_t>(step + static_cast<int>(n)) % n) % n;
  engine::PlayerPrefs::SetString(engine::language::kPreference, choices[at]);
  engine::PlayerPrefs::Save();
  // Every label shows the new language from the next frame; art with words in it is drawn anew.
  engine::language::Use(choices[at]);
  if (switchArt) sounds = switchArt();
  ShowSwitches();
  ShowLanguage();
}

void SettingUI::Update() {
  PopupPanel::Update();  // the back key and the closing
  const assets::CardDecks& decks = assets::CardDecks::Shared();
  // Only a drawing under way shows the indicator: a run that draws no frames draws no deck.
  if (awaitingDeck_ && decks.Busy() && !busyShown_) {
    busyShown_ = true;
    if (Preloader::Inst) Preloader::Inst->PreloaderOnOff(true);
  }
  if (busyShown_ && !decks.Busy()) {
    busyShown_ = false;
    if (Preloader::Inst) Preloader::Inst->PreloaderOnOff(false);
  }
  if (awaitingDeck_ && decks.Settled()) awaitingDeck_ = false;
}

void SettingUI::OnSettingBtnClick(const std::string& str) {
  TableServices* s = TableServices::Inst;
  // Before the flag flips: turning the sound off is still heard.
  if (s) s->PlaySFX(0);
  if (!s) return;
  if (str == "sound") {
    s->SetSound(!s->soundOn());
    ShowSwitches();
  } else if (str == "vibrate") {
    s->SetVibrate(!s->vibrateOn());
    ShowSwitches();
  } else if (str == "robots") {
    // Stored at once; the robots of a match are seated as it starts.
    robots::StoreLevel(robots::Other(robots::StoredLevel()));
    ShowSwitches();
  } else if (str == "deckPrev" || str == "deckNext") {
    StepDeck(str == "deckNext" ? 1 : -1);
  } else if (str == "languagePrev" || str == "languageNext") {
    StepLanguage(str == "languageNext" ? 1 : -1);
  } else if (str == "back") {
    onCloseScreen();
  }
}

void SettingUI::CloseScreen() {
  if (engine::Random::Range(0, 10) <= kInterstitialAtMost) platform::Current().ads->ShowInterstitial();
  PopupPanel::CloseScreen();
}
