// The CPU cost of drawing one frame on a software renderer, the slowest path the game can end
// up on (offscreen runs, screenshots, machines without a GPU driver), so a figure that holds
// here holds everywhere. There the renderer composites the frame itself (frontend::raster) and
// SDL's software renderer copies the finished picture into the target surface at present.
//
// BM_BusyFrame is the busiest table the game shows: the felt and the table, 40 cards of the
// real card art, turned and tinted as hands, tricks and rests lie, two dimmed full-screen
// rounded panels stacked over them, and 30 steady captions. BM_EmptyFrame is the floor every
// frame pays: clear, present, nothing in the tree. The busy frame's "vs_empty" counter is its
// time over an empty-frame baseline taken in the same run just before it, so the ratio stands
// on its own under --benchmark_filter. The TableFrames rows draw one kind of the busy frame's
// content alone (backdrop, cards, panels, captions), to show where its time goes. Run with
// --benchmark_repetitions=N and read the median rows; the goal is a busy frame under 4 ms.
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "assets/card_art.hpp"
#include "engine/engine.hpp"
#include "engine/image.hpp"
#include "engine/log.hpp"
#include "engine/node.hpp"
#include "frontend/sdl/renderer.hpp"
#include "layouts/widgets.hpp"

using engine::Color;
using engine::Node;
using engine::Vec2;
using engine::Vec3;
namespace pal = layouts::palette;

namespace {

constexpr int kWidth = 1280, kHeight = 720;
constexpr Vec2 kCardSize{100, 128};  // as the table lays its card views out

// The software renderer drawing into a plain surface: no window, no display, no vsync wait.
class Canvas {
 public:
  Canvas() {
    // Only the offscreen driver: a benchmark must not depend on (or open a window on) a display.
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) videoReady_ = true;
    surface_ = SDL_CreateRGBSurfaceWithFormat(0, kWidth, kHeight, 32, SDL_PIXELFORMAT_ARGB8888);
    if (surface_) sdl_ = SDL_CreateSoftwareRenderer(surface_);
    if (sdl_) renderer_ = std::make_unique<frontend::Renderer>(sdl_);
  }
  ~Canvas() {
    renderer_.reset();
    if (sdl_) SDL_DestroyRenderer(sdl_);
    if (surface_) SDL_FreeSurface(surface_);
    if (videoReady_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
  }
  Canvas(const Canvas&) = delete;
  Canvas& operator=(const Canvas&) = delete;

  bool ok() const { return renderer_ != nullptr; }
  frontend::Renderer& renderer() { return *renderer_; }

  // What the window loop does per frame. Present also flushes SDL's command queue, so the
  // pixels are really written inside the measured time, not deferred past it.
  void Frame() {
    renderer_->DrawFrame();
    SDL_RenderPresent(sdl_);
  }

 private:
  bool videoReady_ = false;
  SDL_Surface* surface_ = nullptr;
  SDL_Renderer* sdl_ = nullptr;
  std::unique_ptr<frontend::Renderer> renderer_;
};

// Drawn once per process: the art is built at start-up in the game as well, not per frame.
const std::vector<engine::SpritePtr>& Faces() {
  static const std::vector<engine::SpritePtr> faces = assets::DrawCardFaces();
  return faces;
}
const engine::SpritePtr& Back() {
  static const engine::SpritePtr back = assets::DrawCardBack();
  return back;
}

// What a frame holds, so each kind of drawing can also be timed on its own.
enum Content : unsigned { kBackdrop = 1, kCards = 2, kPanels = 4, kTexts = 8, kWholeTable = 15 };

class TableBuilder {
 public:
  explicit TableBuilder(unsigned content) : content_(content) {}

  // A container that also shows a rounded rectangle when its kind of content is drawn.
  Node* Box(Node* parent, const std::string& name, Vec3 pos, Vec2 size, Color color, float radius,
            Content kind) {
    Node* n = parent->AddChild(name);
    n->localPosition = pos;
    n->size = size;
    if (content_ & kind) {
      auto& im = n->AddImage();
      im.color = color;
      im.cornerRadius = radius;
    }
    return n;
  }

  void Card(Node* parent, const engine::SpritePtr& sprite, Vec3 pos, float angle, Color tint) {
    if (!(content_ & kCards)) return;
    Node* n = parent->AddChild("Card");
    n->localPosition = pos;
    n->localEulerAngles = {0, 0, angle};
    n->size = kCardSize;
    auto& im = n->AddImage();
    im.sprite = sprite;
    im.color = tint;
  }

