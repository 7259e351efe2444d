/*
 * Turns SDL events into EngineInput values and queues them for the engine. InputMapper::Handle
 * first calls Map, which lets one finger through at a time and has MapEvent read the event, then
 * passes the result to QueueInput. An ignored event becomes a default EngineInput of kind None,
 * which the queue step skips. The tracked finger is the only state InputMapper keeps from one
 * event to the next.
 */
#include "frontend/sdl/input_mapper.hpp"

namespace frontend {

namespace {

using engine::KeyCode;
using Kind = EngineInput::Kind;

double Seconds(Uint32 milliseconds) {
  return milliseconds / 1000.0;
}

EngineInput Pointer(Kind kind, engine::Vec2 position, Uint32 timestamp,
                    engine::PointerKind pointer = engine::PointerKind::Touch) {
  EngineInput in;
  in.kind = kind;
  in.pointer = pointer;
  in.position = position;
  in.timestamp = Seconds(timestamp);
  return in;
}

// Held keys that mean "again" when they repeat: deleting or moving. Others (back above all)
// would act many times for one press.
bool Repeats(KeyCode k) {
  return k == KeyCode::Backspace || k == KeyCode::Left || k == KeyCode::Right || k == KeyCode::Up ||
         k == KeyCode::Down || k == KeyCode::Tab || k == KeyCode::BackTab;
}

}  // namespace

ScreenGeometry ScreenGeometry::ForOutput(int w, int h) {
  ScreenGeometry g;
  // The pixels-per-point factors stay at 1, so for a HiDPI window the caller has to set them
  // afterwards or mouse positions will be off.
  g.letterbox = Letterbox::Fit(w, h);
  return g;
}

engine::Vec2 ScreenGeometry::PointToCanvas(float x, float y) const {
  // At two pixels per point, a mouse at (100, 50) is output pixel (200, 100) before the letterbox
  // is undone.
  return letterbox.PixelToCanvas({x * pixelsPerPointX, y * pixelsPerPointY});
}

engine::Vec2 ScreenGeometry::NormalizedToCanvas(float x, float y) const {
  return letterbox.PixelToCanvas({x * letterbox.outputWidth, y * letterbox.outputHeight});
}

KeyCode KeyFor(SDL_Keycode key) {
  // Digits and letters are mapped by distance, so KeyCode must keep Alpha0 to Alpha9 and A to Z in
  // unbroken runs: SDLK_3 lies 3 past SDLK_0 and gives Alpha0 + 3.
  if (key >= SDLK_0 && key <= SDLK_9)
    return static_cast<KeyCode>(static_cast<int>(KeyCode::Alpha0) + (key - SDLK_0));
  if (key >= SDLK_a && key <= SDLK_z)
    return static_cast<KeyCode>(static_cast<int>(KeyCode::A) + (key - SDLK_a));
  // SDL places keypad 0 after keypad 9, so it cannot join this range and has its own case below.
  if (key >= SDLK_KP_1 && key <= SDLK_KP_9)
    return static_cast<KeyCode>(static_cast<int>(KeyCode::Alpha1) + (key - SDLK_KP_1));
  switch (key) {
    case SDLK_ESCAPE:
    case SDLK_AC_BACK:
      return KeyCode::Escape;
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
      return KeyCode::Return;
    case SDLK_SPACE:
      return KeyCode::Space;
    case SDLK_BACKSPACE:
      return KeyCode::Backspace;
    case SDLK_TAB:
      return KeyCode::Tab;
    case SDLK_LEFT:
      return KeyCode::Left;
    case SDLK_RIGHT:
      return KeyCode::Right;
    case SDLK_UP:
      return KeyCode::Up;
    case SDLK_DOWN:
      return KeyCode::Down;
    case SDLK_KP_0:
      return KeyCode::Alpha0;
    default:
      return KeyCode::None;
  }
}

EngineInput MapEvent(const SDL_Event& e, const ScreenGeometry& g) {
  switch (e.type) {
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
      // Touch screens also send mouse copies of every touch; the finger events already count.
      if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT) return {};
      return Pointer(e.type == SDL_MOUSEBUTTONDOWN ? Kind::PointerDown : Kind::PointerUp,
                     g.PointToCanvas(static_cast<float>(e.button.x), static_cast<float>(e.button.y)),
                     e.button.timestamp, engine::PointerKind::Mouse);
    }
    case SDL_MOUSEMOTION:
      // No button is tested here, so moves with nothing pressed are passed on as well.
      if (e.motion.which == SDL_TOUCH_MOUSEID) return {};
      return Pointer(Kind::PointerMove,
                     g.PointToCanvas(static_cast<float>(e.motion.x), static_cast<float>(e.motion.y)),
                     e.motion.timestamp, engine::PointerKind::Mouse);
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
    case SDL_FINGERUP: {
      Kind k = e.type == SDL_FINGERDOWN ? Kind::PointerDown
               : e.type == SDL_FINGERUP ? Kind::PointerUp
                                        : Kind::PointerMove;
      return Pointer(k, g.NormalizedToCanvas(e.tfinger.x, e.tfinger.y), e.tfinger.timestamp);
    }
    case SDL_KEYDOWN: {
      if (e.key.keysym.sym == SDLK_F11) {
        // Without this, holding F11 would keep switching fullscreen on and off.
        if (e.key.repeat) return {};
        EngineInput in;
        in.kind = Kind::ToggleFullscreen;
        return in;
      }
      KeyCode k = KeyFor(e.key.keysym.sym);
      if (k == KeyCode::Tab && (e.key.keysym.mod & KMOD_SHIFT)) k = KeyCode::BackTab;
      // Ctrl+Z is renamed before the repeat test below, and Undo is not in Repeats, so holding it
      // undoes once. With Alt or GUI also down it stays Z.
      if (k == KeyCode::Z && (e.key.keysym.mod & KMOD_CTRL) && !(e.key.keysym.mod & (KMOD_ALT | KMOD_GUI))) k = KeyCode::Undo;
      // A held Backspace passes at every repeat, a held Escape only at its first press.
      if (k == KeyCode::None || (e.key.repeat && !Repeats(k))) return {};
      EngineInput in;
      in.kind = Kind::Key;
      in.key = k;
      in.timestamp = Seconds(e.key.timestamp);
      return in;
    }
    case SDL_TEXTINPUT: {
      EngineInput in;
      in.kind = Kind::Text;
      in.text = e.text.text;
      in.timestamp = Seconds(e.text.timestamp);
      if (in.text.empty()) return {};
      return in;
    }
    default:
      return {};
  }
}

