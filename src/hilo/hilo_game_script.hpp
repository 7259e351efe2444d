#pragma once
// The Hi-Lo screen: the user stakes chips, one card is shown, and for each new card guesses
// whether the shown card is the higher or the lower one. X right guesses in a row pay X times
// the stake; one wrong guess loses it. A popup over the lobby, destroyed when closed.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "app/popup_panel.hpp"
#include "engine/node.hpp"
#include "hilo/hilo_card.hpp"
#include "hilo/hilo_rules.hpp"
#include "records/card.hpp"

class HiLoGameScript : public PopupPanel {
 public:
  static inline HiLoGameScript* Inst = nullptr;

  static constexpr float kFadeTime = 0.5f;  // a new card fades in
  static constexpr float kTurnTime = 0.5f;  // each half of the turn that carries a right card left
  static constexpr float kTurnScale = 1.3f;

  std::vector<engine::Ref<engine::Node>> btnList;  // 0 "high", 1 "low"
  engine::Ref<engine::Node> BetInputText;          // the stake field
  engine::Ref<engine::Node> winXText;
  engine::Ref<engine::Node> BetAmountText;
  engine::Ref<engine::Node> WinAmountText;
  engine::Ref<engine::Node> AvailableCountText;
  engine::Ref<engine::Node> lossText;
  engine::Ref<engine::Node> stockCardRef;  // where each new card shows first (right)
  engine::Ref<engine::Node> westCardRef;   // where the reference card lies (left)
  std::function<HiLoCard*(engine::Node& parent)> CardPrefeb;
  engine::Ref<engine::Node> CardContainer;
  engine::Ref<engine::Node> BetSelection;
  engine::Ref<engine::Node> GameInfoObj;
  engine::Ref<engine::Node> ResetBtn;
  int64_t betAmount = 0;
  int32_t cardCount = 0;
  CARD lastCard;  // value 0 between games
  std::vector<engine::Ref<HiLoCard>> CardList;
  engine::Ref<HiLoCard> CurrentCardCell;
  bool lastCardIsHigh = false;  // true: the reference card is higher than the next one

  // The index of each draw into the deck; the cosmetic stream unless a test scripts it.
  hilo::IndexPick drawIndex;

  HiLoGameScript() : PopupPanel(popup::kHiLo) {}

  void Awake() override;
  void OnDestroy() override;

  void HiLoButtons(const std::string& str);
  void onPlayNow();
  void onHigh();
  void onLow();
  // A card from the whole deck; after the first of a game, never of `card`'s value. A
  // placeholder (value 0) only when the deck cannot give one.
  CARD GetRandomizeCard(bool isFirst, const CARD& card);
  void DisplayCardOnStockHolder(bool isHigh);
  void CardValueUpdateAlpha(float val);
  void CardValueUpdateAlphaForFirstCard(float val);
  void onRotateCompletedAnim(HiLoCard* cell);
  void onCompletedAnim(bool isNext);
  void ButtonInteractable(bool value);
  void resetGame();
  void onCloseScreen() override;

  int32_t Multiplier() const;

 private:
  void Guess(bool isHigh);
  HiLoCard* MakeCardView(const CARD& card, engine::Node* anchor);
  // Pays a won game once, whether its last turn ends or the screen goes first.
  void PayPrize(bool tellTheUser);
  engine::Node* AlertParent() const;
  static void SetText(const engine::Ref<engine::Node>& node, const std::string& value);

  bool guessOpen_ = false;  // the guess buttons take a guess
  bool judged_ = false;     // the newest card has been compared
  int64_t prizeOwed_ = 0;   // a won game's prize not yet paid
};
