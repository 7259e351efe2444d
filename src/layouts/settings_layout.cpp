// The settings popup: the switch and choice rows on the felt, each with its icon, and the version line.
#include "layouts/settings_layout.hpp"

#include <array>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "assets/raster.hpp"
#include "engine/language.hpp"
#include "layouts/popup_chrome.hpp"
#include "layouts/widgets.hpp"
#include "screens/setting_ui.hpp"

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
constexpr Vec2 kSize{720, 690};
// Five rows a little closer than a row's height apart, from the top.
constexpr float kRowHeight = 92;
constexpr float kRowTop = 206;
constexpr float kRowStep = 98;
float RowY(int row) { return kRowTop - kRowStep * static_cast<float>(row); }
engine::SpritePtr RowPlate() {
  return ch::Cached("SettingsRow", [] { return ch::DrawPlate(560, static_cast<int>(kRowHeight), 24); });
}

// The switch: a lit green pill with its knob right for on, a grey one with the knob left for off.
Image DrawSwitch(bool on) {
  const int w = 132, h = 64;
  Image img(w, h);
  assets::FillRoundedRect(img, 0, 3, w, h - 3.0f, (h - 3) / 2.0f, Color{0, 0, 0, 0.35f});
  assets::FillVerticalGradient(img, 0, 0, w, h - 4.0f, on ? Color::Rgba8(96, 214, 120) : Color::Rgba8(150, 154, 158),
                               on ? Color::Rgba8(40, 150, 70) : Color::Rgba8(96, 100, 104), (h - 4) / 2.0f);
  assets::StrokeRoundedRect(img, 0, 0, w, h - 4.0f, (h - 4) / 2.0f, 2, Color{1, 1, 1, 0.35f});
  const float r = (h - 4) / 2.0f - 5;
  const float cx = on ? w - (h - 4) / 2.0f : (h - 4) / 2.0f;
  assets::FillCircle(img, cx, (h - 4) / 2.0f + 2, r, Color{0, 0, 0, 0.25f});
  assets::FillCircleShaded(img, cx, (h - 4) / 2.0f, r, [&](float, float y) {
    return y < h * 0.4f ? Color::Rgba8(255, 255, 252) : Color::Rgba8(226, 226, 220);
  });
  assets::DrawText(img, engine::language::Shown(on ? "ON" : "OFF"), on ? 32.0f : w - 34.0f, 17, 24,
                   Color{1, 1, 1, 0.92f}, true, assets::Align::Center);
  return img;
}

// A round icon in cream on a dark disc: a speaker, or a phone between vibration marks.
Image DrawIcon(const std::string& kind) {
  const int s = 96;
  Image img(s, s);
  assets::FillCircle(img, 48, 50, 46, Color{0, 0, 0, 0.3f});
  assets::FillCircle(img, 48, 48, 45, Color::Rgba8(14, 58, 36));
  assets::StrokeCircle(img, 48, 48, 45, 3, pal::Gold);
  const Color ink = ch::kCream;
  if (kind == "sound") {
    assets::FillPolygon(img, {{24, 40}, {36, 40}, {52, 26}, {52, 70}, {36, 56}, {24, 56}}, ink);
    assets::StrokePolyline(img, {{60, 38}, {64, 48}, {60, 58}}, 4, ink);
    assets::StrokePolyline(img, {{68, 30}, {75, 48}, {68, 66}}, 4, ink);
  } else if (kind == "robots") {
    // A robot's head: a square face with two eyes and a grille, an antenna on top.
    assets::StrokePolyline(img, {{48, 30}, {48, 18}}, 3, ink);
    assets::FillCircle(img, 48, 16, 4, pal::Gold);
    assets::FillRoundedRect(img, 26, 30, 44, 38, 8, ink);
    assets::FillRoundedRect(img, 20, 42, 6, 14, 2, ink);
    assets::FillRoundedRect(img, 70, 42, 6, 14, 2, ink);
    assets::FillCircle(img, 38, 45, 5, Color::Rgba8(14, 58, 36));
    assets::FillCircle(img, 58, 45, 5, Color::Rgba8(14, 58, 36));
    for (float x : {36.0f, 44.0f, 52.0f, 60.0f}) assets::FillRoundedRect(img, x - 2, 56, 4, 7, 1, Color::Rgba8(14, 58, 36));
  } else if (kind == "language") {
    // A globe: its rim, a meridian and two parallels.
    assets::StrokeCircle(img, 48, 48, 26, 4, ink);
    std::vector<engine::Vec2> meridian;
    for (int i = 0; i <= 24; ++i) {
      const float a = static_cast<float>(i) / 24 * 6.2831853f;
      meridian.push_back({48 + 11 * std::cos(a), 48 + 26 * std::sin(a)});
    }
    assets::StrokePolyline(img, meridian, 3, ink);
    assets::StrokePolyline(img, {{22, 48}, {74, 48}}, 3, ink);
    assets::StrokePolyline(img, {{27, 36}, {69, 36}}, 3, ink);
    assets::StrokePolyline(img, {{27, 60}, {69, 60}}, 3, ink);
  } else {
    assets::FillRoundedRect(img, 34, 22, 28, 52, 6, ink);
    assets::FillRoundedRect(img, 38, 28, 20, 36, 2, Color::Rgba8(14, 58, 36));
    assets::FillCircle(img, 48, 68, 2.5f, Color::Rgba8(14, 58, 36));
    for (float side : {-1.0f, 1.0f}) {
      const float x = 48 + side * 22;
      assets::StrokePolyline(img, {{x, 34}, {x + side * 5, 40}, {x, 46}, {x + side * 5, 52}, {x, 58}}, 3, ink);
    }
  }
  return img;
}

