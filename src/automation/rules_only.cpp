#include "automation/rules_only.hpp"

#include "automation/match_streams.hpp"
#include "model/knowledge.hpp"

namespace automation {

RulesOnlyTable::RulesOnlyTable(uint64_t seed, int64_t boot, int64_t chips, MatchObserver* events)
    : seed_(seed),
      events_(events),
      boot_(boot) {
  wallet_.Restore(chips, economy::ChipReason::StartingChips);
}

void RulesOnlyTable::Call(int seat) {
  match_.Reveal(seat);
  if (events_) events_->OnRevealAsked(seat, match_.trick());
  // Nobody moves while the called card is in the air: it lands before the next play.
  match_.ShowTrump();
}

// Every card here comes from the robots' rules, which choose among the legal plays.
void RulesOnlyTable::PlayCard(int seat, model::Card card) {
  match_.PlayLegal(seat, card);
  if (events_) events_->OnCardPlayed(seat, card);
}

bool RulesOnlyTable::PlayMatch(int64_t number, int firstTurn) {
  const int64_t before = wallet_.balance();
  if (!wallet_.Debit(boot_, economy::ChipReason::Boot)) return false;
  played_ = number;
  firstTurn_ = firstTurn & 3;
  if (events_) events_->OnMatchStart(boot_, before, firstTurn_);
  // Nothing of the matches before reaches this one but who opens it: the deck starts in hand
  // order, as the table's face list is put back in it, and the draws start from the number.
  draws_ = engine::Random::GameStreamFor(StreamKey(seed_, number, Stream::Game));
  deck_ = model::StandardDeck();
  model::Shuffle(deck_, draws_);
  match_.Deal(deck_, firstTurn_);
  if (events_) events_->OnDealt(match_);

  match_.StartBidding();
  while (match_.phase() == model::Phase::Bidding) {
    const int seat = match_.turn();
    const int bid = strong_ && seat != 0 ? strong_->DecideBid(model::Knowledge::Of(match_, seat))
                                         : robots_.DecideBid(seat, draws_);
    match_.Bid(seat, bid);
    if (events_) events_->OnBid(seat, bid);
  }
  const int bidder = match_.bidder();
  match_.HideTrump(bidder, strong_ && bidder != 0 ? strong_->ChooseHidden(model::Knowledge::Of(match_, bidder))
                                                 : match_.hand(bidder)[0]);
  if (events_) events_->OnHiddenTrump(match_);
  match_.StartPlay();

  // The match is over once a trick decides it or takes the user's last card.
  while (match_.phase() == model::Phase::Playing) {
    if (match_.trick().full()) {
      if (!events_) {
        match_.Collect();
        continue;
      }
      model::CollectedTrick collected;
      match_.Collect(&collected);
      events_->OnTrickCollected(collected.winner, collected.points);
      continue;
    }
    const int seat = match_.turn();
    if (events_ && match_.trick().empty()) events_->OnTrickStart(seat);
    if (match_.hand(seat).empty()) break;  // a robot left without a card ends the match
    if (seat == 0) {
      // The user's hand calls for the trump by its own rule; the user's seat is then played
      // by the robots' rules, as the autoplayer does.
      if (match_.UserHandCalls()) Call(0);
      PlayCard(0, robots_.Choose(0));
      if (match_.UserHandCalls()) Call(0);  // its last card gone, the hand calls too
      continue;
    }
    const auto choose = [&] {
      return strong_ ? strong_->ChooseCard(model::Knowledge::Of(match_, seat)) : robots_.RobotChooseCard(seat);
    };
    model::Card choice = choose();
    if (choice == model::kNoCard) {
      Call(seat);
      choice = choose();
    }
    PlayCard(seat, choice);
  }
  if (events_) events_->OnResult(match_);
  wallet_.Credit(model::Settle(boot_, match_.UserTeamWon()).chipsAdded, economy::ChipReason::MatchWin);
  if (events_) events_->OnSettled(wallet_.balance());
  firstTurn_ = match_.firstTurn();
  return true;
}

}  // namespace automation
