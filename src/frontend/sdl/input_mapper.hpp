#pragma once
// SDL events to engine input. Positions go through the letterbox into canvas units (origin
// at the centre, y up); timestamps are the events' own, so a double tap is judged by when the
// taps happened, not by when frames ran.
#include <SDL.h>

#include <optional>
#include <string>

#include "engine/input.hpp"
#include "engine/types.hpp"
#include "frontend/sdl/letterbox.hpp"

namespace frontend {

// Where the canvas is in the output, and how window points (mouse coordinates) relate to
// output pixels: on a HiDPI screen one point is several pixels.
struct ScreenGeometry {
  Letterbox letterbox;
  float pixelsPerPointX = 1.0f;
  float pixelsPerPointY = 1.0f;

  // A window whose drawable matches its size in points.
  static ScreenGeometry ForOutput(int outputWidth, int outputHeight);
  engine::Vec2 PointToCanvas(float x, float y) const;
  // Touch positions come as fractions of the window.
  engine::Vec2 NormalizedToCanvas(float x, float y) const;
};

// What one event asks of the engine, or of the host.
struct EngineInput {
  enum class Kind { None, PointerDown, PointerMove, PointerUp, Key, Text, ToggleFullscreen };
  Kind kind = Kind::None;
  engine::Vec2 position;  // canvas units
  double timestamp = 0;   // seconds
  engine::KeyCode key = engine::KeyCode::None;
  std::string text;
  engine::PointerKind pointer = engine::PointerKind::Touch;  // a mouse hovers and clicks once
};

// The engine key for an SDL key, or KeyCode::None for keys the game does not use.
engine::KeyCode KeyFor(SDL_Keycode key);

// Pure: the meaning of one event on its own. Touch-synthesised mouse events, buttons other
// than the left and unused keys mean nothing; F11 is the host's fullscreen toggle.
EngineInput MapEvent(const SDL_Event& event, const ScreenGeometry& geometry);

// Queues one mapped input into engine::Input (host-only kinds are left alone).
void QueueInput(const EngineInput& input);

// The stream of events: as MapEvent, but the engine has one pointer, so only the first finger
// down drives it until it lifts; the others are ignored.
class InputMapper {
 public:
  EngineInput Map(const SDL_Event& event, const ScreenGeometry& geometry);
  // Map, then queue; the result tells the host about its own kinds (fullscreen).
  EngineInput Handle(const SDL_Event& event, const ScreenGeometry& geometry);
  void Reset() { finger_.reset(); }

 private:
  std::optional<SDL_FingerID> finger_;
};

}  // namespace frontend