Node* SwitchRow(Node* popup, const std::string& name, const std::string& caption, const std::string& line, float y,
                const engine::SpritePtr& sprite, const std::function<void(const std::string&)>& handler) {
  Node* row = ch::Art(popup, name + "Row", RowPlate(), {0, y, 0}, {560, kRowHeight});
  ch::Art(row, "Icon", ch::Cached("SettingsIcon_" + name, [name] { return DrawIcon(name); }), {-218, 0, 0}, {72, 72});
  Label(row, "Label", caption, 32, {-40, 14, 0}, {260, 40}, pal::Text, TextAlign::Left, true);
  Label(row, "Line", line, 18, {-40, -20, 0}, {260, 26}, pal::Muted, TextAlign::Left);
  // The switch is the button, named after its command.
  return ch::SpriteButton(row, name, sprite, name, {196, 0, 0}, {120, 58}, handler);
}
// A gold arrow on a dark disc, pointing left or right.
Image DrawArrow(bool right) {
  const int s = 64;
  Image img(s, s);
  assets::FillCircle(img, 32, 34, 30, Color{0, 0, 0, 0.3f});
  assets::FillCircle(img, 32, 32, 29, Color::Rgba8(14, 58, 36));
  assets::StrokeCircle(img, 32, 32, 29, 2.5f, pal::Gold);
  const float d = right ? 1.0f : -1.0f;
  assets::FillPolygon(img, {{32 - 8 * d, 18}, {32 + 12 * d, 32}, {32 - 8 * d, 46}}, pal::Gold);
  return img;
}

// A row whose value steps between arrows: the card deck (its preview and name) or the language.
Node* StepRow(Node* popup, const std::string& name, const std::string& caption, float y,
              const std::function<void(const std::string&)>& handler) {
  Node* row = ch::Art(popup, name + "Row", RowPlate(), {0, y, 0}, {560, kRowHeight});
  Label(row, "Label", caption, 32, {-40, 14, 0}, {260, 40}, pal::Text, TextAlign::Left, true);
  ch::SpriteButton(row, name + "Prev", ch::Cached("SettingsArrowLeft", [] { return DrawArrow(false); }), name + "Prev",
                   {150, 0, 0}, {52, 52}, handler);
  ch::SpriteButton(row, name + "Next", ch::Cached("SettingsArrowRight", [] { return DrawArrow(true); }), name + "Next",
                   {222, 0, 0}, {52, 52}, handler);
  return row;
}

