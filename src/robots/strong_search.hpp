#pragma once
// The pieces the Strong robot searches with: deals of the unseen cards that fit a seat's view,
// and matches played on to their end by the Classic rules.
#include <array>

#include "model/knowledge.hpp"
#include "model/model.hpp"

namespace engine {
class Pcg32;
}

namespace strong {

// One guess at where the unseen cards lie: `fill[s]` what seat s holds unseen (for the viewing
// seat during the bidding, the half not dealt yet), `hidden` the face-down card when the view
// does not know it.
struct Deal {
  std::array<model::Hand, model::kSeats> fill{};
  model::Card hidden = model::kNoCard;
};

// Deals the unseen cards so that each seat gets as many as it holds, none of a suit it has shown
// it lacks, the viewer's own second half above its first (a sorted hand is dealt lowest first),
// and the face-down card among the four its layer held before the bidding. When the suits
// cannot all be honoured (a view no real match gives) the counts still are.
Deal SampleDeal(const model::Knowledge& view, engine::Pcg32& draws);
// Whether `deal` fits `view` as SampleDeal promises.
bool Fits(const model::Knowledge& view, const Deal& deal);

// The card the searching seat lays as trump in a playout: the lowest card of its longest suit
// among the four it may choose from.
model::Card LikelyHiddenChoice(const model::Hand& hand);
// Plays the match from where it stands to its end: every seat by the Classic rules, except that
// `self` lays its hidden trump by LikelyHiddenChoice. Bids draw from `draws`.
void PlayOut(model::Match& m, engine::Pcg32& draws, int self);
// How a finished match went for `team`: a won match above any points, then the team's points.
int Outcome(const model::Match& m, int team);
// An outcome of at least this is a match the team won.
inline constexpr int kWonOutcome = 1000;

}  // namespace strong
