#include "layouts/widgets.hpp"

#include <algorithm>
#include <vector>

#include "app/preloader.hpp"
#include "engine/behaviour.hpp"
#include "engine/input.hpp"
#include "engine/time.hpp"

namespace layouts {

using engine::Node;

Node* Box(Node* parent, const std::string& name, engine::Vec3 pos, engine::Vec2 size, engine::Color color,
          float radius) {
  Node* n = parent->AddChild(name);
  n->localPosition = pos;
  n->size = size;
  auto& img = n->AddImage();
  img.color = color;
  img.cornerRadius = radius;
  return n;
}

Node* Label(Node* parent, const std::string& name, const std::string& text, int fontSize, engine::Vec3 pos,
            engine::Vec2 size, engine::Color color, engine::ui::TextAlign align, bool bold) {
  Node* n = parent->AddChild(name);
  n->localPosition = pos;
  n->size = size;
  auto& t = n->AddText(text, fontSize);
  t.color = color;
  t.alignment = align;
  t.bold = bold;
  return n;
}

// The sprite may be null at this point and be set later. The aspect is preserved, so a picture of
// other proportions is fitted into `size` and not stretched.
Node* Picture(Node* parent, const std::string& name, engine::SpritePtr sprite, engine::Vec3 pos, engine::Vec2 size) {
  Node* n = parent->AddChild(name);
  n->localPosition = pos;
  n->size = size;
  auto& img = n->AddImage();
  img.sprite = std::move(sprite);
  img.preserveAspect = true;
  return n;
}

// Corner radius and caption size follow the height: a button 56 high gets a radius of 16.8 and a
// caption of size 23. The background is the button node's own image, so tinting that node tints
// the button.
Node* CommandButton(Node* parent, const std::string& name, const std::string& caption, const std::string& command,
                    engine::Vec3 pos, engine::Vec2 size, std::function<void(const std::string&)> handler,
                    engine::Color color) {
  Node* n = Box(parent, name, pos, size, color, size.y * 0.3f);
  auto& b = n->AddButton(command);
  b.disabledTint = engine::Color{0.6f, 0.6f, 0.6f, 0.7f};
  // Holds its own copies of the handler and the command, since the caller's strings may be gone by
  // the time of the click. An empty handler makes the button do nothing.
  b.onClick = [handler = std::move(handler), command] {
    if (handler) handler(command);
  };
  Label(n, "Label", caption, static_cast<int>(size.y * 0.42f), {}, size, palette::ButtonText,
        engine::ui::TextAlign::Center, true);
  return n;
}

Node* ScreenRoot(Node& parent, const std::string& name, engine::Color background) {
  Node* root = parent.AddChild(name);
  root->size = {1280, 720};
  root->AddImage().color = background;
  InstallPointerLooks(root);
  return root;
}

namespace {
enum class Look { None, Hover, Pressed };

// Hover moves each channel 18% of the way to white, so 0.5 becomes 0.59. Pressed multiplies by
// 0.78, so 0.5 becomes 0.39. Alpha stays as it was.
engine::Color Lit(engine::Color c, Look look) {
  auto toward = [](float v, float target, float k) { return v + (target - v) * k; };
  if (look == Look::Hover) return {toward(c.r, 1, 0.18f), toward(c.g, 1, 0.18f), toward(c.b, 1, 0.18f), c.a};
  if (look == Look::Pressed) return {c.r * 0.78f, c.g * 0.78f, c.b * 0.78f, c.a};
  return c;
}

// The sheen a button shows under the pointer, made the first time it is wanted: most cards are
// dealt, played and gone without the pointer ever reaching them. It lies beneath whatever the
// button carries, as it would had it been there from the start.
Node* Sheen(Node& n, bool make) {
  if (Node* overlay = n.Find("Hover")) return overlay;
  const auto* b = n.button();
  if (!make || !b || b->sheenRadius < 0) return nullptr;
  Node* overlay = Box(&n, "Hover", {}, n.size, kHoverSheen, b->sheenRadius);
  overlay->image()->raycastTarget = false;
  overlay->SetAsFirstSibling();
  return overlay;
}

// One node's look, applied and taken back. What it changed it remembers, and it gives back only
// what is still as it left it: a card raised or a button tinted meanwhile keeps the new value.
struct Lighting {
  engine::Ref<Node> node;
  Look look = Look::None;
  engine::Color baseColor, setColor;
  float setScale = 1;
  bool tinted = false, scaled = false;

