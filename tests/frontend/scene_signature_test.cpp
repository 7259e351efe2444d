/*
 * Checks that the frame signature changes with what can be seen and with nothing else, and that
 * the window loop presents a frame only when there is a reason to. The signature tests build one
 * small screen, take a value with Now, apply a single change and compare. The window tests run the
 * real loop and count its callbacks, so their limits are worked out from the time that actually
 * passed. A last table pins down the size a window first opens at.
 */
#include "frontend/sdl/scene_signature.hpp"

#include <SDL.h>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/engine.hpp"
#include "engine/node.hpp"
#include "engine/time.hpp"
#include "engine/tween.hpp"
#include "frontend/sdl/shake.hpp"
#include "frontend/sdl/toast.hpp"
#include "frontend/sdl/window.hpp"
#include "frontend_fixture.hpp"

namespace {

using engine::Color;
using engine::Node;

// A small screen: a panel with a label, a picture and a button, and a hidden dialog.
struct Screen {
  // These point into the scene tree, so each case calls Build again after Engine::Reset and does
  // not reuse a Screen from the case before.
  Node* panel;
  Node* label;
  Node* picture;
  Node* button;
  Node* dialog;
  Node* dialogText;
  // Kept here as well as in the sprite, so that a test can mark the picture as edited without
  // replacing it.
  std::shared_ptr<engine::Image> art;
};

// A null parent means the scene root.
Node* Rect(Node* parent, const std::string& name, engine::Vec2 size, Color color) {
  Node* n = (parent ? parent : &engine::Engine::SceneRoot())->AddChild(name);
  n->size = size;
  n->AddImage().color = color;
  return n;
}

Screen Build() {
  Screen s;
  s.panel = Rect(nullptr, "Panel", {600, 400}, Color::Rgba8(30, 90, 40));
  s.label = s.panel->AddChild("Label");
  s.label->AddText("Play Now", 32);
  s.art = std::make_shared<engine::Image>(8, 8);
  s.picture = s.panel->AddChild("Picture");
  auto sprite = std::make_shared<engine::Sprite>();
  sprite->texture = s.art;
  s.picture->AddImage().sprite = sprite;
  s.button = Rect(s.panel, "Button", {200, 60}, Color::White());
  s.button->AddButton("playnow");
  s.dialog = Rect(nullptr, "Dialog", {400, 300}, Color::Rgba8(0, 0, 0));
  s.dialogText = s.dialog->AddChild("Text");
  s.dialogText->AddText("Hello", 24);
  // Hidden from the start, so that one test can show it and another can change it unseen.
  s.dialog->SetActive(false);
  return s;
}

// The output size is fixed and the time comes from the engine's clock, so between two calls only
// the scene, the toasts, the shake or a step of the clock can make a difference.
uint64_t Now() { return frontend::FrameSignature(engine::Time::realtimeSinceStartup, 1280, 720); }

class SceneSignature : public fetest::FrontendTest {};

TEST_F(SceneSignature, EveryVisibleChangeChangesIt) {
  struct Case {
    const char* what;
    std::function<void(Screen&)> change;
  };
  const std::vector<Case> cases = {
      {"a move", [](Screen& s) { s.label->localPosition.x += 1; }},
      {"a scale", [](Screen& s) { s.panel->localScale.y = 0.5f; }},
      {"a look's size", [](Screen& s) { s.button->drawScale = 1.04f; }},
      {"a turn", [](Screen& s) { s.picture->localEulerAngles.z = 10; }},
      {"a size", [](Screen& s) { s.button->size.x = 201; }},
      {"a pivot", [](Screen& s) { s.button->pivot = {0, 0}; }},
      {"a fade", [](Screen& s) { s.panel->opacity = 0.99f; }},
      {"a node hidden", [](Screen& s) { s.label->SetActive(false); }},
      {"a node shown", [](Screen& s) { s.dialog->SetActive(true); }},
      {"a node added", [](Screen& s) { s.panel->AddChild("New"); }},
      {"a sibling raised", [](Screen& s) { s.label->SetAsLastSibling(); }},
      {"a text", [](Screen& s) { s.label->text()->text = "Play Now!"; }},
      {"a font size", [](Screen& s) { s.label->text()->fontSize = 33; }},
      {"a text colour", [](Screen& s) { s.label->text()->color = Color::Rgba8(255, 0, 0); }},
      {"bold text", [](Screen& s) { s.label->text()->bold = true; }},
      {"a text alignment", [](Screen& s) { s.label->text()->alignment = engine::ui::TextAlign::Left; }},
      {"a tint", [](Screen& s) { s.panel->image()->color = Color::Rgba8(30, 90, 41); }},
      {"a fill", [](Screen& s) {
         s.panel->image()->fillMethod = engine::ui::FillMethod::Horizontal;
         s.panel->image()->fillAmount = 0.5f;
       }},
      {"a corner radius", [](Screen& s) { s.panel->image()->cornerRadius = 12; }},
      {"a picture edited in place", [](Screen& s) { s.art->Touch(); }},
      {"another picture", [](Screen& s) {
         // The new texture has the same size as the old one and neither has been touched, so the
         // signature has to tell the two images themselves apart.
         auto sprite = std::make_shared<engine::Sprite>();
         sprite->texture = std::make_shared<engine::Image>(8, 8);
         s.picture->image()->sprite = sprite;
       }},
      {"a button disabled", [](Screen& s) { s.button->button()->interactable = false; }},
      {"a toast", [](Screen&) { frontend::ShowToast("Saved", 2.0); }},
      {"a shake", [](Screen&) {
         engine::Engine::Step(0.001);  // a shake starting at the very instant would be at rest
         frontend::Shake(0.5);
         engine::Engine::Step(0.01);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    engine::Engine::Reset();
    // Toasts and the shake are cleared by calls of their own, next to the engine's reset, so that
    // one left by an earlier case cannot be part of the starting value.
    frontend::Toasts().Clear();
    frontend::StopShake();
    Screen s = Build();
    const uint64_t before = Now();
    // Without this a signature that differed on each call would pass the comparison below for the
    // wrong reason.
    EXPECT_EQ(Now(), before) << "asking again changes nothing";
    c.change(s);
    EXPECT_NE(Now(), before);
  }
}

// The counterpart of the test above: a difference here would mean redrawing a screen that looks
// the same. The renamed command shows that a visible node may also hold values that do not count.
TEST_F(SceneSignature, WhatCannotBeSeenLeavesItAlone) {
  struct Case {
    const char* what;
    std::function<void(Screen&)> change;
  };
  const std::vector<Case> cases = {
      {"time passing", [](Screen&) { engine::Engine::Step(0.5); }},
      {"a change inside a hidden dialog", [](Screen& s) { s.dialogText->text()->text = "Bye"; }},
      {"a hidden dialog moved", [](Screen& s) { s.dialog->localPosition.y = 100; }},
      {"a command renamed", [](Screen& s) { s.button->button()->command = "tables"; }},
      {"a value set to what it was", [](Screen& s) { s.label->localPosition.x = s.label->localPosition.x; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    engine::Engine::Reset();
    Screen s = Build();
    const uint64_t before = Now();
    c.change(s);
    EXPECT_EQ(Now(), before);
  }
}

TEST_F(SceneSignature, TheOutputSizeCounts) {
  // The time is 0 in both calls, which leaves the size as the one difference.
  Build();
  EXPECT_NE(frontend::FrameSignature(0, 1280, 720), frontend::FrameSignature(0, 1920, 1080));
}

// The window loop, with a real (offscreen) window: a still screen is presented once, and then
// only as often as the keep-alive asks; a tween in flight is presented every frame.
class QuietWindow : public fetest::FrontendTest {
 protected:
  // frames counts the calls of shouldQuit and presents the calls of onPresent, so the two can be
  // compared after a run.
  struct Run {
    int frames = 0;
    int presents = 0;
  };
  // Runs the loop until shouldQuit has been asked the given number of times. The callback each is
  // optional, gets frame numbers from 1 and runs before the answer is given, so it is also called
  // for the frame that ends the run.
  static Run RunFrames(int frames, const std::function<void(int frame)>& each = nullptr) {
    Run r;
    frontend::WindowOptions o;
    o.onPresent = [&] { ++r.presents; };
    o.shouldQuit = [&] {
      ++r.frames;
      if (each) each(r.frames);
      return r.frames >= frames;
    };
    EXPECT_EQ(frontend::RunWindowed(o), frontend::kRunOk);
    return r;
  }
};

TEST_F(QuietWindow, AStillScreenIsNotDrawnAgain) {
  // SDL takes this variable as the EGL library to load, and "none" names no library. It has to be
  // set before the loop opens its window.
  fetest::ScopedEnv egl("SDL_VIDEO_EGL_DRIVER", "none");
  Build();
  Run r = RunFrames(30);
  // The allowance grows with the time that really passed, so a slow machine that triggers more
  // keep-alives does not fail the test.
  const int keepAlives = static_cast<int>(engine::Time::realtimeSinceStartup / frontend::kKeepAliveSeconds);
  EXPECT_GE(r.presents, 1);
  EXPECT_LE(r.presents, 1 + keepAlives) << "over " << engine::Time::realtimeSinceStartup << " s";
}

TEST_F(QuietWindow, MovingThingsAreDrawnEveryFrame) {
  fetest::ScopedEnv egl("SDL_VIDEO_EGL_DRIVER", "none");
  Screen s = Build();
  // Ten seconds is far longer than 20 frames should take, so the tween is still running when the
  // loop ends. Linear easing keeps the speed at 50 units a second, about 0.8 a frame at 60 frames
  // a second, with no slow start.
  engine::Tween::MoveLocalX(*s.label, 500, 10.0f).Ease(engine::Ease::Linear);
  Run r = RunFrames(20);
  // The frame the run ends on is not drawn; every other one moved the label.
  EXPECT_EQ(r.presents, r.frames - 1);
}

TEST_F(QuietWindow, ChangesBetweenStillSpellsAreShown) {
  fetest::ScopedEnv egl("SDL_VIDEO_EGL_DRIVER", "none");
  Screen s = Build();
  Run r = RunFrames(30, [&](int frame) {
    // The changes are ten frames apart, so the loop has to notice each one after a spell in which
    // nothing moved.
    if (frame == 10 || frame == 20) s.label->text()->text = "frame " + std::to_string(frame);
  });
  const int keepAlives = static_cast<int>(engine::Time::realtimeSinceStartup / frontend::kKeepAliveSeconds);
  EXPECT_GE(r.presents, 3) << "the first frame and the two changes";
  EXPECT_LE(r.presents, 3 + keepAlives);
}

TEST_F(QuietWindow, CtrlQClosesAsTheWindowDoes) {
  fetest::ScopedEnv egl("SDL_VIDEO_EGL_DRIVER", "none");
  Build();
  int quits = 0, frames = 0;
  frontend::WindowOptions o;
  o.onQuit = [&] { ++quits; };
  o.shouldQuit = [&] {
    // The key goes into SDL's queue during the third call, which still answers no. The loop must
    // then find the event and stop before it asks a fourth time.
    if (++frames == 3) {
      SDL_Event e{};
      e.type = SDL_KEYDOWN;
      e.key.state = SDL_PRESSED;
      e.key.keysym.sym = SDLK_q;
      e.key.keysym.scancode = SDL_SCANCODE_Q;
      e.key.keysym.mod = KMOD_LCTRL;
      SDL_PushEvent(&e);
    }
    // A backstop: if the key had no effect the run would end after 100 frames and fail the count
    // below instead of hanging.
    return frames >= 100;
  };
  EXPECT_EQ(frontend::RunWindowed(o), frontend::kRunOk);
  EXPECT_EQ(frames, 3) << "the key ends the run before another frame";
  EXPECT_EQ(quits, 1);
}

TEST(FirstWindowSize, TwoThirdsOfTheUsableAreaAt16By9) {
  struct Case {
    int usableW, usableH, width, height;
  };
  // Fractions are cut off. For 1920 x 1040 two thirds are 1280 x 693, but 693 rows at 16:9 allow a
  // width of just 1232. For 2560 x 1440 the width is cut to 1706, and 1706 * 9 / 16 = 959.6 gives
  // 959.
  const Case cases[] = {
      {1920, 1040, 1232, 693},  // the height binds: 693 * 16 / 9
      {2560, 1440, 1706, 959},
      {3840, 2160, 2560, 1440},
      {3000, 2000, 2000, 1125},  // the width binds on a taller screen
      {1024, 768, 682, 383},
      {400, 260, 320, 180},      // two thirds would be below the smallest window
      {300, 200, 300, 168},      // never below the minimum width the screen allows
      {0, 0, 1280, 720},         // unknown: the canvas size
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.usableW) + "x" + std::to_string(c.usableH));
    frontend::WindowSize s = frontend::FirstWindowSize(c.usableW, c.usableH);
    EXPECT_EQ(s.width, c.width);
    EXPECT_EQ(s.height, c.height);
    // The window must not be wider than the usable area, even where the smallest size applies;
    // with an unknown area the limit is the canvas width.
    EXPECT_LE(s.width, c.usableW > 0 ? c.usableW : 1280);
  }
}

}  // namespace
