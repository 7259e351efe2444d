#include "layouts/match_panels.hpp"

#include <memory>
#include <string>

#include "assets/raster.hpp"
#include "engine/image.hpp"
#include "layouts/widgets.hpp"
#include "effects/shine_animation.hpp"
#include "table_ui/back_to_lobby.hpp"
#include "table_ui/winner_popup_script.hpp"

using engine::Color;
using engine::Node;
using engine::Vec2;
using engine::Vec3;
namespace pal = layouts::palette;

namespace layouts {

namespace {
constexpr Color kWinChips = Color::Rgba8(120, 220, 120);
constexpr Color kLossChips = Color::Rgba8(236, 110, 96);
// The two partnerships apart, and the winners' glows (taller than a row) clear of each other.
constexpr float kRowY[4] = {134, 64, -6, -68};
constexpr float kGlowHeight = 68;

void BuildRow(Node* popup, WinnerPopupScript* script, size_t i) {
  const bool winningSide = i < 2;
  Node* row = popup->AddChild("Row" + std::to_string(i));
  row->localPosition = {0, kRowY[i], 0};
  row->size = {640, 60};
  Node* glow = Box(row, "Glow", {}, {656, kGlowHeight}, Color{1.0f, 0.84f, 0.3f, 0.45f}, 20);
  Box(row, "Plate", {}, {640, 60}, winningSide ? Color{1, 1, 1, 0.10f} : Color{0, 0, 0, 0.28f}, 14);
  Node* picture = Picture(row, "Picture", nullptr, {-282, 0, 0}, {50, 50});
  Node* name = Label(row, "Name", "", 24, {-100, 0, 0}, {300, 40}, pal::Text, engine::ui::TextAlign::Left, true);
  name->text()->translate = false;
  Node* chips = Label(row, "Chips", "", 26, {210, 0, 0}, {180, 40}, winningSide ? kWinChips : kLossChips,
                      engine::ui::TextAlign::Right, true);
  // A slanted glint that sweeps the winners' plates from end to end now and then.
  Node* shine = Box(row, "Shine", {-290, 0, 0}, {22, 64}, Color{1, 1, 0.92f, 0.38f}, 8);
  shine->localEulerAngles = {0, 0, -24};
  shine->image()->raycastTarget = false;
  auto* glint = shine->AddComponent<ShineClip>();
  glint->seconds = 0.8f;
  glint->sweepX = 580;
  auto* shineAnim = shine->AddComponent<ShineAnimation>();
  shineAnim->_animator = glint;
  script->player_profile[i] = picture;
  script->player_name[i] = name;
  script->chips_text[i] = chips;
  script->allAnimClip[i] = glow;
  script->shine[i] = shine;
}

// A switch picture: a pill with its knob at the end it points to.
engine::SpritePtr SwitchSprite(bool on) {
  constexpr int kW = 96, kH = 48;
  auto img = std::make_shared<engine::Image>(kW, kH);
  assets::FillRoundedRect(*img, 0, 0, kW, kH, kH / 2.0f, on ? Color::Rgba8(64, 186, 92) : Color::Rgba8(128, 132, 136));
  const float r = kH / 2.0f - 4;
  const float cx = on ? kW - kH / 2.0f : kH / 2.0f;
  assets::FillCircle(*img, cx, kH / 2.0f, r, Color::Rgba8(250, 250, 246));
  return engine::Sprite::Create(on ? "SwitchOn" : "SwitchOff", img);
}

// A full-width row of the menu: its caption on the left, its switch on the right.
Node* SwitchRow(Node* panel, const std::string& name, const std::string& caption, const std::string& command,
                float y, BackToLobby* menu, engine::SpritePtr sprite) {
  Node* row = Box(panel, name, {-170, y, 0}, {290, 72}, Color{1, 1, 1, 0.08f}, 18);
  engine::Ref<BackToLobby> ref(menu);
  row->AddButton(command).onClick = [ref, command] {
    if (ref) ref->OnLobbyBtnClick(command);
  };
  Label(row, "Label", caption, 28, {-40, 0, 0}, {190, 40}, pal::Text, engine::ui::TextAlign::Left, true);
  return Picture(row, "Switch", std::move(sprite), {90, 0, 0}, {88, 44});
}
}  // namespace

WinnerPopupScript* BuildWinnerPopup(Node& playingRoot) {
  engine::BuildScope scope;
  Node* root = playingRoot.AddChild("WinnerPopup");
  root->size = {1280, 720};
  Node* backdrop = Box(root, "Backdrop", {}, {1280, 720}, Color{0, 0, 0, 0.62f});
  // Unseen until SetWinner fades it in, but it already keeps fingers off the finished table.
  backdrop->opacity = 0;

  Node* popup = root->AddChild("Popup");
  popup->size = {760, 480};
  Node* frame = Box(popup, "Frame", {}, {772, 492}, pal::Gold, 34);
  Box(frame, "Face", {}, {760, 480}, Color::Rgba8(14, 42, 28, 250), 28);
  Node* heading = Label(popup, "Heading", "", 38, {0, 198, 0}, {700, 50}, pal::Gold, engine::ui::TextAlign::Center, true);

  auto* script = root->AddComponent<WinnerPopupScript>();
  script->box = frame;
  script->_blurBG = backdrop;
  script->_blurPopup = popup;
  script->heading = heading;
  for (size_t i = 0; i < 4; ++i) BuildRow(popup, script, i);
  Box(popup, "Divider", {0, 27, 0}, {600, 2}, Color{1, 1, 1, 0.25f});
  // Why the match went as it did, and what it did to the user's chips.
  Box(popup, "Summary", {0, -134, 0}, {640, 66}, Color{0, 0, 0, 0.30f}, 14);
  script->resultLine = Label(popup, "ResultLine", "", 24, {0, -119, 0}, {620, 30}, pal::Gold, engine::ui::TextAlign::Center, true);
  // It carries the bidder's name, so it is put together in the player's language.
  script->resultLine->text()->translate = false;
  script->chipsLine = Label(popup, "ChipsLine", "", 21, {0, -149, 0}, {620, 28}, pal::Text, engine::ui::TextAlign::Center);

  engine::Ref<WinnerPopupScript> ref(script);
  auto choose = [ref](const std::string& command) {
    if (ref) ref->SelectGameOption(command == "1" ? 1 : command == "2" ? 2 : 0);
  };
  CommandButton(popup, "Next", "Next match", "0", {-250, -200, 0}, {220, 56}, choose);
  auto reviewCommand = [ref](const std::string& command) {
    if (ref) ref->OnReviewButton(command);
  };
  CommandButton(popup, "Review", "Review", "review", {0, -200, 0}, {220, 56}, reviewCommand, Color::Rgba8(120, 150, 90));
  CommandButton(popup, "Lobby", "Lobby", "1", {250, -200, 0}, {220, 56}, choose, Color::Rgba8(90, 170, 200));
  // Under the frame, apart from the three every table offers: the practice table's own.
  script->againButtons.emplace_back(
      CommandButton(popup, "Again", "Play this deal again", "2", {0, -282, 0}, {320, 52}, choose, Color::Rgba8(200, 160, 60)));

  // The review of the match, over the popup: the costliest decisions, the bidding, each trick.
  // Below the header strip, whose menu stays over every popup.
  Node* review = Box(root, "ReviewPanel", {0, -10, 0}, {1100, 600}, Color::Rgba8(12, 34, 24), 26);
  Box(review, "Edge", {}, {1094, 594}, Color{1, 1, 1, 0.04f}, 23);
  Label(review, "Title", "Review", 32, {0, 258, 0}, {600, 44}, pal::Gold, engine::ui::TextAlign::Center, true);
  constexpr int kReviewLines = 14;
  // The lines carry the players' names: they are put together in the player's language.
  for (int i = 0; i < kReviewLines; ++i) {
    Node* line = Label(review, "Line" + std::to_string(i), "", 19, {0, 208.0f - 33.0f * i, 0}, {1040, 30},
                       i == 0 ? pal::Gold : pal::Text, engine::ui::TextAlign::Left);
    line->text()->translate = false;
    script->reviewLines.emplace_back(line);
  }
  CommandButton(review, "Close", "Close", "close", {0, -256, 0}, {200, 52}, reviewCommand);
  script->againButtons.emplace_back(
      CommandButton(review, "Again", "Play this deal again", "2", {300, -256, 0}, {320, 52}, choose, Color::Rgba8(200, 160, 60)));
  review->SetActive(false);
  script->reviewPanel = review;
  return script;
}

BackToLobby* BuildBackToLobby(Node& playingRoot) {
  engine::BuildScope scope;
  Node* menuRoot = playingRoot.AddChild("Menu");
  menuRoot->size = {0, 0};
  auto* menu = menuRoot->AddComponent<BackToLobby>();
  engine::Ref<BackToLobby> ref(menu);

  Node* backdrop = Box(menuRoot, "Backdrop", {}, {1280, 720}, Color{0, 0, 0, 0.55f});
  backdrop->SetActive(false);

  // Anchored at its right edge: closed, the whole panel lies past the canvas's left edge (-640);
  // open, its right edge is at -293, and the extra width on the left covers the overshoot of the
  // bounce.
  Node* panel = Box(menuRoot, "Panel", {BackToLobby::kClosedX, 0, 0}, {420, 720}, Color::Rgba8(12, 34, 24));
  panel->pivot = {1.0f, 0.5f};
  Box(panel, "Edge", {-2, 0, 0}, {4, 720}, pal::Gold);
  Label(panel, "Title", "Menu", 36, {-170, 290, 0}, {300, 50}, pal::Gold, engine::ui::TextAlign::Center, true);

  menu->sounds = {SwitchSprite(true), SwitchSprite(false)};
  menu->_rect = panel;
  menu->_blurBG = backdrop;
  menu->soundOnOff = SwitchRow(panel, "Sound", "Sound", "sound", 200, menu, menu->sounds[0]);
  menu->viabrateOnOff = SwitchRow(panel, "Vibrate", "Vibrate", "vibrate", 118, menu, menu->sounds[0]);
  menu->oneClickOnOff = SwitchRow(panel, "OneClick", "Play with one click on a raised card", "oneclick", 36, menu,
                                  menu->sounds[0]);
  if (Node* label = menu->oneClickOnOff->parent()->Find("Label"); label && label->text()) {
    label->text()->fontSize = 17;
    label->localPosition.y = 0;
    label->size = {190, 60};
  }
  auto click = [ref](const std::string& command) {
    if (ref) ref->OnLobbyBtnClick(command);
  };
  // The pace: one press goes from one to the other.
  Node* pace = CommandButton(panel, "Pace", "Pace: Normal", "pace", {-170, -42, 0}, {290, 60}, click,
                             Color::Rgba8(64, 120, 150));
  menu->paceText = pace->Find("Label");
  if (menu->paceText && menu->paceText->text()) {
    menu->paceText->text()->fontSize = 24;
    menu->paceText->text()->color = pal::Text;
  }
  // The robots' level, in the pace's own look: one press goes from one to the other.
  Node* robotsButton = CommandButton(panel, "Robots", "Robots: Classic", "robots", {-170, -112, 0}, {290, 60}, click,
                                     Color::Rgba8(92, 104, 160));
  menu->robotsText = robotsButton->Find("Label");
  if (menu->robotsText && menu->robotsText->text()) {
    menu->robotsText->text()->fontSize = 24;
    menu->robotsText->text()->color = pal::Text;
  }
  Label(panel, "RobotsNote", "A new level plays from the next match", 15, {-170, -154, 0}, {300, 20}, pal::Muted,
        engine::ui::TextAlign::Center);
  CommandButton(panel, "Lobby", "Lobby", "lobby", {-170, -212, 0}, {260, 60}, click, Color::Rgba8(200, 90, 70));
  CommandButton(panel, "Close", "Close", "back", {-170, -286, 0}, {260, 60}, click);
  // The open menu's backdrop covers the menu button too.
  menuRoot->SetAsLastSibling();
  return menu;
}

}  // namespace layouts