  void Apply(Node* n, Look l) {
    node = n;
    look = l;
    tinted = scaled = false;
    if (Node* overlay = Sheen(*n, true)) {
      overlay->SetActive(true);
      overlay->size = n->size;
      if (overlay->image()) overlay->image()->color = l == Look::Pressed ? kPressShade : kHoverSheen;
      return;
    }
    if (auto* img = n->image()) {
      baseColor = img->color;
      // A picture is drawn in its own colours: it can only be shaded, never lit.
      setColor = img->sprite && l == Look::Hover ? baseColor : Lit(baseColor, l);
      img->color = setColor;
      tinted = true;
    }
    // Only a button at rest changes size; one that is being animated keeps to its tween's. The
    // size is the picture's alone: the button takes clicks where it lies at rest.
    if (n->localScale.x == 1 && n->localScale.y == 1 && n->drawScale == 1) {
      setScale = l == Look::Pressed ? 0.95f : 1.04f;
      n->drawScale = setScale;
      scaled = true;
    }
  }
  void Undo() {
    Node* n = node.get();
    node.reset();
    look = Look::None;
    if (!n) return;
    if (Node* overlay = Sheen(*n, false)) {
      overlay->SetActive(false);
      return;
    }
    if (auto* img = n->image(); img && tinted && img->color == setColor) img->color = baseColor;
    if (scaled && n->drawScale == setScale) n->drawScale = 1;
  }
};

class PointerLooks : public engine::Behaviour {
 public:
  void Awake() override { Live().push_back(this); }
  void OnDestroy() override {
    // The lit node may belong to another screen that lives on, so its look is taken back before
    // this object leaves the list. The next entry then starts with nothing lit.
    lit_.Undo();
    std::erase(Live(), this);
  }
  void Update() override {
    if (Live().empty() || Live().front() != this) return;  // one does the work for all
    const uint64_t version = engine::Input::PointerLookVersion();
    Node* pressed = engine::Input::Pressed();
    Node* hovered = engine::Input::Hovered();
    // A held node wins over the one under the pointer. If the held one does not react, nothing is
    // lit, even when something else is hovered.
    Node* target = pressed ? pressed : hovered;
    if (target && !Reacts(*target)) target = nullptr;
    const Look look = !target ? Look::None : pressed ? Look::Pressed : Look::Hover;
    if (version == seen_ && target == lit_.node.get() && look == lit_.look) return;
    seen_ = version;
    // The version moved on but the outcome is the same, so the look is left alone and not applied
    // afresh.
    if (target == lit_.node.get() && look == lit_.look) return;
    lit_.Undo();
    if (target) lit_.Apply(target, look);
  }

 private:
  static std::vector<PointerLooks*>& Live() {
    static std::vector<PointerLooks*> live;
    return live;
  }
  // Only what would answer a click now.
  static bool Reacts(const Node& n) { return n.button() ? n.AcceptsPress() : n.activeInHierarchy(); }
  Lighting lit_;
  // Starts at the largest value so that it does not match an ordinary version number on the first
  // update.
  uint64_t seen_ = ~uint64_t{0};
};
}  // namespace

void InstallPointerLooks(Node* root) {
  if (root) root->AddComponent<PointerLooks>();
}

namespace {
// Turns the busy indicator's ring while it shows.
class Spin : public engine::Behaviour {
 public:
  // Uses unscaled time, so the ring does not depend on the game's time scale. At 270 degrees a
  // second a full turn takes about 1.33 seconds.
  void Update() override { node().localEulerAngles.z -= static_cast<float>(engine::Time::unscaledDeltaTime * 270.0); }
};

}  // namespace

void BuildPreloader(Node* root) {
  Node* pre = root->AddChild("Preloader");
  pre->size = {1280, 720};
  Node* child = Box(pre, "Indicator", {}, {1280, 720}, engine::Color{0, 0, 0, 0.45f});
  child->takesAllInput = true;  // a screen on its way out takes no key
  Node* ring = Box(child, "Ring", {}, {72, 72}, palette::Gold, 36);
  Box(ring, "Notch", {0, 24, 0}, {16, 22}, palette::FeltDark, 6);
  ring->AddComponent<Spin>();
  auto* p = pre->AddComponent<Preloader>();
  p->child = child;
}


}  // namespace layouts
