// The Hi-Lo popup: a felt table with the shown card on the left and the next card's place on
// the right, the stake entry below, and the running game's figures and guess buttons in its
// place while a game runs.
#include "layouts/hilo_layout.hpp"

#include <memory>
#include <string>

#include "app/game_utility.hpp"
#include "assets/card_art.hpp"
#include "assets/raster.hpp"
#include "engine/behaviour.hpp"
#include "engine/image.hpp"
#include "engine/time.hpp"
#include "hilo/hilo_card.hpp"
#include "hilo/hilo_game_script.hpp"
#include "hilo/hilo_rules.hpp"
#include "layouts/widgets.hpp"

using engine::Color;
using engine::Node;
using engine::Vec2;
using engine::Vec3;
using engine::ui::TextAlign;
namespace pal = layouts::palette;

namespace layouts {

namespace {
constexpr Vec2 kPanel{1000, 600};
constexpr Vec2 kCard{150, 210};
constexpr Vec3 kWest{-150, 66, 0};
constexpr Vec3 kStock{150, 66, 0};
constexpr float kColumnX = 385;   // the running game's figures, either side of the table
constexpr Color kBackdrop{0, 0, 0, 0.68f};
constexpr Color kInset{0, 0, 0, 0.22f};
constexpr Color kSlot = Color::Rgba8(8, 40, 24, 230);
constexpr Color kSlotEdge{1.0f, 0.84f, 0.3f, 0.55f};
constexpr Color kFieldFill = Color::Rgba8(250, 247, 236);
constexpr Color kFieldText = Color::Rgba8(36, 30, 20);
constexpr Color kFieldHint = Color::Rgba8(150, 142, 128);
constexpr Color kHigh = Color::Rgba8(92, 190, 104);
constexpr Color kLow = Color::Rgba8(222, 104, 88);
constexpr Color kLoss = Color::Rgba8(255, 132, 112);
constexpr Color kCloseRed = Color::Rgba8(206, 70, 58);

// The table's felt: darker towards the bottom, a gold rim and a fine inner line.
engine::SpritePtr FeltSprite() {
  static const engine::SpritePtr sprite = [] {
    const int w = static_cast<int>(kPanel.x), h = static_cast<int>(kPanel.y);
    auto img = std::make_shared<engine::Image>(w, h);
    assets::FillRoundedRect(*img, 0, 0, static_cast<float>(w), static_cast<float>(h), 34, pal::Gold);
    assets::FillVerticalGradient(*img, 6, 6, static_cast<float>(w - 12), static_cast<float>(h - 12),
                                 Color::Rgba8(30, 112, 70), Color::Rgba8(10, 50, 30), 29);
    assets::StrokeRoundedRect(*img, 16, 16, static_cast<float>(w - 32), static_cast<float>(h - 32), 22, 2,
                              Color{1.0f, 0.84f, 0.3f, 0.35f});
    return engine::Sprite::Create("HiLoFelt", img);
  }();
  return sprite;
}

engine::SpritePtr SuitSprite(char suit) {
  static engine::SpritePtr sprites[4];
  for (int i = 0; i < 4; ++i)
    if (assets::kSuits[i] == suit) {
      if (!sprites[i])
        sprites[i] =
            engine::Sprite::Create(std::string("HiLoSuit") + suit,
                                   std::make_shared<engine::Image>(assets::DrawSuitSymbol(suit, 64)));
      return sprites[i];
    }
  return nullptr;
}

// The stake field draws its text, or its prompt while empty, and a blinking caret while it has
// the focus: the field itself is only text and focus.
class StakeFieldView : public engine::Behaviour {
 public:
  engine::Ref<Node> value, caret;

 private:
  std::string measured_ = "\x01";  // the text the caret was last placed after

