#include "table_ui/winner_popup_script.hpp"

#include <chrono>
#include <cstdint>
#include <string>
#include <utility>

#include "app/table_services.hpp"
#include "app/popup_panel.hpp"
#include "app/preloader.hpp"
#include "app/settlement.hpp"
#include "engine/input.hpp"
#include "engine/language.hpp"
#include "engine/random.hpp"
#include "engine/tween.hpp"
#include "platform/ads.hpp"
#include "platform/services.hpp"
#include "robots/robot_level.hpp"
#include "robots/strong_robot.hpp"
#include "table_ui/table_constants.hpp"

using engine::Tween;

namespace {
constexpr int kSeatsWhenWon[4] = {0, 2, 1, 3};
constexpr int kSeatsWhenLost[4] = {1, 3, 0, 2};

void SetText(const engine::Ref<engine::Node>& n, const std::string& s) {
  if (n && n->text()) n->text()->text = s;
}
void SetShown(const engine::Ref<engine::Node>& n, bool on) {
  if (n) n->SetActive(on);
}

// A fade restarts from its stated value: an earlier fade on the same layer would otherwise keep
// writing over it until its own end.
void Fade(const engine::Ref<engine::Node>& layer, float from, float to, float duration, float delay,
          std::function<void(float)> apply) {
  if (!layer) return;
  Tween::Cancel(*layer);
  Tween t = Tween::Value(*layer, from, to, duration);
  if (delay > 0) t.Delay(delay);
  t.Ease(engine::Ease::OutExpo).OnUpdate(std::move(apply));
}
}  // namespace

std::string ResultLine(const MatchSummary& s) {
  return engine::language::Format("Bid %1$s by %2$s \u00b7 %3$s \u2013 %4$s",
                                  {std::to_string(s.bid), s.bidderName, std::to_string(s.bidderPoints),
                                   std::to_string(s.otherPoints)});
}

std::string ChipsLine(const MatchSummary& s) {
  if (s.practice) return table::kPracticeDeal;
  const int64_t size = s.net < 0 ? -s.net : s.net;
  return std::string("Net ") + (s.net < 0 ? "-" : "+") + TableServices::FormatNumber(size) + " \u00b7 Balance " +
         TableServices::FormatNumber(s.balance);
}

void WinnerPopupScript::Update() {
  std::erase_if(retired_, [](std::future<std::vector<review::Judged>>& f) {
    return f.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
  });
  if (judging_.valid() && judging_.wait_for(std::chrono::seconds(0)) == std::future_status::ready) {
    judged_ = judging_.get();
    reviewReady_ = true;
    if (reviewShown_) FillReview();
  }
  if (reviewShown_) {
    if (engine::Input::GetKeyDown(engine::KeyCode::Escape, node())) OnReviewButton("close");
    return;
  }
  // Not when something covers the popup (an advert, a dialog): the key is that one's.
  if (awaitingChoice_ && engine::Input::GetKeyDown(engine::KeyCode::Return, node())) SelectGameOption(0);
}

void WinnerPopupScript::StartReview(review::MatchRecord record, std::array<std::string, 4> names) {
  reviewed_ = std::move(record);
  names_ = std::move(names);
  judged_.clear();
  reviewReady_ = false;
  reviewStarted_ = false;
  // A second after the result shows, when the player is reading it: a table that moves on at
  // once (a simulation's autoplayer, a quick "Next match") spends nothing on a review nobody asks for.
  Invoke("JudgeReview", 1.0f, [this] { JudgeReview(); });
}

void WinnerPopupScript::JudgeReview() {
  CancelInvoke("JudgeReview");
  if (reviewStarted_ || !awaitingChoice_) return;
  reviewStarted_ = true;
  // A review of an earlier result still being worked out finishes on its own: nothing waits.
  if (judging_.valid()) retired_.push_back(std::move(judging_));
  const uint64_t seed = robots::SearchSeed();
  judging_ = std::async(std::launch::async, [record = reviewed_, seed] {
    return review::JudgeAll(record, StrongRobot(seed));
  });
}

void WinnerPopupScript::OnReviewButton(const std::string& command) {
  if (TableServices::Inst) TableServices::Inst->PlaySFX(0);
  reviewShown_ = command == "review";
  if (reviewPanel) reviewPanel->SetActive(reviewShown_);
  if (reviewShown_) {
    JudgeReview();
    FillReview();
  }
}

