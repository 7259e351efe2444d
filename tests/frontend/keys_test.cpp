// Keys as a window delivers them, through the front end's translation into the engine: a key
// pressed while an advert is up is the advert's alone, and so is the focus; digits typed for a
// bid make one bid however they arrive (one word of text, two keys in a frame, each key
// followed by its text).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frontend/sdl/input_mapper.hpp"
#include "sdl_events.hpp"
#include "services/platform_fixture.hpp"
#include "support/match_harness.hpp"

namespace {

using fetest::Key;
using fetest::Text;

// Feeds events to the engine as the window's loop does: all of a frame's, then the frame.
class Window {
 public:
  void Frame(const std::vector<SDL_Event>& events) {
    for (const SDL_Event& e : events) mapper_.Handle(e, geometry_);
    engine::Engine::Step(1.0 / 60);
  }

 private:
  frontend::InputMapper mapper_;
  frontend::ScreenGeometry geometry_ = frontend::ScreenGeometry::ForOutput(1280, 720);
};

class SdlAdvertKeys : public testsupport::HouseAdsTest {
 protected:
  Window window;
};

TEST_F(SdlAdvertKeys, ReturnWhileAnAdvertCoversTheResultNeverReachesThePopup) {
  Boot();
  RunUntilLobby();
  engine::Engine::FastForward(2);  // the interstitial has loaded
  ASSERT_TRUE(PlayToResult());
  ASSERT_NE(Find("Adverts/Interstitial"), nullptr) << "the result shows an interstitial over its popup";
  const int played = G()._profileInfo.userStatistic.totalGamePlay;
  const int64_t chips = Chips();
  window.Frame({Key(SDLK_RETURN)});
  window.Frame({Key(SDLK_KP_ENTER), Key(SDLK_SPACE)});
  EXPECT_TRUE(ResultWaits()) << "the popup under the advert took no key";
  engine::Engine::FastForward(3.0);
  EXPECT_EQ(G()._profileInfo.userStatistic.totalGamePlay, played) << "no next match under the advert";
  EXPECT_EQ(Chips(), chips) << "and no boot taken for one";
  ASSERT_NE(Find("Adverts/Interstitial"), nullptr) << "Return does not close an advert";

  window.Frame({Key(SDLK_ESCAPE)});  // its close button shows by now: the back key is that button
  engine::Engine::FastForward(0.1);
  ASSERT_EQ(Find("Adverts/Interstitial"), nullptr);
  EXPECT_TRUE(ResultWaits()) << "the back key closed the advert and nothing beneath it";
  window.Frame({Key(SDLK_RETURN)});
  EXPECT_FALSE(ResultWaits()) << "with the advert gone, Return takes the next match";
}

// Tab and Shift+Tab, as a window sends them, go round the advert's own buttons while it covers
// the result; Return on its close button closes it, and the result's focus is its own again.
TEST_F(SdlAdvertKeys, TheFocusStaysOnAnAdvertWhileItIsUp) {
  Boot();
  RunUntilLobby();
  engine::Engine::FastForward(2);
  ASSERT_TRUE(PlayToResult());
  ASSERT_NE(Find("Adverts/Interstitial"), nullptr);
  engine::Engine::FastForward(3.0);  // its close button shows
  std::vector<std::string> seen;
  for (int i = 0; i < 4; ++i) {
    window.Frame({Key(SDLK_TAB, false, i == 3 ? KMOD_LSHIFT : KMOD_NONE)});
    engine::Node* at = engine::Input::Focused();
    ASSERT_NE(at, nullptr);
    seen.push_back(at->Path());
  }
  const std::string ad = "Adverts/Interstitial/";
  for (const std::string& p : seen) EXPECT_EQ(p.rfind(ad, 0), 0u) << p << " lies beneath the advert";
  EXPECT_NE(seen[0], seen[1]) << "its close button and Learn more";
  EXPECT_EQ(seen[0], seen[2]) << "round again";
  EXPECT_EQ(seen[3], seen[1]) << "Shift+Tab goes back";
  while (engine::Input::Focused() && engine::Input::Focused()->name != "Close") window.Frame({Key(SDLK_TAB)});
  ASSERT_NE(engine::Input::Focused(), nullptr);
  window.Frame({Key(SDLK_RETURN)});
  engine::Engine::FastForward(0.1);
  ASSERT_EQ(Find("Adverts/Interstitial"), nullptr);
  EXPECT_TRUE(ResultWaits()) << "Return pressed the advert's close button and nothing beneath it";
  window.Frame({Key(SDLK_TAB)});
  engine::Node* at = engine::Input::Focused();
  ASSERT_NE(at, nullptr);
  EXPECT_EQ(at->Path().rfind("Playing/WinnerPopup/", 0), 0u) << at->Path();
}

class SdlBidKeys : public testsupport::MatchTest {
 protected:
  Window window;
};

TEST_F(SdlBidKeys, DigitsTypedTogetherMakeOneBidHoweverTheyArrive) {
  struct Case {
    const char* name;
    std::vector<SDL_Event> frame;
    const char* bid;
  };
  const Case cases[] = {
      {"one word of text", {Text("16")}, "bid 0 16"},
      {"two keys in one frame", {Key(SDLK_2), Key(SDLK_0)}, "bid 0 20"},
      {"each key followed by its text", {Key(SDLK_1), Text("1"), Key(SDLK_8), Text("8")}, "bid 0 18"},
      {"two keys, then their text", {Key(SDLK_2), Key(SDLK_4), Text("24")}, "bid 0 24"},
      {"keypad digits with their text", {Key(SDLK_KP_2), Text("2"), Key(SDLK_KP_1), Text("1")}, "bid 0 21"},
      // A layout whose digits need Shift sends the key of another symbol, and the digit as text.
      {"digits only as text", {Key(SDLK_AMPERSAND), Text("2"), Key(SDLK_QUOTEDBL), Text("7")}, "bid 0 27"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(AtTheUsersOpeningBid());
    engine::Engine::FastForward(0.5);
    window.Frame(c.frame);
    EXPECT_NE(recorder.First(c.bid), nullptr);
    EXPECT_EQ(recorder.Count("bid 0"), 1);
  }
}

}  // namespace