 public:
  void Update() override {
    engine::ui::InputField* field = node().inputField();
    if (!field || !value || !value->text()) return;
    const bool empty = field->text.empty();
    const std::string& shown = empty ? field->placeholder : field->text;
    engine::ui::Text& t = *value->text();
    if (t.text != shown) t.text = shown;
    t.color = empty ? kFieldHint : kFieldText;
    t.bold = !empty;
    t.fontSize = empty ? 24 : 32;
    if (caret) {
      const bool on = field->focused && static_cast<int>(engine::Time::realtimeSinceStartup * 2) % 2 == 0;
      caret->SetActive(on);
      if (on && measured_ != field->text) {
        measured_ = field->text;
        // Just after the digits, which are centred on the value label; before the prompt.
        const float width = assets::MeasureText(shown, static_cast<float>(t.fontSize), t.bold);
        caret->localPosition.x = value->localPosition.x + (empty ? -width / 2 - 6 : width / 2 + 4);
      }
    }
  }
};

Node* Slot(Node* parent, const std::string& name, Vec3 pos, const std::string& caption) {
  Node* edge = Box(parent, name, pos, {kCard.x + 12, kCard.y + 12}, kSlotEdge, 16);
  edge->image()->raycastTarget = false;
  Node* fill = Box(edge, "Fill", {}, {kCard.x + 6, kCard.y + 6}, kSlot, 13);
  fill->image()->raycastTarget = false;
  Label(parent, name + "Caption", caption, 22, {pos.x, pos.y - kCard.y / 2 - 28, 0}, {240, 30}, pal::Muted,
        TextAlign::Center, true);
  return edge;
}

// One figure of the running game: a caption over its value on a dark plate.
Node* Figure(Node* parent, const std::string& name, const std::string& caption, Vec3 pos) {
  Node* plate = Box(parent, name + "Plate", pos, {190, 80}, Color{0, 0, 0, 0.32f}, 16);
  plate->image()->raycastTarget = false;
  Label(plate, "Caption", caption, 19, {0, 20, 0}, {180, 26}, pal::Muted, TextAlign::Center, false);
  return Label(plate, name, "", 30, {0, -12, 0}, {180, 40}, pal::Gold, TextAlign::Center, true);
}

// Before a game: the balance to stake from, and what the stake typed so far would win.
class StakePreview : public engine::Behaviour {
 public:
  engine::Ref<Node> field, balance, prize;

  void Update() override {
    const GameUtility* g = GameUtility::Inst;
    if (!g || !field || !field->inputField()) return;
    Set(balance, GameUtility::FormatNumber(g->_profileInfo.myInfo->chip));
    const auto stake = hilo::ParseStake(field->inputField()->text);
    Set(prize, stake ? GameUtility::FormatNumber(hilo::Payout(*stake, g->HiLoRewardXChips)) : "-");
  }

