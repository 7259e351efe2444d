// The more-games popup: a row of cells that the user drags sideways, each with its icon in a
// gold frame and its name; the cells shrink as they leave the middle of the row.
#include "layouts/more_games_layout.hpp"

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <string>

#include "assets/raster.hpp"
#include "engine/input.hpp"
#include "engine/time.hpp"
#include "layouts/popup_chrome.hpp"
#include "layouts/widgets.hpp"
#include "effects/fish_eye_view.hpp"
#include "screens/img_loader.hpp"
#include "screens/more_game_ui.hpp"
#include "screens/moregame_cell.hpp"

using engine::Color;
using engine::Image;
using engine::Node;
using engine::Vec2;
using engine::Vec3;
using engine::ui::TextAlign;
namespace pal = layouts::palette;
namespace ch = layouts::chrome;

namespace layouts {

namespace {
constexpr Vec2 kSize{1040, 520};
constexpr Vec2 kCell{210, 270};
constexpr float kStep = 236;
constexpr float kListY = -26;
constexpr float kViewWidth = 860;

Image DrawCellFace(int w, int h) {
  Image img(w, h);
  assets::FillRoundedRect(img, 0, 6, w, h - 6.0f, 24, Color{0, 0, 0, 0.35f});
  assets::FillRoundedRect(img, 0, 0, w, h - 6.0f, 24, Color{1.0f, 0.84f, 0.3f, 0.7f});
  assets::FillVerticalGradient(img, 3, 3, w - 6.0f, h - 12.0f, Color::Rgba8(24, 86, 54), Color::Rgba8(8, 36, 22), 21);
  assets::FillRoundedRect(img, 10, 8, w - 20.0f, h * 0.35f, 16, Color{1, 1, 1, 0.04f});
  return img;
}

Image DrawIconFrame(int s) {
  Image img(s, s);
  assets::FillRoundedRect(img, 0, 0, s, s, 28, pal::Gold);
  assets::FillRoundedRect(img, 5, 5, s - 10.0f, s - 10.0f, 24, Color::Rgba8(10, 30, 20));
  return img;
}

// A gamepad in cream, shown until an icon arrives (and for an entry without one).
Image DrawPlaceholder(int s) {
  Image img(s, s);
  const Color ink{1, 1, 1, 0.22f};
  const float k = s / 128.0f;
  assets::FillRoundedRect(img, 18 * k, 44 * k, 92 * k, 46 * k, 23 * k, ink);
  assets::FillRect(img, 36 * k, 60 * k, 18 * k, 6 * k, Color::Rgba8(10, 30, 20));
  assets::FillRect(img, 42 * k, 54 * k, 6 * k, 18 * k, Color::Rgba8(10, 30, 20));
  assets::FillCircle(img, 82 * k, 60 * k, 5 * k, Color::Rgba8(10, 30, 20));
  assets::FillCircle(img, 94 * k, 72 * k, 5 * k, Color::Rgba8(10, 30, 20));
  return img;
}

Image DrawSpinner(int s) {
  Image img(s, s);
  const float c = s / 2.0f;
  assets::StrokeCircle(img, c, c, c - 2, 7, Color{1, 1, 1, 0.18f});
  assets::Contour arc;
  for (int i = 0; i <= 16; ++i) {
    const float a = -1.5708f + 2.2f * i / 16.0f;
    arc.push_back({c + (c - 5.5f) * std::cos(a), c + (c - 5.5f) * std::sin(a)});
  }
  assets::StrokePolyline(img, arc, 7, pal::Gold);
  return img;
}

// Scrolls the row by dragging and eases it into bounds; lays out cells as they are added.
class ListScroller : public engine::Behaviour, public engine::IBeginDragHandler, public engine::IDragHandler,
                     public engine::IEndDragHandler {
 public:
  engine::Ref<Node> content;
  int count = 0;
  void OnBeginDrag(engine::PointerEventData&) override {
    dragging_ = touched_ = true;
    focusedAt_.reset();
  }
  void OnDrag(engine::PointerEventData& e) override {
    if (content) content->localPosition.x += e.delta.x;
  }
  void OnEndDrag(engine::PointerEventData&) override { dragging_ = false; }
  void Layout() {
    if (!content) return;
    count = static_cast<int>(content->children().size());
    for (int i = 0; i < count; ++i) content->children()[static_cast<size_t>(i)]->localPosition.x = kStep * i;
  }
  void Update() override {
    Slide();
    Fade();  // where the row is now, so the keys find the cells shown as they are drawn
  }
  void Slide() {
    if (!content || dragging_) return;
    // Until the user drags, the row stays centred on the felt as cells arrive; after that it
    // only eases back when pulled past its first or last cell. A cell the keyboard's focus is on
    // comes to the middle, so that the arrows go along the whole row, its faded ends too.
    const float lo = -kStep * std::max(0, count - 1), hi = 0;
    const float x = content->localPosition.x;
    Node* focused = engine::Input::Focused();
    if (focused && focused->parent() == content.get()) {
      touched_ = true;
      focusedAt_ = -focused->localPosition.x;
    }
    float target = touched_ ? std::clamp(x, lo, hi) : lo / 2;
    if (focusedAt_) target = std::clamp(*focusedAt_, lo, hi);
    if (x != target) {
      const float k = 1 - std::exp(-12.0f * static_cast<float>(engine::Time::unscaledDeltaTime));
      content->localPosition.x = std::fabs(target - x) < 0.5f ? target : x + (target - x) * k;
    }
  }
  // Cells fade out towards the viewport's edges rather than spill past the felt.
  void Fade() {
    if (!content) return;
    for (auto& c : content->children()) {
      const float d = std::fabs(c->localPosition.x + content->localPosition.x);
      c->opacity = std::clamp(1.0f - (d - kViewWidth * 0.44f) / (kViewWidth * 0.1f), 0.0f, 1.0f);
    }
  }

 private:
  bool dragging_ = false;
  bool touched_ = false;
  std::optional<float> focusedAt_;  // where the row goes to show the focused cell in the middle
};

MoregameCell* BuildCell(Node& parent) {
  const int index = static_cast<int>(parent.children().size());
  Node* cell = Picture(&parent, "Game" + std::to_string(index), ch::Cached("MoreGamesCell", [] {
                         return DrawCellFace(static_cast<int>(kCell.x), static_cast<int>(kCell.y));
                       }),
                       {}, kCell);
  cell->image()->preserveAspect = false;
  auto* script = cell->AddComponent<MoregameCell>();
  engine::Ref<MoregameCell> ref(script);
  cell->AddButton("open").onClick = [ref] {
    if (ref) ref->OnAppBtnClick();
  };
  ch::Art(cell, "Frame", ch::Cached("MoreGamesFrame", [] { return DrawIconFrame(160); }), {0, 30, 0}, {156, 156});
  ch::Art(cell, "Placeholder", ch::Cached("MoreGamesPlaceholder", [] { return DrawPlaceholder(128); }), {0, 30, 0},
          {120, 120});
  Node* icon = cell->AddChild("icon");
  icon->localPosition = {0, 30, 0};
  icon->size = {142, 142};
  icon->AddRawImage().raycastTarget = false;
  Node* spinner = ch::Art(cell, "preloader", ch::Cached("MoreGamesSpinner", [] { return DrawSpinner(64); }),
                          {0, 30, 0}, {54, 54});
  auto* loader = cell->AddComponent<IMGLoader>();
  loader->icon = icon;
  loader->preloader = spinner;
  script->_img = loader;
  Node* name = Label(cell, "appName", "", 22, {0, -84, 0}, {190, 56}, pal::Text, TextAlign::Center, true);
  script->appName = name;
  Label(cell, "Get", "Open \xE2\x80\xBA", 17, {0, -118, 0}, {190, 22}, pal::Gold, TextAlign::Center, true);
  auto* eye = cell->AddComponent<fishEyeView>();
  // The row's cells are 236 apart: the neighbours of the middle one show at three quarters.
  eye->widthLimit = kStep * 1.6f;
  eye->downScale = 0.6f;
  return script;
}
}  // namespace

Node* BuildMoreGames(Node& parent) {
  engine::BuildScope scope;
  Node* root = ch::Root(parent, "MoreGames");
  auto* ui = root->AddComponent<MoreGameUI>();
  engine::Ref<MoreGameUI> ref(ui);
  Node* popup = ch::Body(*root, *ui, kSize, "More Games");
  Label(popup, "Subtitle", "More card and table games to try", 20, {0, 146, 0}, {600, 28}, pal::Muted);

  // The row's viewport takes the drags; the cells sit in its content.
  Node* view = Box(popup, "List", {0, kListY, 0}, {kViewWidth, kCell.y + 20}, ch::kClear);
  Node* content = view->AddChild("Content");
  content->size = {0, 0};
  auto* scroller = view->AddComponent<ListScroller>();
  scroller->content = content;
  ui->_moregamecellParent = content;
  ui->prefeb = [](Node& p) { return BuildCell(p); };
  engine::Ref<ListScroller> scrollRef(scroller);
  ui->onCellAdded = [scrollRef] {
    if (scrollRef) scrollRef->Layout();
  };
  Label(popup, "Hint", "Drag to see more \xC2\xB7 tap a game to open its page", 18, {0, -200, 0}, {600, 26},
        Color{1, 1, 1, 0.5f});
  ui->closeBtn = ch::CloseButton(popup, {kSize.x / 2 - 34, kSize.y / 2 - 28 - popup::kMoreGames.closeRestY, 0}, "close",
                                 "close", [ref](const std::string&) {
                                   if (ref) ref->OnMoreGameCloseClick();
                                 });
  root->SetAsLastSibling();
  return root;
}

}  // namespace layouts
