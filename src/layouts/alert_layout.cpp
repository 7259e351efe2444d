/*
 * Builds a modal dialog from a request and wires it to an AlertUI component. The nodes that
 * component works with are stored in its fields, and a press on any button comes back to its
 * OnAlertButtonClick as a command word. The button row is laid out from the number of buttons
 * asked for, so it stays centred for any mix.
 */
#include "layouts/alert_layout.hpp"

#include <algorithm>
#include <vector>

#include "layouts/widgets.hpp"
#include "screens/alert_ui.hpp"

namespace layouts {

using engine::Node;

namespace {
constexpr engine::Vec2 kPanelSize{560, 300};
constexpr float kRowWidth = 500;
constexpr float kCrowdedRowWidth = 524;  // when four or five buttons share the row
constexpr float kRowY = -95;
constexpr float kButtonHeight = 60;
constexpr float kButtonGap = 16;
constexpr float kWidestButton = 170;
constexpr engine::Color kBackdrop{0, 0, 0, 0.6f};
constexpr engine::Color kPanelFill = engine::Color::Rgba8(16, 30, 24);
constexpr engine::Color kSecondaryButton = engine::Color::Rgba8(150, 162, 156);
}  // namespace

AlertUI* ShowAlert(Node& parent, const AlertRequest& request) {
  engine::BuildScope scope;
  Node* root = parent.AddChild("Alert");
  root->size = {1280, 720};
  auto* alert = root->AddComponent<AlertUI>();
  // The buttons' handler keeps this Ref, so a press after the dialog has gone does nothing.
  engine::Ref<AlertUI> ref(alert);
  auto handler = [ref](const std::string& command) {
    if (AlertUI* a = ref.get()) a->OnAlertButtonClick(command);
  };

  // Full canvas and hit by pointers, so nothing behind the dialog can be touched.
  alert->_blurBG = Box(root, "Backdrop", {}, {1280, 720}, kBackdrop);

  Node* panel = Box(root, "Panel", {}, kPanelSize, palette::Gold, 26);
  panel->localScale = engine::Vec3::zero();  // grows in as the dialog opens
  alert->_rect = panel;
  Box(panel, "Fill", {}, {kPanelSize.x - 6, kPanelSize.y - 6}, kPanelFill, 24);
  alert->title = Label(panel, "Title", request.title, 34, {0, 105, 0}, {kRowWidth, 50}, palette::Gold,
                       engine::ui::TextAlign::Center, true);
  alert->msg = Label(panel, "Message", request.message, 26, {0, 15, 0}, {kRowWidth, 120}, palette::Text);

  struct ButtonPlan {
    const char* name;
    const char* caption;
    const char* command;
    bool shown;
    engine::Color color;
    engine::Ref<Node> AlertUI::*field;
  };
  // Table order is the order from left to right. The member pointer says which AlertUI field
  // receives each button.
  const ButtonPlan plans[] = {
      {"Ok", "OK", "ok", request.ok, palette::Button, &AlertUI::OkBtn},
      {"Yes", "Yes", "yes", request.yes, palette::Button, &AlertUI::YesBtn},
      {"FreeChips", "Free Chips", "freechips", request.freeChips, palette::Button, &AlertUI::FreeBtn},
      {"Cancel", "Cancel", "cancel", request.cancel, kSecondaryButton, &AlertUI::CancleBtn},
      {"Close", "Close", "close", request.close, kSecondaryButton, &AlertUI::CloseBtn},
  };
  const int shown = static_cast<int>(std::count_if(std::begin(plans), std::end(plans), [](auto& s) { return s.shown; }));
  const float row = shown >= 4 ? kCrowdedRowWidth : kRowWidth;
  const float gap = shown >= 4 ? kButtonGap / 2 : kButtonGap;
  // Two buttons would get (500 - 16) / 2 = 242 and are held at 170; five get (524 - 32) / 5 =
  // 98.4. The test for zero avoids a division by zero.
  const float width = shown > 0 ? std::min(kWidestButton, (row - gap * static_cast<float>(shown - 1)) / shown) : 0;
  // The centre of the first button. Two buttons of 170 with a gap of 16 span 356, so they stand at
  // -93 and 93.
  float x = -(width * static_cast<float>(shown) + gap * static_cast<float>(std::max(0, shown - 1))) / 2 + width / 2;
  for (const ButtonPlan& s : plans) {
    Node* b = CommandButton(panel, s.name, s.caption, s.command, {s.shown ? x : 0, kRowY, 0},
                            {s.shown ? width : kWidestButton, kButtonHeight}, handler, s.color);
    // Narrow buttons take a smaller caption rather than breaking a word.
    if (Node* label = b->Find("Label"); label && label->text() && s.shown)
      label->text()->fontSize = std::min(label->text()->fontSize, static_cast<int>(width / 5));
    b->SetActive(s.shown);
    // Hidden buttons are stored too, so all five fields are set whatever was requested.
    alert->*s.field = b;
    if (s.shown) x += width + gap;
  }

  root->SetAsLastSibling();
  return alert;
}

}  // namespace layouts
