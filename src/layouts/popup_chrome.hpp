#pragma once
// What the secondary popups (profile, settings, rules, more games) share: the dimming backdrop,
// a felt body with a gold rim, a heading, the red close button that drops in, and pictures
// drawn once per process.
#include <functional>
#include <string>

#include "app/popup_panel.hpp"
#include "engine/image.hpp"
#include "engine/node.hpp"

namespace layouts::chrome {

inline constexpr engine::Color kBackdrop{0, 0, 0, 0.68f};
inline constexpr engine::Color kCloseRed = engine::Color::Rgba8(206, 70, 58);
inline constexpr engine::Color kCream = engine::Color::Rgba8(252, 240, 206);
inline constexpr engine::Color kInset{0, 0, 0, 0.28f};
inline constexpr engine::Color kHairline{1.0f, 0.84f, 0.3f, 0.55f};
inline constexpr engine::Color kClear{0, 0, 0, 0};

// One picture per name for the life of the process.
engine::SpritePtr Cached(const std::string& name, const std::function<engine::Image()>& draw);

// The popup's root (full canvas) under `parent`, its backdrop "Backdrop" and its body "Popup"
// of `size` on felt, wired into `panel`'s `_blurBG` and `_blurPopup`. Returns the body.
engine::Node* Body(engine::Node& root, PopupPanel& panel, engine::Vec2 size, const std::string& title);
engine::Node* Root(engine::Node& parent, const std::string& name);

// The round red close button named `name` sending `command`, above the body's top-right corner
// at `anchor`; its local y is the popup's animated value.
engine::Node* CloseButton(engine::Node* body, engine::Vec3 anchor, const std::string& name, const std::string& command,
                          std::function<void(const std::string&)> handler);

// A button node named `name` showing `sprite`, sending `command`.
engine::Node* SpriteButton(engine::Node* parent, const std::string& name, engine::SpritePtr sprite,
                           const std::string& command, engine::Vec3 pos, engine::Vec2 size,
                           std::function<void(const std::string&)> handler);

// An image or label that pointer input passes through.
engine::Node* Deco(engine::Node* n);
engine::Node* Art(engine::Node* parent, const std::string& name, engine::SpritePtr sprite, engine::Vec3 pos,
                  engine::Vec2 size);

// A rounded gold face like the lobby's Play Now, w x h.
engine::Image DrawGoldFace(int w, int h);
// A dark plate with a gold edge, w x h.
engine::Image DrawPlate(int w, int h, float radius);
// A ring of `thickness` in gold.
engine::Image DrawRing(int size, float thickness);
// A card face by name ("S_8") from the shipped deck, or null.
engine::SpritePtr CardFace(const std::string& name);

}  // namespace layouts::chrome
