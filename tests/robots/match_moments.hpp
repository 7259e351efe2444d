#pragma once
// Every moment of a match the Classic robots play from a seeded deal: each bid, the hidden
// trump, each card and call, as the rules see them.
#include <functional>

#include "engine/random.hpp"
#include "model/model.hpp"
#include "robots/robot_move.hpp"

namespace robottest {

inline void ForEachMoment(uint64_t seed, const std::function<void(const model::Match&)>& at) {
  engine::Pcg32 draws(seed, 5);
  auto deck = model::StandardDeck();
  model::Shuffle(deck, draws);
  model::Match m;
  m.Deal(deck, static_cast<int>(seed % 4));
  m.StartBidding();
  while (m.phase() == model::Phase::Bidding) {
    at(m);
    const int s = m.turn();
    m.Bid(s, RobotMove::BidFor(m.hand(s), m.bidRound(), m.highestBid(), m.bidder(), s, draws));
  }
  at(m);
  m.HideTrump(m.bidder(), m.hand(m.bidder())[0]);
  m.StartPlay();
  while (m.phase() == model::Phase::Playing) {
    at(m);
    if (m.trick().full()) {
      m.Collect();
      continue;
    }
    const int s = m.turn();
    if (m.hand(s).empty()) break;
    model::Card c = RobotMove::ChooseFrom(m.hand(s), m.trick(), m.trump(), m.trumpCalled(), s);
    if (c == model::kNoCard) {
      m.Reveal(s);
      at(m);
      m.ShowTrump();
      c = RobotMove::ChooseFrom(m.hand(s), m.trick(), m.trump(), m.trumpCalled(), s);
    }
    m.Play(s, c);
  }
  at(m);
}

}  // namespace robottest