// The card deck: the chosen deck's preview and name between arrows that step through the decks.
void DeckRow(Node* popup, SettingUI& ui, float y, const std::function<void(const std::string&)>& handler) {
  Node* row = StepRow(popup, "deck", "Cards", y, handler);
  // A card's own proportions, so every deck's preview reads as a card.
  ch::Deco(Box(row, "PreviewShadow", {-215, -3, 0}, {56, 78}, Color{0, 0, 0, 0.35f}, 6));
  ui.deckPreview = ch::Deco(Picture(row, "Preview", nullptr, {-218, 0, 0}, {54, 76}));
  ui.deckName = Label(row, "Line", "", 18, {-40, -20, 0}, {260, 26}, pal::Muted, TextAlign::Left);
}

// The language: its name in its own words, or the desktop's, between arrows.
void LanguageRow(Node* popup, SettingUI& ui, float y, const std::function<void(const std::string&)>& handler) {
  Node* row = StepRow(popup, "language", "Language", y, handler);
  ch::Art(row, "Icon", ch::Cached("SettingsIcon_language", [] { return DrawIcon("language"); }), {-218, 0, 0},
          {72, 72});
  ui.languageName = Label(row, "Line", "", 18, {-40, -20, 0}, {260, 26}, pal::Muted, TextAlign::Left);
  ui.languageName->text()->translate = false;
}

// The switches in the language in force: their art carries "ON" and "OFF".
std::array<engine::SpritePtr, 2> SwitchArt() {
  const std::string lang = engine::language::Current();
  return {ch::Cached("SettingsSwitchOn_" + lang, [] { return DrawSwitch(true); }),
          ch::Cached("SettingsSwitchOff_" + lang, [] { return DrawSwitch(false); })};
}
}  // namespace

Node* BuildSettings(Node& parent) {
  engine::BuildScope scope;
  Node* root = ch::Root(parent, "Settings");
  auto* ui = root->AddComponent<SettingUI>();
  engine::Ref<SettingUI> ref(ui);
  auto handler = [ref](const std::string& c) {
    if (ref) ref->OnSettingBtnClick(c);
  };
  Node* popup = ch::Body(*root, *ui, kSize, "Settings");
  ui->switchArt = SwitchArt;
  ui->sounds = SwitchArt();
  ui->soundOnOff = SwitchRow(popup, "sound", "Sound", "Taps, cards and chips", RowY(0), ui->sounds[0], handler);
  ui->viabrateOnOff =
      SwitchRow(popup, "vibrate", "Vibration", "A short shake on your turn", RowY(1), ui->sounds[0], handler);
  // The robots' level: the row's button names the level and goes from one to the other.
  Node* robotsRow = ch::Art(popup, "robotsRow", RowPlate(), {0, RowY(2), 0}, {560, kRowHeight});
  ch::Art(robotsRow, "Icon", ch::Cached("SettingsIcon_robots", [] { return DrawIcon("robots"); }), {-218, 0, 0},
          {72, 72});
  Label(robotsRow, "Label", "Robots", 32, {-40, 14, 0}, {260, 40}, pal::Text, TextAlign::Left, true);
  Label(robotsRow, "Line", "Strong ones plan ahead", 18, {-40, -20, 0}, {260, 26}, pal::Muted,
        TextAlign::Left);
  Node* level = CommandButton(robotsRow, "robots", "Classic", "robots", {186, 0, 0}, {140, 56}, handler,
                              Color::Rgba8(92, 104, 160));
  ui->robotsLevel = level->Find("Label");
  if (ui->robotsLevel && ui->robotsLevel->text()) {
    ui->robotsLevel->text()->fontSize = 24;
    ui->robotsLevel->text()->color = pal::Text;
  }
  DeckRow(popup, *ui, RowY(3), handler);
  LanguageRow(popup, *ui, RowY(4), handler);
  ch::Deco(Box(popup, "Divider", {0, -254, 0}, {480, 2}, ch::kHairline, 1));
  ui->version = Label(popup, "version", "", 22, {0, -276, 0}, {500, 30}, pal::Muted, TextAlign::Center);
  Label(popup, "Credit", "Tarnwick \xC2\xB7 the partnership card game", 18, {0, -302, 0}, {500, 26},
        Color{1, 1, 1, 0.45f});
  ui->closeBtn = ch::CloseButton(popup, {kSize.x / 2 - 34, kSize.y / 2 - 28 - popup::kSettings.closeRestY, 0}, "back", "back", handler);
  root->SetAsLastSibling();
  return root;
}

}  // namespace layouts
