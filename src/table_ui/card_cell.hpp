#pragma once
// The on-screen view of one card: a card in the user's hand, on the table, or lying as the
// hidden trump. Turns the user's touches into the two moves made with cards.
#include <array>
#include <cstddef>
#include <functional>
#include <string>

#include "engine/audio.hpp"
#include "engine/behaviour.hpp"
#include "engine/input.hpp"
#include "engine/node.hpp"
#include "records/card.hpp"

class CardCell;
class Rotate;

// What a card view asks of the table it lies on: whether the user may touch cards now, and where
// a touched card goes. The table that deals the view fills these in: the rules behind the
// answers are the table's, and the view knows no table but this.
struct CardTable {
  std::function<bool()> userMayTouchCards;    // the user's turn
  std::function<bool()> choosingHiddenTrump;  // a tap lays the card face down instead of raising it
  std::function<void(const CardPtr& card)> cardMove;
  // False, with nothing changed, when the rules refuse the card.
  std::function<bool(CardCell* cell)> throwCard;
  std::function<void(CardCell* cell)> hideCard;
  std::function<const std::string&(const CARD& card, bool playable)> tintOf;
  // A view hears of every card move while it is active.
  std::function<void(CardCell* cell)> join;
  std::function<void(CardCell* cell)> leave;
};

class CardCell : public engine::Behaviour,
                 public engine::IPointerClickHandler,
                 public engine::IBeginDragHandler,
                 public engine::IDragHandler,
                 public engine::IEndDragHandler {
 public:
  // A face-down card's node is called this: a script reading the tree must not learn its face.
  static constexpr const char* kFaceDownName = "HiddenTrump";
  // The hidden trump turns slowly where it rests, 90 degrees a second clockwise.
  static constexpr float kHiddenSpinSpeed = -0.9f;

  engine::AudioSource _sound;
  std::array<engine::AudioClipPtr, 2> _clips;  // deal, play
  engine::Ref<engine::Node> card_img;
  engine::Ref<engine::Node> card_btn;
  engine::SpritePtr close_card;
  engine::Ref<Rotate> _rotate;
  CardPtr _card = NewCard();
  bool isUp = false;
  bool isCardThrown = false;
  double lastTimeClick = 0;
  bool isHideCard = false;
  // The mark on a table card that is taking the trick now, trumps included; apart from the
  // tint, which follows the led suit only. Optional.
  engine::Ref<engine::Node> takingMark;
  // Makes the mark, inactive, under the card's node the first time the card takes a trick:
  // a deal makes 32 views and most never do. Optional.
  std::function<engine::Node*(engine::Node& card)> makeTakingMark;

  // Dozens of views are made and dropped each match: they reuse recycled blocks.
  static void* operator new(std::size_t size);
  static void operator delete(void* p, std::size_t size);

  void OnEnable() override;
  void OnDisable() override;
  // The table this view lies on; it hears of every card move while the view is active.
  void SetTable(const CardTable* table);

  void OnPointerClick(engine::PointerEventData& e) override;
  // A card the user may not touch now (another seat's, one played, the hidden trump) is no stop
  // of the keyboard's focus.
  bool AnswersClick() const override { return Eligible(); }
  void OnBeginDrag(engine::PointerEventData&) override {}
  void OnDrag(engine::PointerEventData&) override {}
  void OnEndDrag(engine::PointerEventData& e) override;

  // The touched card goes up (or down again when it was up), every other card of the hand down.
  void CardMove(const CardPtr& card);
  // Up out of the hand, or back down; nothing moves when it is already there.
  void SetRaised(bool up);
  void OnCardUp();
  void OnCardDown();
  void updateCardPosition(float value);
  void onCompleteCardAnim();
  void closeCard();
  void onFlipClose();
  void OpenCard();
  void onFlip();
  void ThrowCard();
  void SelectHukamCard();

  // Small helpers the match uses on a view.
  void SetTint(const std::string& hex);
  void SetInteractable(bool value);
  bool Interactable() const;
  void SetSpin(bool on);
  void SetTaking(bool on);
  bool Taking() const;
  void PlayClip(int index);  // -1: the view's own (deal) sound

  // The table whose move list holds this view, if any, and where in it: leaving the list is
  // then one step. Only ever the table it last joined; kept by that table.
  const CardTable* moveList = nullptr;
  size_t moveSlot = 0;

 private:
  bool Eligible() const;
  const CardTable* table_ = nullptr;
};
