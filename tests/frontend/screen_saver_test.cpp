// The desktop's screen saver is held off while the game keeps the screen awake and only then:
// frame by frame through the window's loop, and as the desktop sees it over a private session
// bus (org.freedesktop.ScreenSaver, which SDL's x11 driver asks) while the real game goes from
// the lobby to a match and its result. The game's window is named to the desktop's dialogs.
#include <SDL.h>

#include <optional>
#include <string>
#include <vector>

#include "engine/engine.hpp"
#include "engine/screen_awake.hpp"
#include "frontend/sdl/device_service.hpp"
#include "frontend/sdl/screen_saver.hpp"
#include "frontend/sdl/window.hpp"
#include "frontend_fixture.hpp"
#include "platform/image_picker.hpp"
#include "private_display.hpp"
#include "sdl_events.hpp"
#include "support/match_harness.hpp"
#include "support/private_bus.hpp"
// Last: X11's headers define words (None, Status) the engine's use.
#include <SDL_syswm.h>

namespace {

using fetest::ScopedEnv;

class SdlScreenSaver : public fetest::FrontendTest {
 protected:
  void TearDown() override {
    frontend::SetScreenSleepAllowed(true);
    FrontendTest::TearDown();
  }
};

TEST_F(SdlScreenSaver, FollowsTheGamesWishFrameByFrame) {
  engine::Node* table = engine::Engine::SceneRoot().AddChild("Table");
  table->SetActive(false);
  table->AddComponent<engine::KeepScreenAwake>();
  auto push = [](Uint8 event) {
    SDL_Event e = fetest::WindowEvent(event);
    SDL_PushEvent(&e);
  };
  // What each frame sets up for the next, and whether the screen saver may run once that frame
  // has been shown.
  const struct Step {
    const char* what;
    std::function<void()> change;
    bool enabled;
  } steps[] = {
      {"the window is open, the game has not spoken", [] {}, true},
      {"a match, but the game lets the screen sleep", [&] { table->SetActive(true); }, true},
      {"the game keeps the screen awake", [] { frontend::SetScreenSleepAllowed(false); }, false},
      {"the window loses the focus", [&] { push(SDL_WINDOWEVENT_FOCUS_LOST); }, true},
      {"and has it again", [&] { push(SDL_WINDOWEVENT_FOCUS_GAINED); }, false},
      {"the match is over", [&] { table->SetActive(false); }, true},
  };
  size_t frame = 0;
  std::vector<std::string> wrong;
  frontend::WindowOptions o;
  o.shouldQuit = [&] {
    const Step& s = steps[frame];
    if ((SDL_IsScreenSaverEnabled() == SDL_TRUE) != s.enabled) wrong.push_back(s.what);
    if (++frame == std::size(steps)) return true;
    steps[frame].change();
    return false;
  };
  ASSERT_EQ(frontend::RunWindowed(o), frontend::kRunOk);
  EXPECT_EQ(frame, std::size(steps));
  EXPECT_TRUE(wrong.empty()) << ::testing::PrintToString(wrong);
}

TEST_F(SdlScreenSaver, TheWindowNamesItselfAsTheParentOfTheDesktopsDialogs) {
  std::string error;
  {
    auto window = frontend::Window::Open("Tarnwick", error);
    ASSERT_TRUE(window) << error;
    EXPECT_EQ(platform::ParentWindow(), "") << "the offscreen driver's window has no name outside";
  }
  fetest::PrivateDisplay x;
  if (x.display().empty()) GTEST_SKIP() << "Xvfb is not installed (scripts/install-deps.sh installs it)";
  ScopedEnv display("DISPLAY", x.display().c_str());
  ScopedEnv driver("SDL_VIDEODRIVER", "x11");
  {
    auto window = frontend::Window::Open("Tarnwick", error);
    ASSERT_TRUE(window) << error;
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    ASSERT_TRUE(SDL_GetWindowWMInfo(window->sdl(), &info));
    ASSERT_EQ(info.subsystem, SDL_SYSWM_X11);
    char want[32];
    std::snprintf(want, sizeof want, "x11:%lx", static_cast<unsigned long>(info.info.x11.window));
    EXPECT_EQ(platform::ParentWindow(), want);
  }
  EXPECT_EQ(platform::ParentWindow(), "") << "the window is gone";
}

// The whole game on a private X server and session bus, its device service the window's own.
class DesktopScreenSaver : public testsupport::MatchTest {
 protected:
  struct Seen {
    std::string app, reason;
    uint32_t cookie = 0;
  };