 private:
  static void Set(const engine::Ref<Node>& label, const std::string& value) {
    if (label && label->text() && label->text()->text != value) label->text()->text = value;
  }
};

// The guesses still needed, large, in a gold ring.
Node* CountBadge(Node* parent, Vec3 pos) {
  Label(parent, "AvailableCountCaption", "Right guesses\nto go", 19, {pos.x, pos.y + 108, 0}, {190, 50},
        pal::Muted);
  Node* ring = Box(parent, "AvailableCountTextPlate", pos, {150, 150}, pal::Gold, 75);
  ring->image()->raycastTarget = false;
  Box(ring, "Fill", {}, {136, 136}, Color::Rgba8(12, 46, 28), 68)->image()->raycastTarget = false;
  return Label(ring, "AvailableCountText", "", 56, {0, 2, 0}, {140, 70}, pal::Gold, TextAlign::Center, true);
}

// The values from lowest to highest as the cards show them: the order is not the usual one.
std::string RankOrder() {
  std::string out = "Card order, lowest to highest:  ";
  for (int v = 1; v <= 8; ++v) out += assets::CardIndexLabel(v) + (v < 8 ? "  <  " : "");
  return out;
}

HiLoCard* MakeCard(Node& parent, const engine::SpritePtr& back) {
  engine::BuildScope scope;
  Node* n = parent.AddChild("Card");
  n->size = kCard;
  Node* shadow = Box(n, "Shadow", {6, -8, 0}, kCard, Color{0, 0, 0, 0.35f}, 12);
  shadow->image()->raycastTarget = false;
  Node* face = Picture(n, "Face", nullptr, {}, kCard);
  face->image()->raycastTarget = false;
  auto* cell = n->AddComponent<HiLoCard>();
  cell->card_img = face;
  cell->close_card = back;
  cell->canvas = n;
  return cell;
}
}  // namespace

Node* BuildHiLoScreen(Node& parent) {
  engine::BuildScope scope;
  GameUtility* g = GameUtility::Inst;
  const int32_t x = g ? g->HiLoRewardXChips : 5;
  const engine::SpritePtr back = g ? g->cardBack : nullptr;

  Node* root = parent.AddChild("HiLo");
  root->size = {1280, 720};
  auto* script = root->AddComponent<HiLoGameScript>();
  engine::Ref<HiLoGameScript> ref(script);
  auto handler = [ref](const std::string& command) {
    if (ref) ref->HiLoButtons(command);
  };

  // Full canvas and hit by pointers: the lobby behind cannot be touched while the game is up.
  script->_blurBG = Box(root, "Backdrop", {}, {1280, 720}, kBackdrop);

  Node* popup = root->AddChild("Popup");
  popup->size = kPanel;
  script->_blurPopup = popup;
  Node* felt = Picture(popup, "Felt", FeltSprite(), {}, kPanel);
  felt->image()->preserveAspect = false;

  // Title with a suit on either side, and the multiplier on a ribbon below it.
  Label(popup, "Title", "Hi-Lo", 60, {0, 252, 0}, {400, 74}, pal::Gold, TextAlign::Center, true);
  Picture(popup, "SuitLeft", SuitSprite('L'), {-150, 254, 0}, {40, 40});
  Picture(popup, "SuitRight", SuitSprite('S'), {150, 254, 0}, {40, 40});
  Node* ribbon = Box(popup, "Ribbon", {0, 199, 0}, {210, 40}, pal::Gold, 20);
  ribbon->image()->raycastTarget = false;
  script->winXText =
      Label(ribbon, "winXText", "", 24, {}, {200, 36}, pal::ButtonText, TextAlign::Center, true);

  // The table: the shown card's place, the next card's place with the deck lying there.
  Node* inset = Box(popup, "Table", {0, 46, 0}, {560, 262}, kInset, 24);
  inset->image()->raycastTarget = false;
  Slot(popup, "WestSlot", kWest, "Shown card");
  Slot(popup, "StockSlot", kStock, "Next card");
  Label(popup, "Versus", "\xE2\x80\xB9\xE2\x80\xB9", 54, {0, kWest.y + 8, 0}, {80, 70},
        Color{1, 1, 1, 0.35f});
  Label(popup, "RankOrder", RankOrder(), 19, {0, -104, 0}, {760, 28}, pal::Muted);
  for (int i = 2; i >= 0; --i) {
    Node* deck = Picture(popup, "Deck" + std::to_string(i), back,
                         {kStock.x + 3.0f * i, kStock.y + 3.0f * i, 0}, kCard);
    deck->image()->preserveAspect = false;
    deck->image()->raycastTarget = false;
  }
  script->westCardRef = Box(popup, "westCardRef", kWest, {0, 0}, Color{0, 0, 0, 0});
  script->stockCardRef = Box(popup, "stockCardRef", kStock, {0, 0}, Color{0, 0, 0, 0});
  for (Node* anchor : {script->westCardRef.get(), script->stockCardRef.get()})
    anchor->image()->raycastTarget = false;
  Node* cards = popup->AddChild("CardContainer");
  cards->size = {0, 0};
  script->CardContainer = cards;
  script->CardPrefeb = [back](Node& p) { return MakeCard(p, back); };

  // Stake entry.
  Node* bet = popup->AddChild("BetSelection");
  bet->size = {0, 0};
  script->BetSelection = bet;
  Label(bet, "Prompt", "How many chips do you stake?", 25, {0, -146, 0}, {700, 34}, pal::Text,
        TextAlign::Center, true);
  Node* field = Box(bet, "BetInputText", {-120, -206, 0}, {320, 62}, kFieldFill, 18);
  auto& input = field->AddInputField();
  input.placeholder = "Tap to enter a stake";
  input.characterLimit = static_cast<int>(hilo::kStakeDigits);
  Picture(field, "Coin", g ? g->coin : nullptr, {-132, 0, 0}, {40, 40})->image()->raycastTarget = false;
  auto* view = field->AddComponent<StakeFieldView>();
  view->value = Label(field, "Value", "", 24, {18, 0, 0}, {260, 50}, kFieldText, TextAlign::Center, false);
  view->caret = Box(field, "Caret", {0, 0, 0}, {3, 36}, kFieldText, 1);
  view->caret->image()->raycastTarget = false;
  view->caret->SetActive(false);
  script->BetInputText = field;
  auto* preview = bet->AddComponent<StakePreview>();
  preview->field = field;
  preview->balance = Figure(bet, "Balance", "Your chips", {-kColumnX, 72, 0});
  preview->prize = Figure(bet, "PrizePreview", "You could win", {kColumnX, 72, 0});
  CommandButton(bet, "playnow", "Play Now", "playnow", {170, -206, 0}, {230, 62}, handler);
  Label(bet, "Rules",
        std::to_string(x) + " right guesses in a row pay " + std::to_string(x) +
            "X the stake; one wrong guess loses it",
        19, {0, -262, 0}, {860, 28}, pal::Muted);

  // The running game.
  Node* info = popup->AddChild("GameInfoObj");
  info->size = {0, 0};
  script->GameInfoObj = info;
  script->BetAmountText = Figure(info, "BetAmountText", "Stake", {-kColumnX, 122, 0});
  script->WinAmountText = Figure(info, "WinAmountText", "Prize", {-kColumnX, 22, 0});
  script->AvailableCountText = CountBadge(info, {kColumnX, 48, 0});
  Node* high = CommandButton(info, "high", "\xE2\x96\xB2 Shown card is higher", "high", {-185, -172, 0},
                             {350, 64}, handler, kHigh);
  Node* low = CommandButton(info, "low", "\xE2\x96\xBC Shown card is lower", "low", {185, -172, 0}, {350, 64},
                            handler, kLow);
  for (Node* b : {high, low})
    if (Node* label = b->Find("Label")) label->text()->fontSize = 25;
  script->btnList = {high, low};
  script->lossText =
      Label(info, "lossText", "", 26, {-130, -246, 0}, {520, 36}, kLoss, TextAlign::Center, true);
  script->ResetBtn = CommandButton(info, "reset", "Play again", "reset", {300, -246, 0}, {200, 50}, handler);

  // The close button drops in from above to the top right corner.
  Node* closeAnchor = popup->AddChild("CloseAnchor");
  closeAnchor->localPosition = {468, 86, 0};
  closeAnchor->size = {0, 0};
  Node* close = CommandButton(closeAnchor, "close", "\xC3\x97", "close", {0, popup::kCloseHiddenY, 0},
                              {64, 64}, handler, kCloseRed);
  close->image()->cornerRadius = 32;
  if (Node* label = close->Find("Label")) {
    label->text()->fontSize = 40;
    label->text()->color = pal::Text;
  }
  script->closeBtn = close;

  root->SetAsLastSibling();
  return root;
}

}  // namespace layouts