  void Label(Node* parent, const std::string& name, const std::string& text, int fontSize, Vec3 pos,
             Vec2 size, Color color, bool bold = false, bool wrap = false, float angle = 0) {
    if (!(content_ & kTexts)) return;
    Node* n = parent->AddChild(name);
    n->localPosition = pos;
    n->localEulerAngles = {0, 0, angle};
    n->size = size;
    auto& t = n->AddText(text, fontSize);
    t.color = color;
    t.bold = bold;
    t.wrap = wrap;
  }

 private:
  unsigned content_;
};

void BuildBusyTable(unsigned content) {
  TableBuilder b(content);
  Node& scene = engine::Engine::SceneRoot();
  Node* root = b.Box(&scene, "Playing", {}, {1280, 720}, pal::Felt, 0, kBackdrop);
  b.Box(root, "Table", {0, 20, 0}, {1040, 500}, pal::FeltDark, 250, kBackdrop);
  b.Box(root, "TableRim", {0, 20, 0}, {1000, 460}, Color::Rgba8(28, 108, 66), 230, kBackdrop);

  const auto& faces = Faces();
  const Color plain = Color::White();
  const Color unplayable{0.55f, 0.55f, 0.6f, 1.0f};
  const Color highlighted{1.0f, 0.92f, 0.6f, 1.0f};
  size_t face = 0;
  auto nextFace = [&]() -> const engine::SpritePtr& { return faces[face++ % faces.size()]; };

  // The user's hand: eight faces fanned along an arc, the unplayable ones greyed.
  Node* hand = root->AddChild("Hand");
  hand->localPosition = {40, -262, 0};
  for (int i = 0; i < 8; ++i) {
    float t = (i - 3.5f) / 3.5f;
    Color tint = i % 3 == 1 ? unplayable : (i == 5 ? highlighted : plain);
    b.Card(hand, nextFace(), {t * 230, -std::abs(t) * 18, 0}, -t * 14, tint);
  }
  // The partner's and the opponents' hands: faces shown at the end of a round, fanned at their seats.
  const Vec3 seats[3] = {{555, 30, 0}, {0, 212, 0}, {-555, 30, 0}};
  const float seatTurn[3] = {90, 180, -90};
  for (int s = 0; s < 3; ++s) {
    Node* seat = root->AddChild("Seat" + std::to_string(s + 1));
    seat->localPosition = seats[s];
    seat->localEulerAngles = {0, 0, seatTurn[s]};
    for (int i = 0; i < 8; ++i) {
      float t = (i - 3.5f) / 3.5f;
      b.Card(seat, nextFace(), {t * 110, 0, 0}, -t * 10, s == 1 ? plain : Color{0.85f, 0.85f, 0.9f, 0.95f});
    }
  }
  // The trick in the middle, each card at its landing tilt, the winning one lit.
  const Vec3 landing[4] = {{0, -50, 0}, {105, 30, 0}, {0, 110, 0}, {-105, 30, 0}};
  const float tilt[4] = {0, -6, 4, 8};
  Node* trick = root->AddChild("TableCards");
  for (int i = 0; i < 4; ++i) b.Card(trick, nextFace(), landing[i], tilt[i], i == 2 ? highlighted : plain);
  // Backs on the hidden-card rests, askew as a dealt pile lies.
  const Vec3 rests[4] = {{-330, -262, 0}, {555, -100, 0}, {140, 212, 0}, {-555, -100, 0}};
  Node* rest = root->AddChild("HiddenRests");
  for (int i = 0; i < 4; ++i) b.Card(rest, Back(), rests[i], 17.0f * i - 25, Color{0.9f, 0.9f, 0.9f, 0.9f});

  // The result popup over the table: a shade and a panel, both full-screen, rounded and see-through.
  b.Box(root, "Shade", {}, {1280, 720}, Color{0, 0, 0, 0.35f}, 24, kPanels);
  b.Box(root, "ResultPanel", {}, {1280, 720}, Color::Rgba8(16, 40, 28, 160), 48, kPanels);

  // Thirty captions of every kind the table carries: header scores, seat names, bid tags
  // (two turned with their seat, so the scaled path is timed too), buttons, titles and a
  // wrapped message.
  Node* header = b.Box(root, "Header", {0, 330, 0}, {1280, 60}, pal::Panel, 0, kBackdrop);
  b.Label(header, "TeamA", "My Team : 3", 22, {-500, 10, 0}, {260, 26}, pal::Text, true);
  b.Label(header, "TeamB", "Opp Team : 5", 22, {-500, -14, 0}, {260, 26}, pal::Muted, true);
  b.Label(header, "HighBid", "Highest Bid  : 21", 22, {-250, 0, 0}, {240, 28}, pal::Gold, true);
  b.Label(header, "Amount", "12,500", 24, {58, 0, 0}, {140, 40}, pal::Gold, true);
  const char* captions[] = {"Share", "Rate", "Settings", "Exit"};
  for (int i = 0; i < 4; ++i)
    b.Label(header, captions[i], captions[i], 20, {260.0f + 105.0f * i, 0, 0}, {96, 42}, pal::ButtonText,
            true);
  const char* names[] = {"You", "Mirela", "Partner Oskar", "Tobiah"};
  const Vec3 seatPos[4] = {{-470, -262, 0}, {555, 30, 0}, {0, 212, 0}, {-555, 30, 0}};
  for (int i = 0; i < 4; ++i) {
    b.Label(root, std::string("Name") + names[i], names[i], 22, seatPos[i] + Vec3{0, -40, 0}, {140, 28},
            pal::Text, true);
    b.Label(root, "Bid" + std::to_string(i), std::to_string(16 + 3 * i), 24, seatPos[i] + Vec3{0, 60, 0},
            {84, 44}, pal::ButtonText, true, false, i % 2 ? 8.0f * (i - 2) : 0.0f);
    b.Label(root, "Tricks" + std::to_string(i), "Tricks " + std::to_string(i + 1) + "/8", 18,
            seatPos[i] + Vec3{0, -64, 0}, {140, 24}, pal::Muted);
  }
  b.Label(root, "Title", "Round over", 40, {0, 200, 0}, {600, 56}, pal::Gold, true);
  b.Label(root, "Winner", "Your team takes the pot!", 30, {0, 150, 0}, {700, 44}, pal::Text, true);
  b.Label(root, "Message",
          "Your partner held the hidden trump and the last two tricks fell your way: the bid of 21 is made "
          "with points to spare.",
          22, {0, 80, 0}, {640, 80}, pal::Text, false, true);
  const char* rows[] = {"Points", "Chips won", "Streak"};
  const char* values[] = {"24 of 28", "+6,250", "3 wins"};
  for (int i = 0; i < 3; ++i) {
    b.Label(root, std::string("Row") + rows[i], rows[i], 22, {-120, 20.0f - 30.0f * i, 0}, {200, 28},
            pal::Muted);
    b.Label(root, std::string("Value") + rows[i], values[i], 22, {120, 20.0f - 30.0f * i, 0}, {200, 28},
            pal::Text, true);
  }
  b.Label(root, "Continue", "Continue", 26, {0, -230, 0}, {200, 56}, pal::ButtonText, true);
}

// Processor time, as the benchmark library counts it: nothing here runs on a second thread.
double CpuSeconds() {
  return static_cast<double>(std::clock()) / CLOCKS_PER_SEC;
}

// The median over short batches of empty frames: one scheduler hiccup cannot move it.
double EmptyFrameSeconds() {
  engine::Engine::Reset();
  Canvas canvas;
  if (!canvas.ok()) return 0;
  constexpr int kBatches = 15, kFrames = 20;
  for (int i = 0; i < kFrames; ++i) canvas.Frame();
  std::vector<double> batches;
  for (int b = 0; b < kBatches; ++b) {
    double start = CpuSeconds();
    for (int i = 0; i < kFrames; ++i) canvas.Frame();
    batches.push_back((CpuSeconds() - start) / kFrames);
  }
  std::nth_element(batches.begin(), batches.begin() + kBatches / 2, batches.end());
  return batches[kBatches / 2];
}

void Prepare() {
  engine::Log::SetEchoEnabled(false);
  engine::Engine::Reset();
}

void BM_EmptyFrame(benchmark::State& state) {
  Prepare();
  Canvas canvas;
  if (!canvas.ok()) {
    state.SkipWithError(("no software renderer: " + std::string(SDL_GetError())).c_str());
    return;
  }
  canvas.Frame();
  for (auto _ : state) canvas.Frame();
  state.counters["fps"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_EmptyFrame)->Unit(benchmark::kMillisecond);

// The table, or one kind of its drawing alone, after the first frames have uploaded the card
// art and rasterised the text: steady frames are what a player sees.
void TableFrames(benchmark::State& state, unsigned content) {
  Prepare();
  Faces();
  Back();
  double empty = content == kWholeTable ? EmptyFrameSeconds() : 0;
  Prepare();
  BuildBusyTable(content);
  Canvas canvas;
  if (!canvas.ok()) {
    state.SkipWithError(("no software renderer: " + std::string(SDL_GetError())).c_str());
    return;
  }
  for (int i = 0; i < 3; ++i) canvas.Frame();
  bool cardsMissing = (content & kCards) && canvas.renderer().cachedImageCount() < 33;
  bool textsMissing = (content & kTexts) && canvas.renderer().cachedTextCount() < 30;
  if (cardsMissing || textsMissing) {
    // A font or texture that failed would make the frame look cheap for the wrong reason.
    state.SkipWithError("the table did not draw: card art or text is missing");
    engine::Engine::Reset();
    return;
  }

  double start = CpuSeconds();
  for (auto _ : state) canvas.Frame();
  double perFrame = (CpuSeconds() - start) / static_cast<double>(state.iterations());

  state.counters["fps"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  if (content == kWholeTable) {
    state.counters["empty_ms"] = empty * 1e3;
    state.counters["vs_empty"] = empty > 0 ? perFrame / empty : 0;
  }
  state.counters["textures"] = static_cast<double>(canvas.renderer().cachedImageCount());
  state.counters["texts"] = static_cast<double>(canvas.renderer().cachedTextCount());
  engine::Engine::Reset();
}

void BM_BusyFrame(benchmark::State& state) {
  TableFrames(state, kWholeTable);
}
BENCHMARK(BM_BusyFrame)->Unit(benchmark::kMillisecond);

// The busy table changing under the renderer in every frame, as a match's table does: every card
// slides and turns a little (a deal, a trick gathered), and with `fading` the result popup's
// full-screen shade fades as well, so that every pixel changes. The software renderer paints
// only what changed since the frame before, so BM_BusyFrame's still table costs it little after
// its first frame; these are the busiest frames of a match.
void MovingTableFrames(benchmark::State& state, bool fading) {
  Prepare();
  Faces();
  Back();
  BuildBusyTable(kWholeTable);
  std::vector<Node*> cards;
  std::vector<Node*> pending{&engine::Engine::SceneRoot()};
  while (!pending.empty()) {
    Node* n = pending.back();
    pending.pop_back();
    if (n->name == "Card") cards.push_back(n);
    for (auto& child : n->children()) pending.push_back(child.get());
  }
  Node* shade = engine::Engine::SceneRoot().Find("Playing/Shade");
  Canvas canvas;
  if (!canvas.ok() || cards.size() < 40 || !shade) {
    state.SkipWithError("the table did not draw");
    engine::Engine::Reset();
    return;
  }
  for (int i = 0; i < 3; ++i) canvas.Frame();
  int frame = 0;
  auto move = [&] {
    const float step = frame++ % 2 ? -1.0f : 1.0f;
    for (Node* c : cards) {
      c->localPosition.x += 1.5f * step;
      c->localEulerAngles.z += 0.5f * step;
    }
    if (fading) shade->opacity = step > 0 ? 0.9f : 1.0f;
  };
  double start = CpuSeconds();
  for (auto _ : state) {
    move();
    canvas.Frame();
  }
  state.counters["fps"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["cpu_ms"] = (CpuSeconds() - start) * 1e3 / static_cast<double>(state.iterations());
  engine::Engine::Reset();
}
BENCHMARK_CAPTURE(MovingTableFrames, cards_moving, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(MovingTableFrames, everything_changing, true)->Unit(benchmark::kMillisecond);

// Where the busy frame's time goes.
BENCHMARK_CAPTURE(TableFrames, backdrop_only, kBackdrop)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(TableFrames, cards_only, kCards)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(TableFrames, panels_only, kPanels)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(TableFrames, texts_only, kTexts)->Unit(benchmark::kMillisecond);

}  // namespace
