/*
 * Builds the shared parts of popups: a dimmed backdrop with a titled felt panel, a close button,
 * picture buttons and drawn faces. A popup layout calls Root, then Body, which hands the backdrop
 * and panel to the PopupPanel and returns the panel node for the layout's own content. The Draw
 * functions only paint an Image; Cached turns one into a sprite and keeps it under its name, so
 * popups opened again share the picture.
 */
#include "layouts/popup_chrome.hpp"

#include <map>
#include <memory>

#include "app/game_utility.hpp"
#include "assets/card_art.hpp"
#include "assets/library.hpp"
#include "assets/raster.hpp"
#include "layouts/widgets.hpp"

using engine::Color;
using engine::Image;
using engine::Node;
using engine::Vec2;
using engine::Vec3;
namespace pal = layouts::palette;

namespace layouts::chrome {

// The name alone is the key, and draw runs only while its slot is empty. Whatever changes the
// picture must therefore be part of the name, or a later caller gets the first one's sprite.
// Sprites stay in the map until the program ends.
engine::SpritePtr Cached(const std::string& name, const std::function<Image()>& draw) {
  static std::map<std::string, engine::SpritePtr> cache;
  auto& slot = cache[name];
  if (!slot) slot = engine::Sprite::Create(name, std::make_shared<Image>(draw()));
  return slot;
}

namespace {
// Gold fills the whole shape and the green gradient covers it 6 pixels in, so the gold left
// showing forms the rim.
Image DrawFelt(int w, int h) {
  Image img(w, h);
  assets::FillRoundedRect(img, 0, 0, static_cast<float>(w), static_cast<float>(h), 34, pal::Gold);
  assets::FillVerticalGradient(img, 6, 6, w - 12.0f, h - 12.0f, Color::Rgba8(30, 112, 70), Color::Rgba8(10, 50, 30), 29);
  assets::StrokeRoundedRect(img, 16, 16, w - 32.0f, h - 32.0f, 22, 2, Color{1.0f, 0.84f, 0.3f, 0.35f});
  // Faint suits in the corners, as on the lobby's felt.
  const char suits[4] = {'S', 'L', 'F', 'K'};
  const Vec2 corners[4] = {{44, 44}, {w - 44.0f, 44}, {44, h - 44.0f}, {w - 44.0f, h - 44.0f}};
  for (int i = 0; i < 4; ++i)
    assets::DrawSuit(img, suits[i], corners[i].x, corners[i].y, 26, i >= 2, Color{1, 1, 1, 0.06f});
  return img;
}
}  // namespace

// Stops the node's picture from taking pointer events meant for what lies beneath; a node with
// neither kind of image is returned unchanged.
Node* Deco(Node* n) {
  if (n->image()) n->image()->raycastTarget = false;
  if (n->rawImage()) n->rawImage()->raycastTarget = false;
  return n;
}

Node* Art(Node* parent, const std::string& name, engine::SpritePtr sprite, Vec3 pos, Vec2 size) {
  Node* n = Picture(parent, name, std::move(sprite), pos, size);
  n->image()->preserveAspect = false;
  return Deco(n);
}

Node* Root(Node& parent, const std::string& name) {
  Node* root = parent.AddChild(name);
  root->size = {1280, 720};
  return root;
}

// The backdrop is added before the panel so that it draws beneath it. Positions count from the
// panel's centre: a height of 520 puts the title at 208 and its line at 172.
Node* Body(Node& root, PopupPanel& panel, Vec2 size, const std::string& title) {
  panel._blurBG = Box(&root, "Backdrop", {}, {1280, 720}, kBackdrop);
  Node* popup = root.AddChild("Popup");
  popup->size = size;
  const int w = static_cast<int>(size.x), h = static_cast<int>(size.y);
  // The size is in the key because the felt is painted per size, for example ChromeFelt1040x520.
  Art(popup, "Felt", Cached("ChromeFelt" + std::to_string(w) + "x" + std::to_string(h), [w, h] { return DrawFelt(w, h); }),
      {}, size);
  panel._blurPopup = popup;
  const float top = size.y / 2 - 52;
  Label(popup, "TitleShadow", title, 44, {2, top - 3, 0}, {size.x - 200, 58}, Color{0, 0, 0, 0.4f},
        engine::ui::TextAlign::Center, true);
  Label(popup, "Title", title, 44, {0, top, 0}, {size.x - 200, 58}, pal::Gold, engine::ui::TextAlign::Center, true);
  Deco(Box(popup, "TitleLine", {0, top - 36, 0}, {size.x * 0.42f, 2}, kHairline, 1));
  return popup;
}

// The button starts at kCloseHiddenY relative to a zero-sized anchor, so its hidden and resting
// heights are offsets from the anchor. The more-games layout subtracts its closeRestY from the
// anchor's height for that reason.
Node* CloseButton(Node* body, Vec3 anchor, const std::string& name, const std::string& command,
                  std::function<void(const std::string&)> handler) {
  Node* a = body->AddChild("CloseAnchor");
  a->localPosition = anchor;
  a->size = {0, 0};
  Node* close = CommandButton(a, name, "\xC3\x97", command, {0, popup::kCloseHiddenY, 0}, {64, 64}, std::move(handler),
                              kCloseRed);
  // Half of the 64-pixel side, which makes the button round.
  close->image()->cornerRadius = 32;
  if (Node* label = close->Find("Label")) {
    label->text()->fontSize = 40;
    label->text()->color = pal::Text;
  }
  return close;
}

Node* SpriteButton(Node* parent, const std::string& name, engine::SpritePtr sprite, const std::string& command, Vec3 pos,
                   Vec2 size, std::function<void(const std::string&)> handler) {
  Node* n = Picture(parent, name, std::move(sprite), pos, size);
  n->image()->preserveAspect = false;
  auto& b = n->AddButton(command);
  b.disabledTint = Color{0.6f, 0.6f, 0.6f, 0.7f};
  // The closure owns copies of the handler and command, since it outlives this call; an empty
  // handler makes the click do nothing.
  b.onClick = [handler = std::move(handler), command] {
    if (handler) handler(command);
  };
  return n;
}

Image DrawGoldFace(int w, int h) {
  Image img(w, h);
  const float r = h * 0.42f;
  // The dark base reaches the bottom edge while the face stops 8 pixels short, leaving a lip that
  // looks like thickness.
  assets::FillRoundedRect(img, 0, 6, static_cast<float>(w), h - 6.0f, r, Color::Rgba8(150, 88, 14));
  assets::FillVerticalGradient(img, 0, 0, static_cast<float>(w), h - 8.0f, Color::Rgba8(255, 222, 110),
                               Color::Rgba8(230, 150, 34), r);
  assets::FillRoundedRect(img, 14, 6, w - 28.0f, (h - 8.0f) * 0.38f, r * 0.7f, Color{1, 1, 1, 0.22f});
  assets::StrokeRoundedRect(img, 0, 0, static_cast<float>(w), h - 8.0f, r, 2, Color::Rgba8(255, 240, 180, 200));
  return img;
}

Image DrawPlate(int w, int h, float radius) {
  Image img(w, h);
  assets::FillRoundedRect(img, 0, 0, static_cast<float>(w), static_cast<float>(h), radius, Color{1.0f, 0.84f, 0.3f, 0.6f});
  assets::FillVerticalGradient(img, 2, 2, w - 4.0f, h - 4.0f, Color::Rgba8(14, 56, 34), Color::Rgba8(6, 30, 18),
                               radius - 2);
  assets::FillRoundedRect(img, 6, 4, w - 12.0f, h * 0.4f, radius * 0.8f, Color{1, 1, 1, 0.03f});
  return img;
}

Image DrawRing(int size, float thickness) {
  Image img(size, size);
  const float c = size * 0.5f;
  // A filled disc, so the ring's middle is tinted dark too.
  assets::FillCircle(img, c, c + 3, c - 1, Color{0, 0, 0, 0.35f});
  assets::StrokeCircle(img, c, c, c - 1, thickness, pal::Gold);
  assets::StrokeCircle(img, c, c, c - thickness - 1, 2, Color::Rgba8(255, 240, 180, 160));
  return img;
}

// Searches the game's library, or the default one when there is no GameUtility or it has no
// library. Empty entries are skipped, and an unknown name gives null.
engine::SpritePtr CardFace(const std::string& name) {
  const GameUtility* g = GameUtility::Inst;
  const auto& cards = g && g->library ? g->library->cards : assets::Default()->cards;
  for (const auto& c : cards)
    if (c && c->name == name) return c;
  return nullptr;
}

}  // namespace layouts::chrome
