// The more-games popup: cells from the promotion list one every 0.2 s of real time, icons
// through the loader, a tap opening the game's page.
#include "screens/more_game_ui.hpp"

#include <gtest/gtest.h>

#include "engine/image.hpp"
#include "screens/img_loader.hpp"
#include "screens/moregame_cell.hpp"
#include "screens_fixture.hpp"

namespace Engine = engine::Engine;
using engine::Node;

namespace {

constexpr const char* kList = "Dashboard/ScreenRoot/MoreGames/Popup/List/Content";

std::string Png(int w, int h) {
  engine::Image img(w, h);
  // Sets all four channels of each pixel, so the icon is an even, partly transparent grey.
  for (auto& p : img.pixels) p = 200;
  auto bytes = engine::EncodePNG(img);
  return std::string(bytes.begin(), bytes.end());
}

class MoreGamesTest : public testsupport::ScreensTest {
 protected:
  // The popup works from this list, so it is filled before the dock button is tapped.
  void Feed(std::vector<MoreGames> games) { G()._moreGames = std::move(games); }
  // Cells are named Game0, Game1 and so on in the order of the list. Null means that the cell has
  // not arrived yet.
  static MoregameCell* Cell(int i) {
    Node* n = engine::Engine::Find(std::string(kList) + "/Game" + std::to_string(i));
    return n ? n->GetComponent<MoregameCell>() : nullptr;
  }
  // -1 means there is no popup, which keeps it apart from a popup whose list is still empty.
  static int Cells() {
    Node* list = engine::Engine::Find(kList);
    return list ? static_cast<int>(list->children().size()) : -1;
  }
};

TEST_F(MoreGamesTest, WithAnEmptyListAToastSaysThereIsNothingToShowAndNoBrowserOpens) {
  Feed({});
  Run("tap Dashboard/Dock/moregame");
  // With nothing to list the popup isn't even created; the toast is the whole answer to the tap.
  EXPECT_EQ(MoreGameUI::Inst, nullptr);
  EXPECT_TRUE(urls->opened.empty());
  EXPECT_EQ(toasts->shown, std::vector<std::string>{GameUtility::kNoMoreGames});
}

TEST_F(MoreGamesTest, CellsArriveOneEveryFifthOfASecondOfRealTime) {
  // One address of each kind: complete, without a scheme and with a space, and empty. Only the
  // first gets an answer below, so the three cells end in three different states.
  Feed({{"Alpha", "https://store.example/alpha", "https://cdn.example/a.png"},
        {"Beta", "https://store.example/beta", "cdn.example/b 1.png"},
        {"Gamma", "https://store.example/gamma", ""}});
  http->answers["https://cdn.example/a.png"] = {true, 200, Png(512, 300), ""};
  // At a quarter of the speed, 0.2 s of game time would take 0.8 s of real time. A wait that used
  // the wrong clock would bring the third cell after 1.6 s instead of 0.4 s.
  engine::Time::timeScale = 0.25;  // real time counts, not game time
  Run("tap Dashboard/Dock/moregame");
  ASSERT_NE(MoreGameUI::Inst, nullptr);
  const double t0 = engine::Time::realtimeSinceStartup;
  // The first cell comes with the opening itself, without a wait, so three cells need only two
  // intervals.
  EXPECT_EQ(Cells(), 1);
  while (engine::Time::realtimeSinceStartup - t0 < 0.19) Engine::Step(0.005);
  EXPECT_EQ(Cells(), 1) << "game time ran at a quarter of real time";
  while (Cells() < 3 && engine::Time::realtimeSinceStartup - t0 < 2) Engine::Step(0.005);
  // The tolerance covers two steps of 0.005 s, as each of the two waits can end up to one step
  // late. The 2 s limit in the loop above makes a list that never fills fail instead of hanging.
  EXPECT_NEAR(engine::Time::realtimeSinceStartup - t0, 0.4, 0.011) << "the third cell 0.4 s after the first";
  engine::Time::timeScale = 1;

  ASSERT_EQ(Cells(), 3);
  EXPECT_EQ(Cell(0)->appName->text()->text, "Alpha");
  EXPECT_EQ(Cell(2)->appName->text()->text, "Gamma");
  // The first icon came in (kept at 256 on its longer side); the second was asked for with its
  // space mended and failed; the third has no address and its indicator is off.
  ASSERT_GE(http->requests.size(), 2u);
  EXPECT_EQ(http->requests[0].url, "https://cdn.example/a.png");
  EXPECT_EQ(http->requests[1].url, "http://cdn.example/b%201.png");
  Engine::Step(0);
  auto* icon0 = Cell(0)->_img->icon->rawImage();
  ASSERT_TRUE(icon0->texture);
  // 512 by 300 is halved, since the longer side decides the reduction.
  EXPECT_EQ(icon0->texture->width, 256);
  EXPECT_FALSE(Cell(1)->_img->icon->rawImage()->texture);
  EXPECT_FALSE(Cell(1)->_img->preloader->activeSelf());
  EXPECT_FALSE(Cell(2)->_img->preloader->activeSelf());
  EXPECT_EQ(http->requests.size(), 2u);

  // This is the cell whose icon failed, so the tap also shows that the link doesn't depend on the
  // picture.
  Run("tap " + std::string(kList) + "/Game1");
  EXPECT_EQ(urls->opened.back(), "https://store.example/beta");
}

// A network that answers nothing yet.
class StalledHttp : public platform::HttpClient {
 public:
  // The callback is dropped without being called, so a download started here never ends, neither
  // well nor badly, and the loader stays in its loading state.
  void Get(const std::string& url, Done) override { asked.push_back(url); }
  void Post(const std::string&, const std::string&, const std::string&, Done) override {}
  void Poll() override {}
  std::vector<std::string> asked;
};

TEST_F(MoreGamesTest, ATapWhileTheIconIsStillComingOpensThePageAllTheSame) {
  auto stalled = std::make_shared<StalledHttp>();
  platform::Services s = platform::Current();
  s.http = stalled;
  // Has to come before the popup opens, because the first cell asks for its icon during the
  // opening tap.
  platform::Install(s);
  Feed({{"Alpha", "https://store.example/alpha", "https://cdn.example/slow.png"}});
  Run("tap Dashboard/Dock/moregame");
  ASSERT_EQ(Cells(), 1);
  EXPECT_TRUE(Cell(0)->_img->Loading());
  EXPECT_EQ(stalled->asked, std::vector<std::string>{"https://cdn.example/slow.png"});
  EXPECT_TRUE(Cell(0)->_img->preloader->activeSelf());
  Run("tap " + std::string(kList) + "/Game0");
  EXPECT_EQ(urls->opened, std::vector<std::string>{"https://store.example/alpha"});
}

TEST_F(MoreGamesTest, ALinkThatIsNotAWebAddressIsNotOpened) {
  Feed({{"Sly", "file:///etc/passwd", ""}, {"Odd", "javascript:alert(1)", ""}});
  Run("tap Dashboard/Dock/moregame");
  Engine::FastForward(0.5);
  ASSERT_EQ(Cells(), 2);
  // The click handler is called directly, so the refusal is shown to sit in the handler itself and
  // not in how a tap finds its way to the cell.
  Cell(0)->OnAppBtnClick();
  Cell(1)->OnAppBtnClick();
  EXPECT_TRUE(urls->opened.empty());
}

TEST_F(MoreGamesTest, ClosingEndsTheListWithThePopup) {
  std::vector<MoreGames> many;
  // Twenty cells take 3.8 s to arrive, so at the closing after 0.3 s most of them are still to
  // come.
  for (int i = 0; i < 20; ++i) many.push_back({"G" + std::to_string(i), "https://s.example/" + std::to_string(i), ""});
  Feed(many);
  Run("tap Dashboard/Dock/moregame");
  Engine::FastForward(0.3);
  MoreGameUI::Inst->OnMoreGameCloseClick();
  // The popup outlives its closing by one second: it is still there at 0.99 s, with the close
  // button back up at 350, and gone at 1.01 s.
  Engine::FastForward(0.99);
  ASSERT_NE(MoreGameUI::Inst, nullptr);
  EXPECT_FLOAT_EQ(MoreGameUI::Inst->closeBtn->localPosition.y, 350);
  Engine::FastForward(0.02);
  EXPECT_EQ(MoreGameUI::Inst, nullptr);
  // Longer than the remaining cells would have needed, so a list that went on filling after the
  // popup's end would have had time to show itself.
  Engine::FastForward(5);
  EXPECT_EQ(Find(kList), nullptr);
}

}  // namespace