  void SetUp() override {
    MatchTest::SetUp();
    if (x.display().empty()) GTEST_SKIP() << "Xvfb is not installed (scripts/install-deps.sh installs it)";
    if (bus.address().empty()) GTEST_SKIP() << "dbus-daemon is not installed (scripts/install-deps.sh installs it)";
    saver = std::make_unique<testsupport::FakeService>(bus.address(), "org.freedesktop.ScreenSaver");
    ASSERT_TRUE(saver->ok());
    saver->onCall = [this](DBusMessage* m) {
      if (dbus_message_is_method_call(m, kInterface, "Inhibit")) {
        const char *app = nullptr, *reason = nullptr;
        dbus_message_get_args(m, nullptr, DBUS_TYPE_STRING, &app, DBUS_TYPE_STRING, &reason, DBUS_TYPE_INVALID);
        inhibits.push_back({app ? app : "", reason ? reason : "", 0});
        saver->Reply(m, [](DBusMessage* reply) {
          dbus_uint32_t cookie = 42;
          dbus_message_append_args(reply, DBUS_TYPE_UINT32, &cookie, DBUS_TYPE_INVALID);
        });
      } else if (dbus_message_is_method_call(m, kInterface, "UnInhibit")) {
        dbus_uint32_t cookie = 0;
        dbus_message_get_args(m, nullptr, DBUS_TYPE_UINT32, &cookie, DBUS_TYPE_INVALID);
        uninhibits.push_back(cookie);
        saver->Reply(m);
      } else {
        saver->Reply(m);
      }
    };
    // SDL waits for the answer to Inhibit on the thread that asks: the service answers from its own.
    saver->ServeInBackground();
    // SDL keeps its session bus until it quits: an earlier test's in this process would be another.
    SDL_Quit();
    display.emplace("DISPLAY", x.display().c_str());
    driver.emplace("SDL_VIDEODRIVER", "x11");
    // The screen saver is the window's, whatever draws in it: the software renderer keeps Mesa's
    // GL driver, which leaves a block behind at exit under the leak checker, out of this test.
    renderer.emplace("SDL_RENDER_DRIVER", "software");
    session.emplace("DBUS_SESSION_BUS_ADDRESS", bus.address().c_str());
    platform::Services s = platform::Current();
    s.device = std::make_shared<frontend::SdlDeviceService>();
    platform::Install(s);
  }
  void TearDown() override {
    window.reset();
    if (saver) saver->StopServing();
    frontend::SetScreenSleepAllowed(true);
    MatchTest::TearDown();
  }
  // The frames of `seconds` of game time, the screen saver followed after each as the window does.
  void Frames(double seconds) {
    for (double t = 0; t < seconds; t += 0.1) {
      engine::Engine::FastForward(0.1);
      frontend::FollowScreenAwake(false);
    }
  }
  // What the service has been asked since SDL was found to reach it.
  std::vector<std::string> Calls() {
    std::vector<std::string> all = saver->Calls();
    return {all.begin() + static_cast<std::ptrdiff_t>(std::min(probed, all.size())), all.end()};
  }
  // SDL asks the desktop once it has reached the session bus, and never tries again in a process
  // once it failed to: after an earlier test without a bus, in a run of every test in one process
  // (ctest gives each its own), there is nothing to see.
  bool SdlReachesTheBus() {
    SDL_DisableScreenSaver();
    SDL_EnableScreenSaver();
    if (!saver->AwaitCalls(2)) return false;
    probed = saver->Calls().size();
    inhibits.clear();
    uninhibits.clear();
    return true;
  }

  static constexpr const char* kInterface = "org.freedesktop.ScreenSaver";
  fetest::PrivateDisplay x;
  testsupport::PrivateBus bus;
  std::unique_ptr<testsupport::FakeService> saver;
  std::optional<ScopedEnv> display, driver, renderer, session;
  std::unique_ptr<frontend::Window> window;
  std::vector<Seen> inhibits;  // written by the service's thread before it answers
  std::vector<uint32_t> uninhibits;
  size_t probed = 0;
};

TEST_F(DesktopScreenSaver, TheDesktopSeesTheInhibitOnlyDuringAMatch) {
  std::string error;
  window = frontend::Window::Open("Tarnwick", error);
  ASSERT_TRUE(window) << error;
  EXPECT_TRUE(Calls().empty()) << "the window opens with the screen saver free";
  if (!SdlReachesTheBus()) GTEST_SKIP() << "SDL gave up the session bus earlier in this process";
  Boot();
  RunUntilLobby();
  Frames(3);
  EXPECT_TRUE(Calls().empty()) << "nothing is held off in the lobby: " << ::testing::PrintToString(Calls());

  G().matchEvents.Add(&observers);
  autoplayer = engine::Engine::PersistentRoot().AddChild("Autoplayer")->AddComponent<automation::Autoplayer>();
  observers.Add(autoplayer);
  G()._tableInfo.boot_amount = 100;
  ASSERT_TRUE(G().LoadGameWithTableInfo());
  ASSERT_TRUE(RunUntil([] { return engine::Scenes::activeScene() == "Playing"; }, 1));
  Frames(1);
  ASSERT_EQ(Calls(), std::vector<std::string>{"org.freedesktop.ScreenSaver.Inhibit"});
  ASSERT_EQ(inhibits.size(), 1u);
  EXPECT_EQ(inhibits[0].app, "Tarnwick");
  EXPECT_EQ(inhibits[0].reason, "Playing a match");

  // Played to its result by the autoplayer, the screen saver followed after every tenth of a second.
  for (int i = 0; i < 3000 && !PS().resultDeclared(); ++i) {
    engine::Engine::FastForward(0.1);
    const bool held = frontend::FollowScreenAwake(false);
    if (!PS().resultDeclared()) {
      ASSERT_TRUE(held) << "at " << engine::Time::time << " s";
    }
  }
  ASSERT_TRUE(PS().resultDeclared());
  ASSERT_TRUE(saver->AwaitCalls(probed + 2));
  Frames(5);
  EXPECT_EQ(Calls(), (std::vector<std::string>{"org.freedesktop.ScreenSaver.Inhibit",
                                               "org.freedesktop.ScreenSaver.UnInhibit"}))
      << "asked once and let go once the result is in";
  EXPECT_EQ(uninhibits, std::vector<uint32_t>{42});
  EXPECT_TRUE(SDL_IsScreenSaverEnabled());
}

}  // namespace
