/*
 * Fills the History page from the recorded matches in a single pass of Show: the chart picture,
 * its caption and labels, the win-rate rows and the two contract plates. The chart and its labels
 * use the same list of balances and the same scale, so they agree. The nodes are built elsewhere,
 * and most are checked before use, so a layout may leave some out. Show can run again on the same
 * nodes, since it sets both the shown and the hidden state.
 */
#include "screens/history_view.hpp"

#include <algorithm>
#include <cmath>
#include <memory>

#include "app/table_services.hpp"
#include "screens/balance_chart.hpp"

namespace {
void SetText(const engine::Ref<engine::Node>& n, const std::string& text) {
  if (n && n->text()) n->text()->text = text;
}
void SetShown(const engine::Ref<engine::Node>& n, bool shown) {
  if (n) n->SetActive(shown);
}
}  // namespace

std::vector<match_history::TableRate> HistoryView::ShownTables(const std::vector<match_history::Record>& records,
                                                               size_t rows) {
  std::vector<match_history::TableRate> rates = match_history::WinRatesByTable(records);
  // Returned as they came, so the order of stakes here rests on WinRatesByTable.
  if (rates.size() <= rows) return rates;
  // The most played first; of two played as often, the higher stake.
  std::stable_sort(rates.begin(), rates.end(), [](const auto& a, const auto& b) {
    return a.played != b.played ? a.played > b.played : a.boot > b.boot;
  });
  rates.resize(rows);
  // Sorted back by stake once the cut is made. With two rows and stakes 10, 50 and 100 played 5, 9
  // and 5 times, 50 and 100 stay, because the tie goes to the higher stake, and they show in that
  // order.
  std::sort(rates.begin(), rates.end(), [](const auto& a, const auto& b) { return a.boot < b.boot; });
  return rates;
}

std::string HistoryView::RateText(int part, int whole) {
  return whole > 0 ? std::to_string(match_history::Percent(part, whole)) + "%" : "\u2013";
}

void HistoryView::Show(const std::vector<match_history::Record>& records) {
  const std::vector<int64_t> balances = match_history::LastBalances(records, kChartMatches);
  const bool none = balances.empty();
  if (Plot && Plot->image()) {
    const int w = static_cast<int>(std::lround(Plot->size.x * pixelsPerUnit));
    const int h = static_cast<int>(std::lround(Plot->size.y * pixelsPerUnit));
    Plot->image()->sprite = engine::Sprite::Create(
        "BalanceChart", std::make_shared<engine::Image>(balance_chart::Draw(balances, w, h, pixelsPerUnit)));
  }
  SetShown(Empty, none);
  SetShown(EmptyHint, none);
  const size_t n = balances.size();
  SetText(Caption, n > 1    ? "Balance over the last " + std::to_string(n) + " matches"
                   : n == 1 ? "Balance after match " + std::to_string(records.back().seq)
                            : "Balance after each match");
  const balance_chart::Scale scale = balance_chart::ScaleOf(balances);
  // Beside the lines of the largest and the smallest balance; one line when they are one.
  const auto place = [&](const engine::Ref<engine::Node>& label, int64_t v, bool shown) {
    SetShown(label, shown);
    if (!label || !shown || !Plot) return;
    SetText(label, TableServices::FormatNumber(v));
    // Measured from the plot's bottom edge, half its height below its position. For a plot 200
    // high at y 0, the largest balance is labelled at -100 + 0.88 * 200 = 76.
    label->localPosition.y = Plot->localPosition.y - Plot->size.y / 2 + scale.At(v) * Plot->size.y;
  };
  place(Max, scale.hi, !none);
  place(Min, scale.lo, !none && scale.lo != scale.hi);
  // The numbers of the matches at the chart's ends; one match alone is named by the caption.
  SetShown(From, n > 1);
  SetShown(To, n > 1);
  if (n > 1) {
    // The first match on the chart, counted back from the newest: with 250 records and 100
    // balances it is the record at index 150.
    SetText(From, "Match " + std::to_string(records[records.size() - n].seq));
    SetText(To, "Match " + std::to_string(records.back().seq));
  }

  const std::vector<match_history::TableRate> shown = ShownTables(records, tables.size());
  for (size_t i = 0; i < tables.size(); ++i) {
    const TableRow& row = tables[i];
    SetShown(row.row, i < shown.size());
    if (i >= shown.size()) continue;
    const match_history::TableRate& t = shown[i];
    SetText(row.stake, TableServices::FormatNumber(t.boot));
    SetText(row.rate, RateText(t.won, t.played) + " of " + std::to_string(t.played));
    // The max keeps a table with no matches from dividing by zero. With a barWidth of 200, three
    // wins in four give 150.
    const float width = barWidth * static_cast<float>(t.won) / static_cast<float>(std::max(t.played, 1));
    SetShown(row.bar, width >= 1);
    if (row.bar) {
      // Grows from the track's left end.
      row.bar->localPosition.x += (width - row.bar->size.x) / 2;
      // Set after the shift above, which needs the old width. Going from 100 to 60 moves the
      // centre 20 to the left, so the left end stays put, also when Show runs again.
      row.bar->size.x = width;
    }
  }
  SetShown(NoTables, shown.empty());

  const match_history::Contracts c = match_history::CountContracts(records);
  // A count of zero shows a dash for the rate, and the detail line says so in words.
  SetText(bidder.rate, RateText(c.made, c.asBidder));
  SetText(bidder.detail, c.asBidder > 0 ? std::to_string(c.made) + " of " + std::to_string(c.asBidder) + " made"
                                        : "None bid yet");
  SetText(defender.rate, RateText(c.defended, c.asDefender));
  SetText(defender.detail, c.asDefender > 0 ? std::to_string(c.defended) + " of " + std::to_string(c.asDefender) + " set"
                                            : "None defended yet");
}
