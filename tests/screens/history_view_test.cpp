// The profile's History page in the running game: opened and left by its buttons, empty before
// the first match, and filled from the history (the chart of the last hundred balances and its
// labels, the win rate at each table, the contracts); and the chart's picture itself.
#include "screens/history_view.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "app/table_services.hpp"
#include "screens/balance_chart.hpp"
#include "screens/profile_script.hpp"
#include "screens_fixture.hpp"

namespace {

using match_history::Record;

// The popup is named here down to the node that holds both the profile's own figures and the
// history page, so P reaches the parts that are swapped out and Page, built on P, those swapped
// in.
constexpr const char* kPopup = "Dashboard/ScreenRoot/Profile/Popup";
std::string P(const std::string& rest) { return std::string(kPopup) + "/" + rest; }
std::string Page(const std::string& rest) { return P("HistoryPage/" + rest); }

// A path that finds no node counts as not shown, just like a node that is switched off itself or
// sits under a switched-off parent. A false result alone therefore doesn't prove that the node
// exists.
bool Shown(const std::string& path) {
  engine::Node* n = engine::Engine::Find(path);
  return n && n->activeInHierarchy();
}

// In rising order, which the test of the table rows relies on. The fixture indexes it with the
// match number modulo 8, so match 1 is played for 500 and match 8 for 100.
const int64_t kStakes[] = {100, 500, 1000, 2000, 5000, 10000, 50000, 100000};

// 150 matches: stakes in turn, a win every third, each seat bidding in turn; the balance steps
// between 150,000 and 159,000, but for a peak of 400,000 at match 120 and a low of 10 at match
// 30, which is older than the chart's hundred.
std::vector<Record> Fixture() {
  std::vector<Record> out;
  // Numbers start at 1, so the last hundred of 150 are matches 51 to 150, the two numbers expected
  // under the chart.
  for (uint64_t s = 1; s <= 150; ++s) {
    Record r;
    r.seq = s;
    r.date = "2030-01-01 10:00:00";
    // 150 is 18 full rounds of eight and six over. The remainders 1 to 6 come up 19 times, and 0
    // and 7, the stakes 100 and 100,000, come up 18 times.
    r.boot = kStakes[s % 8];
    r.bid = 18;
    // Seats 0 to 3. The contract counts below take an even seat as a bid by the player's side and
    // an odd one as a contract defended.
    r.bidder = static_cast<int>(s % 4);
    r.bidderName = "Seat";
    r.won = s % 3 == 0;
    r.net = r.won ? r.boot : -r.boot;
    // Match 120 would otherwise stand at 150,000, and so would match 30. Every tenth match from 60
    // on still does, which makes 150,000 the smallest balance among the last hundred.
    r.balance = s == 120 ? 400000 : s == 30 ? 10 : 150000 + static_cast<int64_t>(s % 10) * 1000;
    out.push_back(r);
  }
  return out;
}

class HistoryPageTest : public testsupport::ScreensTest {
 protected:
  // Replaces the running game's history through a real file, so loading it is exercised too. The
  // tests call it before they open the page.
  void UseHistory(const std::vector<Record>& records) {
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // Open reads the same file on the next one.
    std::ofstream(Path(match_history::kFileName)) << match_history::ToLines(records);
    G().history.Open(Path(match_history::kFileName), "");
  }
  void OpenHistory() {
    OpenFromLobby("profile");
    auto r = Run("tap " + P("history"));
    // The tap reports which node it landed on, so a button covered by something else fails here. A
    // failed ASSERT only leaves this helper; the calling test goes on.
    ASSERT_EQ(r.value("hit", ""), P("history")) << r.dump();
  }
};

TEST_F(HistoryPageTest, OpensInPlaceOfTheProfileAndComesBack) {
  OpenFromLobby("profile");
  EXPECT_TRUE(Shown(P("Stats")));
  EXPECT_FALSE(Shown(P("HistoryPage")));
  Run("tap " + P("history"));
  EXPECT_TRUE(Shown(P("HistoryPage")));
  // The title is not in this list because both views share it: its node stays and only its text
  // changes.
  for (const char* overview : {"Picture", "NameRow", "Chips", "ChipsCaption", "Level", "Stats", "history"})
    EXPECT_FALSE(Shown(P(overview))) << overview;
  EXPECT_EQ(TextAt(P("Title")), "History");
  EXPECT_TRUE(Shown(P("CloseAnchor/close"))) << "the page closes as the profile does";
  auto back = Run("tap " + Page("profile"));
  EXPECT_EQ(back.value("hit", ""), Page("profile"));
  EXPECT_FALSE(Shown(P("HistoryPage")));
  EXPECT_TRUE(Shown(P("Stats")));
  EXPECT_TRUE(Shown(P("history")));
  EXPECT_EQ(TextAt(P("Title")), "Profile");
  // The shadow is a text of its own, so it has to be set along with the title or the old word
  // would show behind the new one.
  EXPECT_EQ(TextAt(P("TitleShadow")), "Profile");
}

TEST_F(HistoryPageTest, BeforeTheFirstMatchItSaysSo) {
  OpenHistory();
  EXPECT_TRUE(Shown(Page("Chart/Empty")));
  EXPECT_EQ(TextAt(Page("Chart/Empty")), "No matches played yet");
  EXPECT_TRUE(Shown(Page("Chart/EmptyHint")));
  for (const char* label : {"Max", "Min", "From", "To"}) EXPECT_FALSE(Shown(Page(std::string("Chart/") + label)));
  EXPECT_TRUE(Shown(Page("Chart/Plot"))) << "the empty frame still shows";
  for (size_t i = 0; i < HistoryView::kTableRows; ++i) EXPECT_FALSE(Shown(Page("Tables/Row" + std::to_string(i))));
  EXPECT_TRUE(Shown(Page("Tables/NoTables")));
  // With nothing bid the rate would be a division by zero; a dash stands in its place instead of
  // 0%, which would read as every contract lost.
  EXPECT_EQ(TextAt(Page("Bidder/Rate")), "\u2013");
  EXPECT_EQ(TextAt(Page("Bidder/Detail")), "None bid yet");
  EXPECT_EQ(TextAt(Page("Defender/Detail")), "None defended yet");
}

TEST_F(HistoryPageTest, ShowsTheLastHundredBalancesTheTablesAndTheContracts) {
  const std::vector<Record> records = Fixture();
  UseHistory(records);
  OpenHistory();
  EXPECT_FALSE(Shown(Page("Chart/Empty")));
  EXPECT_EQ(TextAt(Page("Chart/Caption")), "Balance over the last 100 matches");
  EXPECT_EQ(TextAt(Page("Chart/Max")), "400,000");
  EXPECT_EQ(TextAt(Page("Chart/Min")), "150,000") << "match 30's low is older than the chart";
  EXPECT_EQ(TextAt(Page("Chart/From")), "Match 51");
  EXPECT_EQ(TextAt(Page("Chart/To")), "Match 150");
  engine::Node* plot = engine::Engine::Find(Page("Chart/Plot"));
  const float maxY = engine::Engine::Find(Page("Chart/Max"))->localPosition.y;
  const float minY = engine::Engine::Find(Page("Chart/Min"))->localPosition.y;
  // A node's position is its centre and y grows upwards, so half the height is taken off to reach
  // the bottom edge. The labels and the plot are children of the same Chart node, which is why
  // their local positions can be compared directly.
  const float bottom = plot->localPosition.y - plot->size.y / 2;
  EXPECT_NEAR(maxY, bottom + (1 - balance_chart::kMargin) * plot->size.y, 0.01) << "beside the top line";
  // kMargin is a share of the height, counted from the bottom here and from the top for the
  // largest balance. The picture uses the same constant, so label and line stay level only while
  // both take it from there.
  EXPECT_NEAR(minY, bottom + balance_chart::kMargin * plot->size.y, 0.01) << "beside the bottom line";
  ASSERT_TRUE(plot->image()->sprite);
  // The picture is drawn two pixels wide for each unit of the plot's width.
  EXPECT_EQ(plot->image()->sprite->texture->width, static_cast<int>(plot->size.x * 2));

  // Six rows for eight stakes: the two played least (100 and 100,000, 18 times each, the rest
  // 19) are left out; the others in order of stake.
  std::map<int64_t, std::pair<int, int>> byStake;  // won, played
  for (const Record& r : records) {
    // The expected figures are counted afresh from the records rather than taken from the view, so
    // a mistake in the view's own counting can't hide.
    byStake[r.boot].second += 1;
    byStake[r.boot].first += r.won;
  }
  const int64_t shown[] = {500, 1000, 2000, 5000, 10000, 50000};
  for (size_t i = 0; i < HistoryView::kTableRows; ++i) {
    SCOPED_TRACE(shown[i]);
    const std::string row = Page("Tables/Row" + std::to_string(i));
    ASSERT_TRUE(Shown(row));
    const auto [won, played] = byStake[shown[i]];
    EXPECT_EQ(played, 19);
    EXPECT_EQ(TextAt(row + "/Stake"), TableServices::FormatNumber(shown[i]));
    // Whole-number division drops the fraction. The stake of 500 is won in matches 9, 33, 57, 81,
    // 105 and 129, so 6 of 19 gives 600 / 19 = 31 and the text "31% of 19".
    EXPECT_EQ(TextAt(row + "/Rate"), std::to_string(won * 100 / played) + "% of 19");
    engine::Node* bar = engine::Engine::Find(row + "/Bar");
    engine::Node* track = engine::Engine::Find(row + "/Track");
    // The bar's width follows the exact share, not the rounded-down percentage: 6 of 19 fills
    // 0.3158 of the track, not 0.31.
    EXPECT_NEAR(bar->size.x, track->size.x * static_cast<float>(won) / static_cast<float>(played), 0.01);
    EXPECT_NEAR(bar->localPosition.x - bar->size.x / 2, track->localPosition.x - track->size.x / 2, 0.01)
        << "the bar grows from the track's left end";
  }
  EXPECT_FALSE(Shown(Page("Tables/NoTables")));

  int bid = 0, made = 0, defended = 0, setAgainst = 0;
  for (const Record& r : records) {
    // Match s has bidder s % 4, so even matches are bid by seats 0 and 2: 75 of them, and 25 of
    // those are multiples of 3 and won. The odd matches also give 25 won of 75, so both sides show
    // 33%.
    if (r.bidder % 2 == 0) {
      ++bid;
      made += r.won;
    } else {
      ++defended;
      // A win in a match the other side bid means that its contract was set.
      setAgainst += r.won;
    }
  }
  EXPECT_EQ(TextAt(Page("Bidder/Detail")), std::to_string(made) + " of " + std::to_string(bid) + " made");
  EXPECT_EQ(TextAt(Page("Bidder/Rate")), std::to_string(made * 100 / bid) + "%");
  EXPECT_EQ(TextAt(Page("Defender/Detail")), std::to_string(setAgainst) + " of " + std::to_string(defended) + " set");
  EXPECT_EQ(TextAt(Page("Defender/Rate")), std::to_string(setAgainst * 100 / defended) + "%");

  // Shown again, the bars keep their left ends.
  Run("tap " + Page("profile"));
  // A second showing lays the bars out again. A position worked out from where the bar was left,
  // rather than from the track, would drift here though it looked right the first time.
  Run("tap " + P("history"));
  engine::Node* bar = engine::Engine::Find(Page("Tables/Row0/Bar"));
  engine::Node* track = engine::Engine::Find(Page("Tables/Row0/Track"));
  EXPECT_NEAR(bar->localPosition.x - bar->size.x / 2, track->localPosition.x - track->size.x / 2, 0.01);
}

TEST_F(HistoryPageTest, OneMatchIsOneMarkAndOneLabel) {
  // Index 4 is match 5, with a balance of 155,000. The caption has to say 5, so it must come from
  // the record's own number and not from its place in a list of one.
  std::vector<Record> one = {Fixture()[4]};
  UseHistory(one);
  OpenHistory();
  EXPECT_EQ(TextAt(Page("Chart/Caption")), "Balance after match 5");
  // First and last match are the same one here, so a label at each end would name it twice.
  EXPECT_FALSE(Shown(Page("Chart/From")));
  EXPECT_FALSE(Shown(Page("Chart/To")));
  EXPECT_TRUE(Shown(Page("Chart/Max")));
  EXPECT_EQ(TextAt(Page("Chart/Max")), TableServices::FormatNumber(one[0].balance));
  EXPECT_FALSE(Shown(Page("Chart/Min"))) << "the smallest balance is the largest";
  EXPECT_TRUE(Shown(Page("Tables/Row0")));
  EXPECT_FALSE(Shown(Page("Tables/Row1")));
}

TEST(HistoryTables, TheMostPlayedStakesInOrderOfStake) {
  std::vector<Record> records;
  // For three rows, 500 with nine plays and 100 with five are in. 300 and 400 tie at three plays
  // for the last place, and 400 takes it. The rows are then put back in order of stake, so
  // choosing and ordering are separate steps.
  const std::pair<int64_t, int> plays[] = {{100, 5}, {200, 1}, {300, 3}, {400, 3}, {500, 9}};
  for (const auto& [boot, n] : plays)
    for (int i = 0; i < n; ++i) {
      Record r;
      // The size is read before the record is added, so numbers run from 1 without a gap.
      r.seq = records.size() + 1;
      r.boot = boot;
      records.push_back(r);
    }
  std::vector<int64_t> boots;
  for (const auto& t : HistoryView::ShownTables(records, 3)) boots.push_back(t.boot);
  EXPECT_EQ(boots, (std::vector<int64_t>{100, 400, 500})) << "of two played as often, the higher stake";
  // With as many rows as stakes nothing is left out, not even 200 with its single play.
  EXPECT_EQ(HistoryView::ShownTables(records, 5).size(), 5u);
  EXPECT_EQ(HistoryView::RateText(1, 3), "33%");
  EXPECT_EQ(HistoryView::RateText(0, 0), "\u2013");
}

// The alpha of a pixel of the chart, 0 to 255.
int Alpha(const engine::Image& img, float x, float y) {
  // Rounds to the nearest pixel, halves away from zero, so 0.5 reads column 1. There is no bounds
  // check here: callers keep the point inside the picture.
  return img.At(static_cast<int>(std::lround(x)), static_cast<int>(std::lround(y)))[3];
}

TEST(BalanceChart, TheLineRunsThroughEachBalanceBetweenTheLinesOfTheLargestAndSmallest) {
  const int w = 400, h = 200;
  const std::vector<int64_t> values = {1000, 3000, 2000, 5000, 4000};
  const engine::Image img = balance_chart::Draw(values, w, h, 1);
  const balance_chart::Scale scale = balance_chart::ScaleOf(values);
  EXPECT_EQ(scale.lo, 1000);
  EXPECT_EQ(scale.hi, 5000);
  EXPECT_FLOAT_EQ(scale.At(5000), 1 - balance_chart::kMargin);
  EXPECT_FLOAT_EQ(scale.At(1000), balance_chart::kMargin);
  // 3000 is halfway from 1000 to 5000. The margins at top and bottom are equal, so halfway comes
  // out at 0.5 whatever kMargin is.
  EXPECT_FLOAT_EQ(scale.At(3000), 0.5f);
  const float inset = 8;  // the end mark's radius and its ring
  for (size_t i = 0; i < values.size(); ++i) {
    SCOPED_TRACE(i);
    const float x = balance_chart::XOf(i, values.size(), w, inset);
    // The scale counts up from the bottom while the picture's rows count down from the top, hence
    // the flip. 3000 at 0.5 lands in row 100 of 200.
    const float y = (1 - scale.At(values[i])) * h;
    const uint8_t* p = img.At(static_cast<int>(x), static_cast<int>(y));
    EXPECT_EQ(p[3], 255) << "the line is opaque at each balance";
    EXPECT_GT(p[0], 200);
    EXPECT_GT(p[1], 150);
    // Well above the line only the chart's ground shows, fainter than anything drawn.
    if (y > 40) {
      // The condition keeps the row 30 pixels higher inside the picture. Near the top it would be
      // a negative row.
      EXPECT_LT(Alpha(img, x, y - 30), 80);
    }
  }
  // Under the line, the area is filled; far above the largest balance nothing is drawn.
  const float x3 = balance_chart::XOf(3, values.size(), w, inset);
  // Compared with each other rather than with fixed values, so the fill may change its strength as
  // long as it stays denser than the bare ground.
  EXPECT_GT(Alpha(img, x3, (1 - scale.At(5000)) * h + 60), Alpha(img, x3, 5));
  EXPECT_GT(Alpha(img, 0.5f, h / 2.0f), 150) << "the axis at the left";
  EXPECT_GT(Alpha(img, w / 2.0f, h - 1.0f), 150) << "the baseline";
}

TEST(BalanceChart, NoBalancesDrawTheFrameAloneAndOneSitsInTheMiddle) {
  const int w = 300, h = 150;
  const engine::Image empty = balance_chart::Draw({}, w, h, 1);
  EXPECT_GT(Alpha(empty, 0.5f, h / 2.0f), 150);
  EXPECT_GT(Alpha(empty, w / 2.0f, h - 1.0f), 150);
  int drawn = 0;
  // The five pixels left out all round hold the axis and the baseline. The threshold of 80 lets
  // the faint ground pass, as in the test above.
  for (int y = 5; y < h - 5; ++y)
    for (int x = 5; x < w - 5; ++x) drawn += empty.At(x, y)[3] > 80;
  EXPECT_EQ(drawn, 0) << "no line, no mark";
  const engine::Image one = balance_chart::Draw({150000}, w, h, 1);
  // A single balance has no spread, either in time or in value, so both directions fall back to
  // the centre, here pixel 150, 75.
  EXPECT_EQ(one.At(w / 2, h / 2)[3], 255);
  // The largest and smallest are equal, so dividing by their difference would be a division by
  // zero; the scale answers the middle.
  EXPECT_FLOAT_EQ(balance_chart::ScaleOf({7, 7}).At(7), 0.5f);
  // Balances far apart, near the cap: no overflow puts a point off the chart.
  const balance_chart::Scale wide = balance_chart::ScaleOf({0, 100'000'000'000'000'000});
  // The value fits in 64 bits, but multiplied by as little as 100 in whole numbers it would pass
  // the limit of about 9.2 * 10^18. The scaling therefore has to be done in floating point.
  EXPECT_FLOAT_EQ(wide.At(100'000'000'000'000'000), 1 - balance_chart::kMargin);
  EXPECT_NEAR(wide.At(50'000'000'000'000'000), 0.5f, 1e-6);
}

}  // namespace
