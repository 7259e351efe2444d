/*
 * Builds the lobby's leaderboard popup from a list of rows that is already ranked. The felt,
 * trophy and medals are painted in code and cached as sprites by name, then placed with labels
 * under one new root node. A PopupPanel on that root receives the backdrop, the popup and the
 * close button, and the button's handler calls back into it. Rows are read once during building,
 * so changed scores need a new popup.
 */
#include "layouts/leaderboard_layout.hpp"

#include <map>
#include <string>

#include "app/game_utility.hpp"
#include "app/popup_panel.hpp"
#include "assets/raster.hpp"
#include "engine/language.hpp"
#include "layouts/widgets.hpp"

namespace layouts {

using engine::Color;
using engine::Image;
using engine::Node;
using engine::Vec2;
using engine::Vec3;
using engine::ui::TextAlign;
namespace pal = palette;

namespace {
constexpr Vec2 kPanelSize{760, 620};
constexpr float kRowHeight = 38;
constexpr float kRowGap = 4;
constexpr float kGapHeight = 22;
// Centre of the first row, measured from the popup's middle; later rows step down by 42, row
// height plus gap.
constexpr float kFirstRowY = 146;
constexpr Color kBackdrop{0, 0, 0, 0.65f};
constexpr Color kRowFill = Color::Rgba8(8, 40, 24, 170);
constexpr Color kUserRow = Color::Rgba8(246, 201, 80, 60);
constexpr Color kCloseRed = Color::Rgba8(200, 52, 40);
// Gold, silver and bronze for the first three places.
constexpr Color kMedals[] = {Color::Rgba8(246, 201, 80), Color::Rgba8(200, 208, 214), Color::Rgba8(205, 127, 70)};
constexpr PopupValues kLeaderboardPopup{200, 0.3f, 0.3f, 0.2f, BackKey::Closes, {}};

// The name alone is the key: the first image given under it stays for the whole run and a later
// one is dropped. Two different pictures must therefore never share a name.
engine::SpritePtr Sprite(const std::string& name, Image img) {
  static std::map<std::string, engine::SpritePtr> cache;
  auto& slot = cache[name];
  if (!slot) slot = engine::Sprite::Create(name, std::make_shared<Image>(std::move(img)));
  return slot;
}

Image DrawBoardFelt(int w, int h) {
  Image img(w, h);
  // The gold fills the whole picture and the gradient starts 6 pixels in, so what remains
  // uncovered is the rim.
  assets::FillRoundedRect(img, 0, 0, static_cast<float>(w), static_cast<float>(h), 34, pal::Gold);
  assets::FillVerticalGradient(img, 6, 6, w - 12.0f, h - 12.0f, Color::Rgba8(30, 112, 70), Color::Rgba8(10, 50, 30), 29);
  assets::StrokeRoundedRect(img, 16, 16, w - 32.0f, h - 32.0f, 22, 2, Color{1.0f, 0.84f, 0.3f, 0.35f});
  return img;
}

// A laurel-less trophy: a cup, two handles and a foot, in gold.
Image DrawTrophy(int size) {
  Image img(size, size);
  const float s = static_cast<float>(size);
  const Color gold = pal::Gold, dark = Color::Rgba8(170, 120, 30);
  // The handles come first so that the cup, painted after them, hides their inner halves.
  assets::StrokeCircle(img, s * 0.24f, s * 0.36f, s * 0.13f, s * 0.05f, dark);
  assets::StrokeCircle(img, s * 0.76f, s * 0.36f, s * 0.13f, s * 0.05f, dark);
  assets::FillEllipse(img, s * 0.5f, s * 0.36f, s * 0.28f, s * 0.26f, gold);
  assets::FillRect(img, s * 0.22f, s * 0.12f, s * 0.56f, s * 0.22f, gold);
  assets::FillRect(img, s * 0.45f, s * 0.58f, s * 0.10f, s * 0.16f, dark);
  assets::FillRoundedRect(img, s * 0.30f, s * 0.74f, s * 0.40f, s * 0.12f, s * 0.03f, gold);
  assets::FillEllipse(img, s * 0.42f, s * 0.30f, s * 0.05f, s * 0.12f, Color{1, 1, 1, 0.45f});
  return img;
}

Image DrawMedal(Color c) {
  Image img(64, 64);
  // The dark disc is 3 pixels wider in radius than the coloured one, which leaves a thin outline.
  assets::FillCircle(img, 32, 32, 30, Color::Rgba8(60, 40, 10, 200));
  assets::FillCircle(img, 32, 32, 27, c);
  assets::StrokeCircle(img, 32, 32, 21, 2, Color{1, 1, 1, 0.5f});
  return img;
}
}  // namespace

// Expects rows in ascending rank, since skipped places are found by comparing neighbours.
Node* BuildLeaderboard(Node& parent, const std::vector<LeaderboardManager::Row>& rows) {
  engine::BuildScope scope;
  Node* root = parent.AddChild("Leaderboard");
  root->size = {1280, 720};
  auto* panel = root->AddComponent<PopupPanel>(kLeaderboardPopup);
  engine::Ref<PopupPanel> ref(panel);
  panel->_blurBG = Box(root, "Backdrop", {}, {1280, 720}, kBackdrop);

  Node* popup = root->AddChild("Popup");
  popup->size = kPanelSize;
  Picture(popup, "Felt", Sprite("LeaderboardFelt", DrawBoardFelt(static_cast<int>(kPanelSize.x), static_cast<int>(kPanelSize.y))),
          {}, kPanelSize)
      ->image()
      ->preserveAspect = false;
  panel->_blurPopup = popup;
  Picture(popup, "Trophy", Sprite("LeaderboardTrophy", DrawTrophy(128)), {-230, 254, 0}, {78, 78});
  Label(popup, "Title", "Leaderboard", 44, {0, 254, 0}, {400, 60}, pal::Gold, TextAlign::Center, true);
  Picture(popup, "Trophy2", Sprite("LeaderboardTrophy", DrawTrophy(128)), {230, 254, 0}, {78, 78});
  Label(popup, "Subtitle", "The richest players at the tables, by chips", 20, {0, 210, 0}, {600, 28}, pal::Muted);
  // The name and chips headings use the same x, width and alignment as the labels in the rows;
  // move them together or the columns drift apart.
  Label(popup, "HeadRank", "#", 18, {-300, 180, 0}, {60, 24}, pal::Muted, TextAlign::Center, true);
  Label(popup, "HeadName", "Player", 18, {-100, 180, 0}, {300, 24}, pal::Muted, TextAlign::Left, true);
  Label(popup, "HeadChips", "Chips", 18, {220, 180, 0}, {200, 24}, pal::Muted, TextAlign::Right, true);

  Node* list = popup->AddChild("Rows");
  list->size = {0, 0};
  const auto coin = GameUtility::Inst ? GameUtility::Inst->coin : nullptr;
  // Starts one step too high, at 188, because the loop steps down before placing: the first row
  // lands on 146.
  float y = kFirstRowY + kRowHeight + kRowGap;
  for (size_t i = 0; i < rows.size(); ++i) {
    const auto& r = rows[i];
    y -= kRowHeight + kRowGap;
    // Ranks left out between two rows (the player's place below the top) are shown as such.
    if (i > 0 && r.rank > rows[i - 1].rank + 1) {
      // The dots take 22 extra units. With ranks 1, 2, 3, 9 the third row is at 62, the dots at 26
      // and the fourth row at -2.
      Label(list, "Gap", "\xC2\xB7  \xC2\xB7  \xC2\xB7", 22, {-300, y + 6, 0}, {60, kGapHeight}, pal::Muted,
            TextAlign::Center, true);
      y -= kGapHeight;
    }
    Node* row = Box(list, "Row" + std::to_string(i), {0, y, 0}, {660, kRowHeight}, r.isUser ? kUserRow : kRowFill, 12);
    // The lower bound matters too: a rank of 0 would index before the start of kMedals. Equal
    // ranks get the same medal.
    if (r.rank >= 1 && r.rank <= 3) {
      const size_t m = static_cast<size_t>(r.rank - 1);
      Picture(row, "Medal", Sprite("LeaderboardMedal" + std::to_string(m), DrawMedal(kMedals[m])), {-300, 0, 0},
              {36, 36});
      Label(row, "Rank", std::to_string(r.rank), 20, {-300, 0, 0}, {36, 36}, pal::ButtonText, TextAlign::Center, true);
    } else {
      Label(row, "Rank", std::to_string(r.rank), 22, {-296, 0, 0}, {84, 36}, pal::Muted, TextAlign::Center, true);
    }
    const std::string shown = r.isUser ? engine::language::Format("%s  (you)", {r.name}) : r.name;
    Node* name = Label(row, "Name", shown, 24, {-100, 0, 0}, {300, 36}, r.isUser ? pal::Gold : pal::Text,
                       TextAlign::Left, r.isUser);
    // Player names are not phrases to look up, and the "(you)" form has already gone through the
    // language's Format.
    name->text()->translate = false;
    Picture(row, "Coin", coin, {100, 0, 0}, {28, 28});
    Label(row, "Chips", GameUtility::FormatNumber(r.chips), 24, {220, 0, 0}, {200, 36}, pal::Gold, TextAlign::Right,
          true);
  }
  // With no rows the loop places nothing, and this notice stands under the column headings.
  if (rows.empty())
    Label(popup, "Empty", "No scores yet: play a match to enter the board", 24, {0, 0, 0}, {600, 40}, pal::Muted);

  Node* anchor = popup->AddChild("CloseAnchor");
  // The anchor fixes the corner while the button's own y starts at the hidden offset. At x 356 the
  // 64-wide button reaches 388, 8 past the panel's edge.
  anchor->localPosition = {356, 70, 0};
  anchor->size = {0, 0};
  Node* close = CommandButton(anchor, "close", "\xC3\x97", "close", {0, popup::kCloseHiddenY, 0}, {64, 64},
                              [ref](const std::string&) {
                                if (ref) ref->onCloseScreen();
                              },
                              kCloseRed);
  // Half of the 64 side, which makes the button round.
  close->image()->cornerRadius = 32;
  if (Node* label = close->Find("Label")) {
    label->text()->fontSize = 40;
    label->text()->color = pal::Text;
  }
  panel->closeBtn = close;
  // Puts the popup above the siblings already under the parent.
  root->SetAsLastSibling();
  return root;
}

}  // namespace layouts
