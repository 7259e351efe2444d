/*
 * Drives hand-built SDL mouse, finger, key and text events through the input mapper and checks
 * what the engine's nodes make of them. Most tests put a recording component on a node, feed a
 * batch of events with explicit times, step the engine one frame and read the record. The tables
 * of positions and keys call the stateless translation directly, with no node and no frame. The
 * mapper and the window geometry belong to the fixture, so one test's batches share pointer state
 * from one frame to the next.
 */
#include "engine/input.hpp"

#include <SDL.h>

#include <string>
#include <vector>

#include "engine/behaviour.hpp"
#include "frontend/sdl/input_mapper.hpp"
#include "frontend_fixture.hpp"
#include "sdl_events.hpp"

namespace {

using engine::KeyCode;
using engine::Vec2;
using frontend::EngineInput;
using frontend::ScreenGeometry;
using Kind = EngineInput::Kind;

// Records what pointer input reaches its node.
class PointerLog : public engine::Behaviour,
                   public engine::IPointerClickHandler,
                   public engine::IBeginDragHandler,
                   public engine::IDragHandler,
                   public engine::IEndDragHandler {
 public:
  // These three vectors grow together, one entry per click, so the same index describes the same
  // click. Times are in seconds, positions in canvas units.
  std::vector<double> clicks;
  std::vector<Vec2> clickPositions;
  std::vector<engine::PointerKind> clickKinds;
  int begins = 0, drags = 0, ends = 0;
  void OnPointerClick(engine::PointerEventData& e) override {
    clicks.push_back(e.clickTime);
    clickPositions.push_back(e.position);
    clickKinds.push_back(e.kind);
  }
  void OnBeginDrag(engine::PointerEventData&) override { ++begins; }
  void OnDrag(engine::PointerEventData&) override { ++drags; }
  void OnEndDrag(engine::PointerEventData&) override { ++ends; }
};

using fetest::Finger;
using fetest::Key;
using fetest::MouseButton;
using fetest::MouseMove;
using fetest::Text;

// The geometry maps one window point to one canvas unit, so expected values can be read straight
// from the event: window (650, 350) is canvas (10, 10), with y turned to point up.
class SdlInput : public fetest::FrontendTest {
 protected:
  // A 200 x 200 target at the canvas centre, which is window point (640, 360) at 1280 x 720.
  PointerLog* Target() {
    engine::Node* n = Rect(nullptr, "Target", {200, 200}, engine::Color::White());
    return n->AddComponent<PointerLog>();
  }
  // Hands every event of the batch to the mapper before the single step, so events in one call
  // share a frame and events in separate calls fall in successive frames. Tests choose between the
  // two on purpose.
  void Send(std::initializer_list<SDL_Event> events) {
    for (const auto& e : events) mapper.Handle(e, geometry);
    engine::Engine::Step(1.0 / 60);
  }
  frontend::InputMapper mapper;
  ScreenGeometry geometry = ScreenGeometry::ForOutput(1280, 720);
};

TEST_F(SdlInput, ATapIsAClickAtTheEventsOwnTime) {
  PointerLog* log = Target();
  Send({MouseButton(SDL_MOUSEBUTTONDOWN, 650, 350, 1500), MouseButton(SDL_MOUSEBUTTONUP, 650, 350, 1620)});
  ASSERT_EQ(log->clicks.size(), 1u);
  // The click carries the time of the release, 1620 ms, and not that of the press at 1500 or of
  // the frame that delivered it.
  EXPECT_DOUBLE_EQ(log->clicks[0], 1.620);
  EXPECT_FLOAT_EQ(log->clickPositions[0].x, 10);
  EXPECT_FLOAT_EQ(log->clickPositions[0].y, 10);
}

// Press, release, press, release all arrive before one step. Both clicks must survive with their
// own times, 130 + 50 = 180 ms apart, or anything that measures the gap between taps would see
// none.
TEST_F(SdlInput, TwoTapsKeepTheirTimesEvenInOneFrame) {
  PointerLog* log = Target();
  Send({MouseButton(SDL_MOUSEBUTTONDOWN, 640, 360, 2000), MouseButton(SDL_MOUSEBUTTONUP, 640, 360, 2050),
        MouseButton(SDL_MOUSEBUTTONDOWN, 640, 360, 2180), MouseButton(SDL_MOUSEBUTTONUP, 640, 360, 2230)});
  // Compared exactly, without a tolerance: the milliseconds must become the very doubles these
  // literals denote.
  EXPECT_EQ(log->clicks, (std::vector<double>{2.050, 2.230}));
}

// Each gesture moves in two steps, half way and then the full distance, with a frame after each.
// The target reaches from x = 540 to 740, so even the 40-unit slide ends at 680, still on it: a
// missing click there is due to the drag, not to a release outside.
TEST_F(SdlInput, MovementDecidesBetweenClickAndDrag) {
  struct Case {
    const char* name;
    int moveX;  // window points = canvas units at 1280 x 720
    size_t clicks;
    int begins, ends;
    bool touch;
  } cases[] = {
      {"still press clicks", 0, 1, 0, 0, false},
      {"drift under the threshold still clicks", 6, 1, 0, 0, false},
      {"beyond the threshold drags", 40, 0, 1, 1, false},
      {"a finger drifting a little clicks", 6, 1, 0, 0, true},
      {"a finger sliding far drags", 40, 0, 1, 1, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The cases share one fixture, so both the scene and the mapper's pointer state start afresh
    // here; the log is then taken from the new target.
    engine::Engine::Reset();
    mapper.Reset();
    PointerLog* log = Target();
    if (c.touch) {
      Send({Finger(SDL_FINGERDOWN, 0.5f, 0.5f, 100)});
      Send({Finger(SDL_FINGERMOTION, (640.0f + c.moveX / 2) / 1280, 0.5f, 110)});
      Send({Finger(SDL_FINGERMOTION, (640.0f + c.moveX) / 1280, 0.5f, 120)});
      Send({Finger(SDL_FINGERUP, (640.0f + c.moveX) / 1280, 0.5f, 130)});
    } else {
      Send({MouseButton(SDL_MOUSEBUTTONDOWN, 640, 360, 100)});
      Send({MouseMove(640 + c.moveX / 2, 360, 110)});
      Send({MouseMove(640 + c.moveX, 360, 120)});
      Send({MouseButton(SDL_MOUSEBUTTONUP, 640 + c.moveX, 360, 130)});
    }
    EXPECT_EQ(log->clicks.size(), c.clicks);
    EXPECT_EQ(log->begins, c.begins);
    EXPECT_EQ(log->ends, c.ends);
    // Only a lower bound, since how many drag calls two moves give is not what this test fixes.
    if (c.begins) {
      EXPECT_GE(log->drags, 1);
    } else {
      EXPECT_EQ(log->drags, 0);
    }
  }
}

TEST_F(SdlInput, TouchCopiesAndOtherButtonsAreIgnored) {
  PointerLog* log = Target();
  // A touch arrives twice: as a finger and as SDL's mouse copy. Only the finger counts.
  Send({Finger(SDL_FINGERDOWN, 0.5f, 0.5f, 300),
        MouseButton(SDL_MOUSEBUTTONDOWN, 640, 360, 300, 1, SDL_TOUCH_MOUSEID),
        MouseMove(700, 360, 305, SDL_TOUCH_MOUSEID), Finger(SDL_FINGERUP, 0.5f, 0.5f, 310),
        MouseButton(SDL_MOUSEBUTTONUP, 640, 360, 310, 1, SDL_TOUCH_MOUSEID)});
  // One click at the finger's release. The copied move to 700 lies 60 units off, further than the
  // 40 that start a drag above, so letting it through would show in the begin count too.
  EXPECT_EQ(log->clicks, (std::vector<double>{0.310}));
  EXPECT_EQ(log->begins, 0);
  Send({MouseButton(SDL_MOUSEBUTTONDOWN, 640, 360, 400, SDL_BUTTON_RIGHT),
        MouseButton(SDL_MOUSEBUTTONUP, 640, 360, 450, SDL_BUTTON_RIGHT)});
  EXPECT_EQ(log->clicks.size(), 1u) << "the right button does nothing";
}

// The look of buttons and cards depends on this: a mouse hovers and its click is deliberate
// (one click plays a raised card), a finger never hovers.
TEST_F(SdlInput, MouseEventsAreTaggedAsMouseAndOnlyAMouseHovers) {
  using engine::PointerKind;
  PointerLog* log = Target();
  engine::Node* target = &log->node();
  Send({MouseMove(640, 360, 10)});
  EXPECT_EQ(engine::Input::Hovered(), target) << "a mouse over the target hovers it";
  EXPECT_EQ(engine::Input::Pressed(), nullptr);
  Send({MouseButton(SDL_MOUSEBUTTONDOWN, 640, 360, 20)});
  EXPECT_EQ(engine::Input::Pressed(), target);
  Send({MouseButton(SDL_MOUSEBUTTONUP, 640, 360, 30)});
  EXPECT_EQ(engine::Input::Pressed(), nullptr);
  // Window (1200, 40) is canvas (560, 320), well outside the target's 100 units either way.
  Send({MouseMove(1200, 40, 40)});
  EXPECT_EQ(engine::Input::Hovered(), nullptr) << "leaving the target ends the hover";

  Send({Finger(SDL_FINGERDOWN, 0.5f, 0.5f, 50)});
  EXPECT_EQ(engine::Input::Pressed(), target);
  Send({Finger(SDL_FINGERMOTION, 0.5f, 0.5f, 55)});
  EXPECT_EQ(engine::Input::Hovered(), nullptr) << "a finger never hovers";
  Send({Finger(SDL_FINGERUP, 0.5f, 0.5f, 60)});
  EXPECT_EQ(engine::Input::Hovered(), nullptr) << "nor does a lifted finger leave a hover behind";
  EXPECT_EQ(log->clickKinds, (std::vector<PointerKind>{PointerKind::Mouse, PointerKind::Touch}));

  // The kind is already set by the translation itself, before the mapper or a node is involved.
  EXPECT_EQ(frontend::MapEvent(MouseMove(5, 5, 1), geometry).pointer, PointerKind::Mouse);
  EXPECT_EQ(frontend::MapEvent(Finger(SDL_FINGERMOTION, 0.1f, 0.1f, 1), geometry).pointer,
            PointerKind::Touch);
}

// Finger 8 lands, moves far and lifts while finger 7 rests on the target. Followed, its move would
// begin a drag and its release at 110 would end the press early; the one click must carry finger
// 7's release, 120 ms.
TEST_F(SdlInput, OnlyTheFirstFingerDrivesThePointer) {
  PointerLog* log = Target();
  Send({Finger(SDL_FINGERDOWN, 0.5f, 0.5f, 100, 7), Finger(SDL_FINGERDOWN, 0.9f, 0.9f, 105, 8),
        Finger(SDL_FINGERMOTION, 0.1f, 0.1f, 108, 8), Finger(SDL_FINGERUP, 0.1f, 0.1f, 110, 8),
        Finger(SDL_FINGERUP, 0.5f, 0.5f, 120, 7)});
  EXPECT_EQ(log->clicks, (std::vector<double>{0.120}));
  EXPECT_EQ(log->begins, 0);
}

// Mouse positions are in window points and the output size in pixels. In the HiDPI row point (320,
// 180) is pixel (640, 360); less the centre (1280, 720) and divided by the scale of 2, that is
// canvas (-320, 180).
TEST_F(SdlInput, PositionsGoThroughTheLetterboxAndPointScale) {
  struct Case {
    const char* name;
    int outW, outH;
    float pixelsPerPoint;
    int px, py;
    Vec2 canvas;
  } cases[] = {
      {"same size", 1280, 720, 1, 640, 360, {0, 0}},
      {"top-left corner", 1280, 720, 1, 0, 0, {-640, 360}},
      {"1920 x 1080", 1920, 1080, 1, 1920, 0, {640, 360}},
      {"1000 x 1000 bars above and below", 1000, 1000, 1, 500, 218, {0, 360}},
      {"HiDPI: a point is two pixels", 2560, 1440, 2, 320, 180, {-320, 180}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScreenGeometry g = ScreenGeometry::ForOutput(c.outW, c.outH);
    g.pixelsPerPointX = g.pixelsPerPointY = c.pixelsPerPoint;
    EngineInput in = frontend::MapEvent(MouseButton(SDL_MOUSEBUTTONDOWN, c.px, c.py, 5), g);
    EXPECT_EQ(in.kind, Kind::PointerDown);
    EXPECT_NEAR(in.position.x, c.canvas.x, 1e-3);
    EXPECT_NEAR(in.position.y, c.canvas.y, 1e-3);
    EXPECT_DOUBLE_EQ(in.timestamp, 0.005);
  }
  // Finger positions are fractions of the window: 0.25 of 1920 is pixel 480, and (480 - 960) / 1.5
  // = -320.
  ScreenGeometry wide = ScreenGeometry::ForOutput(1920, 1080);
  EngineInput f = frontend::MapEvent(Finger(SDL_FINGERMOTION, 0.25f, 0.75f, 9), wide);
  EXPECT_EQ(f.kind, Kind::PointerMove);
  EXPECT_NEAR(f.position.x, -320, 1e-3);
  EXPECT_NEAR(f.position.y, -180, 1e-3);
}

// Num Lock appears in some rows because SDL reports lock keys among the modifiers, and they must
// not hide a Shift or Ctrl.
TEST_F(SdlInput, KeysMapToEngineKeys) {
  struct Case {
    SDL_Keycode sym;
    bool repeat;
    Kind kind;
    KeyCode key;
    Uint16 mod = KMOD_NONE;
  } cases[] = {
      {SDLK_ESCAPE, false, Kind::Key, KeyCode::Escape},
      {SDLK_AC_BACK, false, Kind::Key, KeyCode::Escape},
      {SDLK_RETURN, false, Kind::Key, KeyCode::Return},
      {SDLK_KP_ENTER, false, Kind::Key, KeyCode::Return},
      {SDLK_SPACE, false, Kind::Key, KeyCode::Space},
      {SDLK_BACKSPACE, false, Kind::Key, KeyCode::Backspace},
      {SDLK_TAB, false, Kind::Key, KeyCode::Tab},
      {SDLK_TAB, false, Kind::Key, KeyCode::BackTab, KMOD_LSHIFT},
      {SDLK_TAB, false, Kind::Key, KeyCode::BackTab, KMOD_RSHIFT | KMOD_NUM},
      {SDLK_TAB, true, Kind::Key, KeyCode::Tab},  // held, it goes on through the stops
      {SDLK_LEFT, false, Kind::Key, KeyCode::Left},
      {SDLK_DOWN, false, Kind::Key, KeyCode::Down},
      {SDLK_0, false, Kind::Key, KeyCode::Alpha0},
      {SDLK_7, false, Kind::Key, KeyCode::Alpha7},
      {SDLK_a, false, Kind::Key, KeyCode::A},
      {SDLK_p, false, Kind::Key, KeyCode::P},
      {SDLK_z, false, Kind::Key, KeyCode::Z},
      {SDLK_z, false, Kind::Key, KeyCode::Undo, KMOD_LCTRL},
      {SDLK_z, false, Kind::Key, KeyCode::Undo, KMOD_RCTRL | KMOD_NUM},
      {SDLK_z, false, Kind::Key, KeyCode::Z, KMOD_LCTRL | KMOD_LALT},  // another shortcut's, not the game's
      {SDLK_z, true, Kind::None, KeyCode::None, KMOD_LCTRL},  // held, it takes back one move only
      {SDLK_F11, false, Kind::ToggleFullscreen, KeyCode::None},
      {SDLK_F5, false, Kind::None, KeyCode::None},
      {SDLK_ESCAPE, true, Kind::None, KeyCode::None},  // a held back key goes back once
      {SDLK_BACKSPACE, true, Kind::Key, KeyCode::Backspace},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << SDL_GetKeyName(c.sym) << (c.repeat ? " repeat" : ""));
    EngineInput in = frontend::MapEvent(Key(c.sym, c.repeat, c.mod), geometry);
    EXPECT_EQ(in.kind, c.kind);
    EXPECT_EQ(in.key, c.key);
  }
}

TEST_F(SdlInput, KeysAndTextReachTheEngine) {
  engine::Node* field = Rect(nullptr, "Field", {300, 60}, engine::Color::White());
  auto& input = field->AddInputField();
  Send({MouseButton(SDL_MOUSEBUTTONDOWN, 640, 360, 10), MouseButton(SDL_MOUSEBUTTONUP, 640, 360, 20)});
  ASSERT_TRUE(input.focused);
  // The accented letter takes two bytes in UTF-8, and one Backspace must remove it whole. Text and
  // key share a frame, so this also needs them applied in the order they came.
  Send({Text("Ab"), Text("é"), Key(SDLK_BACKSPACE)});
  EXPECT_EQ(input.text, "Ab");
  Send({Key(SDLK_ESCAPE)});
  EXPECT_TRUE(engine::Input::GetKeyDown(KeyCode::Escape));
  Send({Key(SDLK_F11)});
  EXPECT_FALSE(engine::Input::GetKeyDown(KeyCode::F11)) << "fullscreen is the host's, not the game's";
}

}  // namespace
