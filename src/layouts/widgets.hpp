#pragma once
// Small builders the screen templates share, so every screen gets the same look.
#include <functional>
#include <string>

#include "engine/image.hpp"
#include "engine/node.hpp"

namespace layouts {

namespace palette {
constexpr engine::Color Felt = engine::Color::Rgba8(22, 92, 56);
constexpr engine::Color FeltDark = engine::Color::Rgba8(14, 64, 38);
constexpr engine::Color Panel = engine::Color::Rgba8(10, 20, 16, 200);
constexpr engine::Color Gold = engine::Color::Rgba8(246, 201, 80);
constexpr engine::Color Button = engine::Color::Rgba8(226, 160, 40);
constexpr engine::Color ButtonText = engine::Color::Rgba8(40, 24, 6);
constexpr engine::Color Text = engine::Color::Rgba8(245, 245, 240);
constexpr engine::Color Muted = engine::Color::Rgba8(190, 205, 195);
}  // namespace palette

engine::Node* Box(engine::Node* parent, const std::string& name, engine::Vec3 pos, engine::Vec2 size,
                  engine::Color color, float radius = 0);
engine::Node* Label(engine::Node* parent, const std::string& name, const std::string& text, int fontSize,
                    engine::Vec3 pos, engine::Vec2 size, engine::Color color = palette::Text,
                    engine::ui::TextAlign align = engine::ui::TextAlign::Center, bool bold = false);
engine::Node* Picture(engine::Node* parent, const std::string& name, engine::SpritePtr sprite, engine::Vec3 pos,
                      engine::Vec2 size);
// A rounded button with a caption; `handler` receives the command.
engine::Node* CommandButton(engine::Node* parent, const std::string& name, const std::string& caption,
                            const std::string& command, engine::Vec3 pos, engine::Vec2 size,
                            std::function<void(const std::string&)> handler,
                            engine::Color color = palette::Button);
// How a button or card answers the pointer: lit while a mouse is over it, pushed in while it is
// held. A node with a child called "Hover", or a button with a sheen radius, shows that child
// (a card, whose tint means something), made when first wanted; any other takes a lighter or
// darker colour and a small change of size.
// ScreenRoot installs one; the first alive does the work for every screen and popup.
void InstallPointerLooks(engine::Node* root);
inline constexpr engine::Color kHoverSheen{1, 1, 1, 0.22f};
inline constexpr engine::Color kPressShade{0, 0, 0, 0.22f};

// The full-canvas root of a screen.
engine::Node* ScreenRoot(engine::Node& parent, const std::string& name, engine::Color background);

// The scene's busy indicator, hidden until a screen switches it on.
void BuildPreloader(engine::Node* root);

}  // namespace layouts
