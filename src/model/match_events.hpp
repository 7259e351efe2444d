#pragma once
// What a match reports as it goes, for logs, replays, the autoplayer and tests. The table and
// the rules-only simulation report the same things in the same order.
#include <algorithm>
#include <cstdint>
#include <vector>

#include "model/model.hpp"

struct MatchObserver {
  virtual ~MatchObserver() = default;
  virtual void OnMatchStart(int64_t /*boot*/, int64_t /*chipsBefore*/, int /*firstTurn*/) {}
  virtual void OnDealt(const model::Match&) {}
  virtual void OnBid(int /*seat*/, int /*bid*/) {}
  virtual void OnHiddenTrump(const model::Match&) {}
  virtual void OnTrickStart(int /*leader*/) {}
  virtual void OnCardPlayed(int /*seat*/, model::Card) {}
  virtual void OnRevealAsked(int /*seat*/, const model::Trick& /*table*/) {}
  virtual void OnTrickCollected(int /*winner*/, int /*points*/) {}
  virtual void OnResult(const model::Match&) {}
  virtual void OnSettled(int64_t /*chipsAfter*/) {}
  // The user is asked to act: a bid, the hidden trump, or a card.
  virtual void OnUserPrompt() {}
  // A move the rules did not allow; nothing changed.
  virtual void OnRefused(int /*seat*/, model::Refusal) {}
};

// Hands every report to each of several observers, in the order they were added.
class ObserverList : public MatchObserver {
 public:
  void Add(MatchObserver* o) {
    if (std::find(list_.begin(), list_.end(), o) == list_.end()) list_.push_back(o);
  }
  void Remove(MatchObserver* o) { std::erase(list_, o); }
  bool Empty() const { return list_.empty(); }
  void OnMatchStart(int64_t b, int64_t c, int f) override { for (auto* o : list_) o->OnMatchStart(b, c, f); }
  void OnDealt(const model::Match& m) override { for (auto* o : list_) o->OnDealt(m); }
  void OnBid(int s, int b) override { for (auto* o : list_) o->OnBid(s, b); }
  void OnHiddenTrump(const model::Match& m) override { for (auto* o : list_) o->OnHiddenTrump(m); }
  void OnTrickStart(int l) override { for (auto* o : list_) o->OnTrickStart(l); }
  void OnCardPlayed(int s, model::Card c) override { for (auto* o : list_) o->OnCardPlayed(s, c); }
  void OnRevealAsked(int s, const model::Trick& t) override { for (auto* o : list_) o->OnRevealAsked(s, t); }
  void OnTrickCollected(int w, int p) override { for (auto* o : list_) o->OnTrickCollected(w, p); }
  void OnResult(const model::Match& m) override { for (auto* o : list_) o->OnResult(m); }
  void OnSettled(int64_t c) override { for (auto* o : list_) o->OnSettled(c); }
  void OnUserPrompt() override { for (auto* o : list_) o->OnUserPrompt(); }
  void OnRefused(int s, model::Refusal r) override { for (auto* o : list_) o->OnRefused(s, r); }

 private:
  std::vector<MatchObserver*> list_;
};
