#pragma once
// The on-screen view of one card: a card in the user's hand, on the table, or lying as the
// hidden trump. Turns the user's touches into the two moves made with cards.
#include <array>
#include <cstddef>

#include "engine/audio.hpp"
#include "engine/behaviour.hpp"
#include "engine/input.hpp"
#include "engine/node.hpp"
#include "match/card.hpp"

class CardDistribution;
class Rotate;

class CardCell : public engine::Behaviour,
                 public engine::IPointerClickHandler,
                 public engine::IBeginDragHandler,
                 public engine::IDragHandler,
                 public engine::IEndDragHandler {
 public:
  // A face-down card's node is called this: a script reading the tree must not learn its face.
  static constexpr const char* kFaceDownName = "HiddenTrump";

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

  // Dozens of views are made and dropped each match: they reuse recycled blocks.
  static void* operator new(std::size_t size);
  static void operator delete(void* p, std::size_t size);

  void OnEnable() override;
  void OnDisable() override;

  void OnPointerClick(engine::PointerEventData& e) override;
  void OnBeginDrag(engine::PointerEventData&) override {}
  void OnDrag(engine::PointerEventData&) override {}
  void OnEndDrag(engine::PointerEventData& e) override;

  void CardMove(const CardPtr& card);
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
  void PlayClip(int index);  // -1: the view's own (deal) sound

 private:
  friend class CardDistribution;
  bool Eligible() const;
  // The match whose move list holds this view, if any, and where in it: leaving the list is
  // then one step. Only ever the match it last joined.
  const CardDistribution* moveSubscription_ = nullptr;
  size_t moveSlot_ = 0;
};
