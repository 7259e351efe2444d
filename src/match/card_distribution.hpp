#pragma once
// The match engine: deck, hands and the table.
#include <vector>

#include "engine/behaviour.hpp"
#include "match/card.hpp"

class CardCell;

class CardDistribution : public engine::Behaviour {
 public:
  static inline CardDistribution* Inst = nullptr;
  void Awake() override { Inst = this; }
  void OnDestroy() override {
    if (Inst == this) Inst = nullptr;
  }

  // Suits in S, F, L, K order, each ascending by value.
  static std::vector<CardPtr>& SortCardList1(std::vector<CardPtr>& list);
  static std::vector<CardCell*>& SortCardList(std::vector<CardCell*>& list);
  static int32_t GetPartnerIndex(int32_t seat);
};
