#pragma once
// The profile's History page: the balance over the last matches as a chart, the win rate at
// each table and the contracts made as bidder and set as defender. The layout builds the nodes;
// Show fills them from the history.
#include <cstddef>
#include <string>
#include <vector>

#include "app/match_history.hpp"
#include "engine/behaviour.hpp"
#include "engine/node.hpp"

class HistoryView : public engine::Behaviour {
 public:
  static constexpr size_t kChartMatches = 100;
  static constexpr size_t kTableRows = 6;
  // What the page says with no match recorded.
  static constexpr const char* kEmpty = "No matches played yet";

  // The chart: its picture (drawn at `pixelsPerUnit` pixels a canvas unit), the largest and
  // smallest balance beside it, what its ends stand for, and the empty state over it.
  engine::Ref<engine::Node> Plot, Caption, Max, Min, From, To, Empty, EmptyHint;
  float pixelsPerUnit = 2;
  // A row a stake played: its stake, its rate and its bar (`barWidth` wide at 100 %).
  struct TableRow {
    engine::Ref<engine::Node> row, stake, rate, bar;
  };
  std::vector<TableRow> tables;
  float barWidth = 0;
  engine::Ref<engine::Node> NoTables;
  struct ContractPlate {
    engine::Ref<engine::Node> rate, detail;
  };
  ContractPlate bidder, defender;

  void Show(const std::vector<match_history::Record>& records);

  // The stakes the rows show: every one played while they fit, else the most played, each
  // shown in order of stake.
  static std::vector<match_history::TableRate> ShownTables(const std::vector<match_history::Record>& records,
                                                           size_t rows = kTableRows);
  // "66%", or "–" before the first contract.
  static std::string RateText(int part, int whole);
};