namespace {
using engine::language::Format;

std::string Cost(const review::Judged& j) { return review::Percent(j.cost()); }
std::string Bid(int32_t bid) { return bid > 0 ? Format("bid %s", {std::to_string(bid)}) : Format("pass", {}); }
std::string Choice(const review::Judged& j, bool engine) {
  const review::Decision& d = j.decision;
  if (d.kind == review::Kind::Bid) return Bid(engine ? j.engineBid : d.bid);
  return review::CardShown(engine ? j.engineCard : d.card);
}
std::string Where(const review::Decision& d) {
  switch (d.kind) {
    case review::Kind::Bid: return Format("Bidding", {});
    case review::Kind::Hidden: return Format("Hidden trump", {});
    default: return Format("Trick %s", {std::to_string(d.trick + 1)});
  }
}
// "you played 9♠, the engine J♠ (−18 %)", or "you played J♠ as the engine would".
std::string Verdict(const review::Judged& j) {
  struct Said {
    const char* same;
    const char* other;
    const char* costly;
  };
  // A pattern each, so each language words the verb as it must.
  static constexpr Said kSaid[] = {
      {"you chose %s as the engine would", "you chose %1$s, the engine %2$s", "you chose %1$s, the engine %2$s (\u2212%3$s)"},
      {"you laid %s as the engine would", "you laid %1$s, the engine %2$s", "you laid %1$s, the engine %2$s (\u2212%3$s)"},
      {"you played %s as the engine would", "you played %1$s, the engine %2$s",
       "you played %1$s, the engine %2$s (\u2212%3$s)"}};
  const Said& said = kSaid[static_cast<size_t>(j.decision.kind)];
  if (j.sameAsEngine()) return Format(said.same, {Choice(j, false)});
  if (j.cost() > 0) return Format(said.costly, {Choice(j, false), Choice(j, true), Cost(j)});
  return Format(said.other, {Choice(j, false), Choice(j, true)});
}
}  // namespace

std::vector<std::string> WinnerPopupScript::ReviewText() const {
  std::vector<std::string> lines;
  if (!reviewReady_) {
    lines.push_back(Format("Working out the review\u2026", {}));
    return lines;
  }
  // The user's seat is named with a word of the game's ("You"); the others with their names.
  auto name = [this](int seat) {
    const std::string& n = names_[static_cast<size_t>(seat & 3)];
    return (seat & 3) == 0 ? engine::language::Shown(n) : n;
  };
  const auto worst = review::Worst(judged_, 3);
  lines.push_back(Format(worst.empty() ? "No decision of yours cost a chance of winning." : "Your costliest decisions:", {}));
  for (size_t i : worst) lines.push_back(Format("  %1$s: %2$s", {Where(judged_[i].decision), Verdict(judged_[i])}));
  std::string bids;
  for (const auto& [seat, bid] : reviewed_.bids)
    bids += (bids.empty() ? "" : ", ") + name(seat) + " " +
            (bid > 0 ? std::to_string(bid) : Format("pass", {}));
  bids = Format("Bidding: %s", {bids});
  for (const review::Judged& j : judged_)
    if (j.decision.kind == review::Kind::Bid && !j.sameAsEngine() && j.cost() > 0) {
      bids = Format("%1$s (you: \u2212%2$s)", {bids, Cost(j)});
      break;
    }
  lines.push_back(bids);
  for (size_t t = 0; t < reviewed_.tricks.size(); ++t) {
    const review::Trick& k = reviewed_.tricks[t];
    std::string cards;
    for (int c = 0; c < k.count; ++c) cards += (c ? " " : "") + review::CardShown(k.cards[static_cast<size_t>(c)].card);
    std::string line = Format("%1$s. %2$s led: %3$s \u00b7 %4$s took %5$s",
                              {std::to_string(t + 1), name(k.leader), cards, name(k.winner), std::to_string(k.points)});
    for (const review::Judged& j : judged_)
      if (j.decision.kind == review::Kind::Card && j.decision.trick == static_cast<int>(t)) {
        const char* judged = j.sameAsEngine() ? "%s \u00b7 \u2713" : j.cost() > 0 ? "%1$s \u00b7 engine %2$s \u2212%3$s" : "%1$s \u00b7 engine %2$s";
        line = Format(judged, {line, Choice(j, true), Cost(j)});
      }
    lines.push_back(line);
  }
  return lines;
}

void WinnerPopupScript::FillReview() {
  const std::vector<std::string> lines = ReviewText();
  for (size_t i = 0; i < reviewLines.size(); ++i)
    if (engine::Node* n = reviewLines[i].get(); n && n->text()) n->text()->text = i < lines.size() ? lines[i] : "";
}

void WinnerPopupScript::ShowSummary(const MatchSummary& summary) {
  SetText(resultLine, ResultLine(summary));
  SetText(chipsLine, ChipsLine(summary));
}