void QueueInput(const EngineInput& in) {
  switch (in.kind) {
    case Kind::PointerDown:
      engine::Input::QueuePointerDown(in.position, in.timestamp, in.pointer);
      break;
    case Kind::PointerMove:
      engine::Input::QueuePointerMove(in.position, in.timestamp, in.pointer);
      break;
    case Kind::PointerUp:
      engine::Input::QueuePointerUp(in.position, in.timestamp, in.pointer);
      break;
    case Kind::Key:
      engine::Input::QueueKey(in.key);
      break;
    case Kind::Text:
      engine::Input::QueueText(in.text);
      break;
    // Nothing goes to the engine; the host sees ToggleFullscreen in what Handle returns.
    case Kind::None:
    case Kind::ToggleFullscreen:
      break;
  }
}

EngineInput InputMapper::Map(const SDL_Event& e, const ScreenGeometry& g) {
  if (e.type == SDL_FINGERDOWN) {
    // With finger 7 down, finger 9's press is dropped and its id not stored, so its moves and lift
    // are dropped below too. Once 7 lifts, 9 has to press again to take over.
    if (finger_ && *finger_ != e.tfinger.fingerId) return {};
    finger_ = e.tfinger.fingerId;
  } else if (e.type == SDL_FINGERMOTION || e.type == SDL_FINGERUP) {
    // After Reset, a finger still on the screen also ends here until it presses anew.
    if (!finger_ || *finger_ != e.tfinger.fingerId) return {};
    // The finger is forgotten but its lift still goes on to MapEvent, so the engine gets the
    // PointerUp that ends the press.
    if (e.type == SDL_FINGERUP) finger_.reset();
  }
  return MapEvent(e, g);
}

EngineInput InputMapper::Handle(const SDL_Event& e, const ScreenGeometry& g) {
  EngineInput in = Map(e, g);
  QueueInput(in);
  return in;
}

}  // namespace frontend
