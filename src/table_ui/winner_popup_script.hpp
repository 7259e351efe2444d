#pragma once
// The result popup of the match screen: the winning partnership, the losing one and the chips
// each side won or lost; it pays a winning user and offers the next match or the lobby.
#include <array>
#include <cstdint>
#include <functional>
#include <future>
#include <string>
#include <vector>

#include "engine/behaviour.hpp"
#include "engine/tween.hpp"
#include "engine/node.hpp"
#include "robots/review.hpp"

// What the result popup explains under its rows: the contract against the points made, and
// what the match did to the user's chips.
struct MatchSummary {
  int bid = 0;
  std::string bidderName;
  int bidderPoints = 0;  // the bidding partnership's points
  int otherPoints = 0;
  int64_t net = 0;       // the user's chips after the settlement less before the boot
  int64_t balance = 0;
  bool practice = false;  // nothing was staked
};
// "Bid 19 by Mei · 12 – 10": the bidders' points first.
std::string ResultLine(const MatchSummary& s);
// "Net +100 · Balance 150,100", amounts in the game's number format.
std::string ChipsLine(const MatchSummary& s);

class WinnerPopupScript : public engine::Behaviour {
 public:
  static inline WinnerPopupScript* Inst = nullptr;
  // The next match at this table, as the match controller starts it; set by the controller.
  std::function<void()> nextMatch;
  // The same cards dealt again to the same seats (the practice table only); set by the controller.
  std::function<void()> sameDealAgain;
  // "Play this deal again", on the popup and on the review: shown at the practice table only.
  std::vector<engine::Ref<engine::Node>> againButtons;

  std::array<engine::Ref<engine::Node>, 4> player_profile;  // nodes that show an image
  std::array<engine::Ref<engine::Node>, 4> player_name;     // nodes that show a text
  std::array<engine::Ref<engine::Node>, 4> chips_text;
  // Celebration of each row: on for the winning partnership, off for the losing one.
  std::array<engine::Ref<engine::Node>, 4> allAnimClip;
  engine::Ref<engine::Node> box;
  engine::Ref<engine::Node> _blurBG;
  engine::Ref<engine::Node> _blurPopup;
  // Each row's shine, stopped on the losing rows.
  std::array<engine::Ref<engine::Node>, 4> shine;
  engine::Ref<engine::Node> heading;  // optional text: "You won!" or "You lost"
  engine::Ref<engine::Node> resultLine;  // optional texts under the rows
  engine::Ref<engine::Node> chipsLine;

  void Awake() override;
  void OnDestroy() override;
  void Update() override;  // Enter takes the next match

  void SetWinner(bool isWinner);
  void ShowSummary(const MatchSummary& summary);
  // 0: the next match at this table; 1: the lobby; 2: the same deal again (practice only).
  void SelectGameOption(int value);
  void ValueUpdateAlpha(float val);
  void ValueUpdatePopupAlpha(float val);
  void LoadDashboard();
  void CloseScreen();

  // True from SetWinner until an option has been taken.
  bool awaitingChoice() const { return awaitingChoice_; }

  // The review of the match just played, worked out on a worker thread from its record so the
  // popup never waits for it; `names` are the four seats' names, the user's first.
  void StartReview(review::MatchRecord record, std::array<std::string, 4> names);
  // "review" opens the review (it fills in as soon as it is worked out); "close" shuts it.
  void OnReviewButton(const std::string& command);
  bool reviewShown() const { return reviewShown_; }
  // The review's lines as shown: the costliest decisions first, then the bidding and each trick.
  std::vector<std::string> ReviewText() const;
  engine::Ref<engine::Node> reviewPanel;
  std::vector<engine::Ref<engine::Node>> reviewLines;

 private:
  void FillReview();
  void JudgeReview();  // starts the worker, once per match
  bool reviewStarted_ = false;
  std::future<std::vector<review::Judged>> judging_;
  std::vector<std::future<std::vector<review::Judged>>> retired_;
  std::vector<review::Judged> judged_;
  review::MatchRecord reviewed_;
  std::array<std::string, 4> names_;
  bool reviewShown_ = false;
  bool reviewReady_ = false;
  bool awaitingChoice_ = false;
  bool dealAgain_ = false;
  std::vector<engine::Tween> closing_;
};
