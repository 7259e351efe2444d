#pragma once
// The settings popup: the sound and vibration switches, the robots' level, the card deck, the
// language and the game's version.
#include <array>
#include <functional>
#include <map>
#include <vector>
#include <string>

#include "app/popup_panel.hpp"
#include "assets/decks.hpp"
#include "engine/image.hpp"
#include "engine/node.hpp"

class SettingUI : public PopupPanel {
 public:
  static inline SettingUI* Inst = nullptr;

  engine::Ref<engine::Node> soundOnOff;
  engine::Ref<engine::Node> viabrateOnOff;
  std::array<engine::SpritePtr, 2> sounds;  // 0 on, 1 off
  engine::Ref<engine::Node> version;
  // The card deck row: the chosen deck's preview and name, "deckPrev" / "deckNext" step through
  // the decks to choose from.
  engine::Ref<engine::Node> deckPreview;
  engine::Ref<engine::Node> deckName;
  // The language row: the language's name, or the desktop's; "languagePrev" / "languageNext"
  // step through the desktop's and each offered language, which applies at once.
  engine::Ref<engine::Node> languageName;
  // The switches' art (on, off) drawn in the language in force.
  std::function<std::array<engine::SpritePtr, 2>()> switchArt;
  // The robots' level: the caption on its button ("Classic" / "Strong").
  engine::Ref<engine::Node> robotsLevel;

  SettingUI() : PopupPanel(popup::kSettings) {}

  void Awake() override;
  void Start() override;
  void OnDestroy() override;
  void Update() override;
  void OnSettingBtnClick(const std::string& str);
  void CloseScreen() override;

  static std::string VersionLine();

 private:
  void ShowSwitches();
  void ShowDeck();
  void StepDeck(int step);
  void ShowLanguage();
  void StepLanguage(int step);
  std::vector<assets::DeckInfo> decks_;
  size_t deck_ = 0;
  std::map<std::string, engine::SpritePtr> previews_;
  bool awaitingDeck_ = false;
  bool busyShown_ = false;
};
