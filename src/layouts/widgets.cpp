#include "layouts/widgets.hpp"

#include "app/preloader.hpp"
#include "engine/behaviour.hpp"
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

Node* Picture(Node* parent, const std::string& name, engine::SpritePtr sprite, engine::Vec3 pos, engine::Vec2 size) {
  Node* n = parent->AddChild(name);
  n->localPosition = pos;
  n->size = size;
  auto& img = n->AddImage();
  img.sprite = std::move(sprite);
  img.preserveAspect = true;
  return n;
}

Node* CommandButton(Node* parent, const std::string& name, const std::string& caption, const std::string& command,
                    engine::Vec3 pos, engine::Vec2 size, std::function<void(const std::string&)> handler,
                    engine::Color color) {
  Node* n = Box(parent, name, pos, size, color, size.y * 0.3f);
  auto& b = n->AddButton(command);
  b.disabledTint = engine::Color{0.6f, 0.6f, 0.6f, 0.7f};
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
  return root;
}

namespace {
// Turns the busy indicator's ring while it shows.
class Spin : public engine::Behaviour {
 public:
  void Update() override { node().localEulerAngles.z -= static_cast<float>(engine::Time::unscaledDeltaTime * 270.0); }
};

}  // namespace

void BuildPreloader(Node* root) {
  Node* pre = root->AddChild("Preloader");
  pre->size = {1280, 720};
  Node* child = Box(pre, "Indicator", {}, {1280, 720}, engine::Color{0, 0, 0, 0.45f});
  Node* ring = Box(child, "Ring", {}, {72, 72}, palette::Gold, 36);
  Box(ring, "Notch", {0, 24, 0}, {16, 22}, palette::FeltDark, 6);
  ring->AddComponent<Spin>();
  auto* p = pre->AddComponent<Preloader>();
  p->child = child;
}


}  // namespace layouts