void WinnerPopupScript::Awake() {
  Inst = this;
  node().takesAllInput = true;  // while it shows, the finished table beneath takes no key
  node().SetActive(false);
  ValueUpdatePopupAlpha(0);
}

void WinnerPopupScript::OnDestroy() {
  if (Inst == this) Inst = nullptr;
}

void WinnerPopupScript::ValueUpdateAlpha(float val) {
  if (_blurBG) _blurBG->opacity = val;
}

void WinnerPopupScript::ValueUpdatePopupAlpha(float val) {
  if (_blurPopup) _blurPopup->opacity = val;
}

void WinnerPopupScript::SetWinner(bool isWinner) {
  platform::Current().ads->DestroyBanner();
  platform::Current().ads->ShowInterstitial();
  node().SetActive(true);
  awaitingChoice_ = true;

  // Both fades start now; the layers are at their start values before the first frame draws.
  ValueUpdateAlpha(0);
  ValueUpdatePopupAlpha(0);
  Fade(_blurBG, 0, 1, 2.0f, 0, [this](float v) { ValueUpdateAlpha(v); });
  Fade(_blurPopup, 0, 1, 0.4f, 0, [this](float v) { ValueUpdatePopupAlpha(v); });

  TableServices* g = TableServices::Inst;
  const int64_t boot = g ? g->tableInfo().boot_amount : 0;
  const bool practice = g && g->tableInfo().practice;
  for (auto& b : againButtons) SetShown(b, practice);
  const int* seats = isWinner ? kSeatsWhenWon : kSeatsWhenLost;
  for (size_t row = 0; row < 4; ++row) {
    const bool winningSide = row < 2;
    const size_t seat = static_cast<size_t>(seats[row]);
    if (g && seat < g->playersUIInfo().size()) {
      const TablePlayerUIInfo& p = g->playersUIInfo()[seat];
      SetText(player_name[row], p.info ? p.info->username : std::string());
      if (player_profile[row] && player_profile[row]->image()) player_profile[row]->image()->sprite = p.pp;
    }
    SetShown(allAnimClip[row], winningSide);
    SetShown(shine[row], winningSide);
    SetText(chips_text[row], practice ? std::string() : winningSide ? "+ " + std::to_string(2 * boot) : "- " + std::to_string(boot));
  }
  SetText(heading, isWinner ? "You won!" : "You lost");
  SetText(resultLine, "");
  SetText(chipsLine, "");

  if (g) ApplyMatchSettlement(*g, isWinner);
}

void WinnerPopupScript::SelectGameOption(int value) {
  // One choice per result: a second tap must not start a second match, and the buttons are
  // already under the finger, unseen, while the result is still being declared.
  if (!awaitingChoice_) return;
  CancelInvoke("JudgeReview");
  if (TableServices::Inst) TableServices::Inst->PlaySFX(0);
  platform::Current().ads->DestroyBanner();
  if (value == 1) {
    awaitingChoice_ = false;
    if (Preloader::Inst) Preloader::Inst->PreloaderOnOff(true);
    Invoke("LoadDashboard", engine::Random::Range(0.5f, 0.7f), [this] { LoadDashboard(); });
  } else if (value == 0 || (value == 2 && sameDealAgain && TableServices::Inst && TableServices::Inst->tableInfo().practice)) {
    awaitingChoice_ = false;
    dealAgain_ = value == 2;
    // The popups' own closing, without a close button; an opening fade still running yields.
    if (_blurBG) Tween::Cancel(*_blurBG);
    if (_blurPopup) Tween::Cancel(*_blurPopup);
    closing_ = popup::StartClosingFades(
        *this, [this](float v) { ValueUpdateAlpha(v); }, [this](float v) { ValueUpdatePopupAlpha(v); },
        [this] { CloseScreen(); });
  }
}

void WinnerPopupScript::LoadDashboard() {
  if (TableServices::Inst) TableServices::Inst->LoadNextScene("Dashboard");
}

void WinnerPopupScript::CloseScreen() {
  awaitingChoice_ = false;
  reviewShown_ = false;
  CancelInvoke("JudgeReview");
  if (reviewPanel) reviewPanel->SetActive(false);
  // The backdrop is still fading; going dark ends that fade where it stands.
  if (_blurBG) Tween::Cancel(*_blurBG);
  for (auto& t : closing_) t.Cancel();
  closing_.clear();
  // Either also removes the win's sparkle.
  if (std::exchange(dealAgain_, false)) {
    if (sameDealAgain) sameDealAgain();
  } else if (nextMatch) {
    nextMatch();
  }
  node().SetActive(false);
}
