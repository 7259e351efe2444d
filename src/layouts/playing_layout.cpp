// The match screen: the table, the four seats, the deck, the hand, the trump panel, the bid
// popup and the header.
#include <functional>
#include <string_view>

#include "app/game_utility.hpp"
#include "app/preloader.hpp"
#include "assets/decks.hpp"
#include "assets/card_art.hpp"
#include "assets/library.hpp"
#include "assets/raster.hpp"
#include "engine/scenes.hpp"
#include "engine/screen_awake.hpp"
#include "layouts/layouts.hpp"
#include "layouts/match_panels.hpp"
#include "table_ui/back_to_lobby.hpp"
#include "layouts/widgets.hpp"
#include "match/bid_select_popup.hpp"
#include "match/card_distribution.hpp"
#include "match/playing_script.hpp"
#include "effects/rotate_effect.hpp"
#include "table_ui/card_cell.hpp"
#include "match/keyboard_play.hpp"
#include "match/last_trick_view.hpp"
#include "table_ui/winner_popup_script.hpp"
#include "table_ui/player_rend.hpp"

using engine::Node;
using engine::Vec2;
using engine::Vec3;
namespace pal = layouts::palette;

namespace layouts {

namespace {
// Seat views around the table; the user sits at the bottom, play goes anticlockwise.
constexpr Vec3 kSeatPos[4] = {{-470, -262, 0}, {555, 30, 0}, {0, 212, 0}, {-555, 30, 0}};
// Right of centre, so that a full hand of eight leaves the balance beside the user's seat clear.
constexpr Vec3 kHandPos = {80, -262, 0};
// Low enough that the top seat's card and its crown leave the seat's name readable.
constexpr Vec3 kLanding[4] = {{0, -70, 0}, {105, 10, 0}, {0, 90, 0}, {-105, 10, 0}};
constexpr float kLandingTilt[4] = {0, -6, 4, 8};
// The user's hidden card rests past the end of the hand, where the contract and the balance beside
// the seat stay readable.
constexpr Vec3 kHiddenRest[4] = {{470, -250, 0}, {555, -100, 0}, {140, 212, 0}, {-555, -100, 0}};
constexpr Vec3 kBidTag[4] = {{0, 100, 0}, {-110, 60, 0}, {0, -100, 0}, {110, 60, 0}};
// Clear of the bid tag, the hidden card's rest and the hand.
constexpr Vec3 kContractTag[4] = {{140, 40, 0}, {0, 108, 0}, {-140, 40, 0}, {0, 108, 0}};
// Beside each seat on the felt, clear of the hidden card resting under a side seat, of the
// cards in play and of the advertising banner.
constexpr Vec3 kNotePos[4] = {{0, 110, 0}, {-190, -60, 0}, {-190, 0, 0}, {190, -60, 0}};

// A frame around a table card, drawn once: a soft outer glow and a bright gold line.
engine::SpritePtr TakingFrame() {
  static engine::SpritePtr frame = [] {
    constexpr int kW = 78, kH = 98;
    auto img = std::make_shared<engine::Image>(kW, kH);
    assets::StrokeRoundedRect(*img, 0, 0, kW, kH, 12, 5, engine::Color{1.0f, 0.84f, 0.3f, 0.45f});
    assets::StrokeRoundedRect(*img, 3, 3, kW - 6, kH - 6, 9, 3, engine::Color::Rgba8(255, 214, 74));
    return engine::Sprite::Create("TakingFrame", img);
  }();
  return frame;
}

CardCell* MakeCardView(Node& parent, const GameUtility& g) {
  Node* n = parent.AddChild("Card");
  n->size = {100, 128};
  auto& img = n->AddImage();
  img.sprite = g.cardBack;
  // The pointer's look on a hand card, over its face so the tint beneath keeps its meaning.
  n->AddButton().sheenRadius = 9;
  auto* cell = n->AddComponent<CardCell>();
  // The card taking the trick: a gold frame and a crown, whatever suit it is.
  cell->makeTakingMark = [](Node& card) {
    Node* taking = Picture(&card, "Taking", TakingFrame(), {}, {78, 98});
    taking->image()->raycastTarget = false;
    taking->image()->preserveAspect = false;
    Node* badge = Box(taking, "Badge", {0, 50, 0}, {34, 22}, pal::Gold, 11);
    badge->image()->raycastTarget = false;
    Label(badge, "Text", "\u265b", 18, {0, 1, 0}, {34, 22}, pal::ButtonText, engine::ui::TextAlign::Center, true);
    taking->SetActive(false);
    return taking;
  };
  cell->card_img = n;
  cell->card_btn = n;
  cell->close_card = g.cardBack;
  cell->_clips = {g.dealClip, g.playClip};
  cell->_sound.clip = g.dealClip;
  return cell;
}

Node* Anchor(Node* parent, const std::string& name, Vec3 pos, float tilt = 0) {
  Node* a = parent->AddChild(name);
  a->localPosition = pos;
  a->localEulerAngles = {0, 0, tilt};
  a->size = {0, 0};
  return a;
}

PlayerRend* BuildSeat(Node* parent, int i) {
  Node* seat = parent->AddChild("Seat" + std::to_string(i));
  seat->localPosition = kSeatPos[i];
  seat->size = {150, 170};
  Node* glow = Box(seat, "Glow", {0, 8, 0}, {150, 170}, engine::Color{1.0f, 0.84f, 0.3f, 0.55f}, 26);
  Box(seat, "Plate", {0, 8, 0}, {136, 156}, pal::Panel, 20);
  Node* picture = Picture(seat, "Picture", nullptr, {0, 30, 0}, {88, 88});
  Node* name = Label(seat, "Name", "", 22, {0, -40, 0}, {140, 28}, pal::Text, engine::ui::TextAlign::Center, true);
  name->text()->translate = false;
  Node* tag = Box(seat, "BidTag", kBidTag[i], {84, 44}, pal::Gold, 22);
  Node* tagText = Label(tag, "Text", "", 24, {}, {84, 44}, pal::ButtonText, engine::ui::TextAlign::Center, true);
  // The contract of the match at the bidder's seat, where nothing else of the seat lies.
  Node* contract = Box(seat, "Contract", kContractTag[i], {104, 34}, engine::Color::Rgba8(150, 32, 40), 17);
  Box(contract, "Edge", {}, {98, 28}, engine::Color::Rgba8(196, 58, 62), 14);
  Node* contractText = Label(contract, "Text", "", 20, {0, 0, 0}, {104, 30}, pal::Gold, engine::ui::TextAlign::Center, true);
  // "Priya takes 5", beside the seat while the trick flies in.
  Node* note = Box(seat, "Note", kNotePos[i], {190, 40}, engine::Color::Rgba8(10, 20, 16, 230), 20);
  Box(note, "Edge", {0, -17, 0}, {150, 3}, pal::Gold, 1);
  Node* noteText = Label(note, "Text", "", 21, {0, 2, 0}, {186, 32}, pal::Text, engine::ui::TextAlign::Center, true);
  auto* rend = seat->AddComponent<PlayerRend>();
  rend->contractTag = contract;
  rend->contractText = contractText;
  rend->noteTag = note;
  rend->noteText = noteText;
  if (i == 0) {
    // The user's balance, beside the user's own seat.
    Node* chips = Box(seat, "Balance", {140, -44, 0}, {120, 34}, engine::Color{0, 0, 0, 0.45f}, 17);
    Picture(chips, "Coin", GameUtility::Inst ? GameUtility::Inst->coin : nullptr, {-44, 0, 0}, {24, 24});
    rend->balanceText = Label(chips, "Amount", "", 19, {12, 0, 0}, {92, 30}, pal::Gold, engine::ui::TextAlign::Center, true);
  }
  rend->profileImage = picture;
  rend->NameText = name;
  rend->BidText = tagText;
  rend->BidTop = tag;
  rend->glowObj = glow;
  glow->SetActive(false);
  return rend;
}

void BuildBidPopup(Node* root) {
  Node* popup = root->AddChild("BidPopup");
  popup->size = {1280, 720};
  // A light shade, and the panel between the partner's bid tag above and the hand below, so
  // every seat's bid can be read while the user decides. The header stays clear: its commands
  // (a hint, the last trick, the menu) serve while the user bids too.
  Box(popup, "Shade", {0, -30, 0}, {1280, 660}, engine::Color{0, 0, 0, 0.2f});
  Node* bg = Box(popup, "Panel", {0, -32, 0}, {700, 232}, engine::Color::Rgba8(16, 40, 28, 240), 28);
  Box(bg, "Edge", {0, 0, 0}, {694, 226}, engine::Color{1, 1, 1, 0.04f}, 25);
  Label(bg, "Title", "Your bid", 28, {0, 90, 0}, {600, 36}, pal::Gold, engine::ui::TextAlign::Center, true);
  auto* p = popup->AddComponent<BidSelectPopup>();
  p->popupBG = bg;
  for (int i = 0; i < 13; ++i) {
    int row = i < 7 ? 0 : 1;
    int col = row == 0 ? i : i - 7;
    float x = row == 0 ? -270.0f + 90.0f * col : -225.0f + 90.0f * col;
    float y = row == 0 ? 38.0f : -24.0f;
    Node* b = CommandButton(bg, "Bid" + std::to_string(16 + i), std::to_string(16 + i), "", {x, y, 0}, {76, 54},
                            [p, i](const std::string&) { p->SelectBid(i); });
    p->btnList.emplace_back(b);
  }
  p->btnPass = CommandButton(bg, "Pass", "Pass", "", {0, -84, 0}, {180, 46}, [p](const std::string&) { p->SelectBid(-1); },
                             engine::Color::Rgba8(200, 90, 70));
  // The digits typed on the keyboard so far.
  Node* echo = Box(bg, "Typed", {270, 90, 0}, {96, 34}, engine::Color{0, 0, 0, 0.45f}, 17);
  Label(echo, "Text", "", 24, {}, {96, 34}, pal::Gold, engine::ui::TextAlign::Center, true);
  echo->SetActive(false);
  p->typedEcho = echo;
}

// The match header's commands, left to right: the node's name, its caption, the command it
// sends and its width. A command is one more row here; `LayHeader` places the row.
struct HeaderCommand {
  const char* name;
  const char* caption;  // empty: the menu's three bars are drawn instead
  const char* command;
  float width;
  // Reachable over the screen's popups (the bid popup, the result), as the menu is.
  bool overPopups = false;
};
constexpr HeaderCommand kHeaderCommands[] = {
    {"MenuButton", "", "menu", 56, true},
    {"Hint", "Hint", "hint", 70},
    {"Undo", "Undo", "undo", 70},  // the practice table only
    {"Last", "Last", "last", 70},
    {"Share", "Share", "share", 76},
    {"Rate", "Rate", "rateUs", 66},
    {"Settings", "Settings", "settings", 88},
    {"Exit", "Exit", "exit", 66},
};
constexpr float kHeaderRight = 634;  // the row's right edge, clear of the header's end
constexpr float kHeaderGap = 7;
constexpr float kHeaderButtonHeight = 42;

// Right-aligned against the header's end, in list order, each sending its command to `handler`.
// A command kept over the popups lies at its place in the row, on the screen above them.
// A staked table has no Undo: the row closes up without it.
void LayHeader(Node* screen, Node* header, const std::function<void(const std::string&)>& handler, bool practice) {
  auto laid = [practice](const HeaderCommand& c) { return practice || std::string_view(c.command) != "undo"; };
  float width = 0;
  for (const HeaderCommand& c : kHeaderCommands)
    if (laid(c)) width += c.width + kHeaderGap;
  float left = kHeaderRight - (width - kHeaderGap);
  for (const HeaderCommand& c : kHeaderCommands) {
    if (!laid(c)) continue;
    const bool leave = std::string_view(c.command) == "exit";
    Vec3 at{left + c.width / 2, 0, 0};
    if (c.overPopups) at = at + header->localPosition;
    Node* b = CommandButton(c.overPopups ? screen : header, c.name, c.caption, c.command, at,
                            {c.width, kHeaderButtonHeight}, handler, leave ? engine::Color::Rgba8(200, 90, 70) : pal::Button);
    if (!*c.caption)
      for (int i = 0; i < 3; ++i) {
        Node* bar = Box(b, "Bar" + std::to_string(i), {0, 10.0f - 10.0f * i, 0}, {30, 5}, pal::ButtonText, 2);
        bar->image()->raycastTarget = false;
      }
    left += c.width + kHeaderGap;
  }
}

LastTrickView* BuildLastTrick(Node* root) {
  Node* overlay = root->AddChild("LastTrick");
  overlay->size = {1280, 720};
  overlay->takesAllInput = true;
  Node* shade = Box(overlay, "Shade", {}, {1280, 720}, engine::Color{0, 0, 0, 0.5f});
  Node* panel = Box(overlay, "Panel", {0, 30, 0}, {560, 380}, engine::Color::Rgba8(12, 34, 24, 240), 26);
  Label(panel, "Title", "Last trick", 30, {0, 155, 0}, {500, 40}, pal::Gold, engine::ui::TextAlign::Center, true);
  auto* view = overlay->AddComponent<LastTrickView>();
  view->panel = overlay;
  const Vec3 spots[4] = {{0, -70, 0}, {150, 20, 0}, {0, 80, 0}, {-150, 20, 0}};
  for (int i = 0; i < 4; ++i) {
    view->cards.emplace_back(Picture(panel, "Card" + std::to_string(i), nullptr, spots[i], {72, 96}));
    view->seatNames.emplace_back(Label(panel, "Name" + std::to_string(i), "", 16, spots[i] + Vec3{0, -60, 0}, {140, 20},
                                       pal::Muted));
    view->seatNames.back()->text()->translate = false;
  }
  view->caption = Label(panel, "Caption", "", 22, {0, -160, 0}, {520, 30}, pal::Text, engine::ui::TextAlign::Center, true);
  // Anywhere on the overlay dismisses it.
  auto& dismiss = shade->AddButton("close");
  dismiss.onClick = [view] { view->Hide(); };
  auto& dismissPanel = panel->AddButton("close");
  dismissPanel.onClick = [view] { view->Hide(); };
  return view;
}

void BuildPlaying(Node& sceneRoot, const GameUtility& g) {
  Node* root = ScreenRoot(sceneRoot, "Playing", pal::Felt);
  Box(root, "Table", {0, 20, 0}, {1040, 500}, pal::FeltDark, 250);
  Box(root, "TableRim", {0, 20, 0}, {1000, 460}, engine::Color::Rgba8(28, 108, 66), 230);

  auto* ps = root->AddComponent<PlayingScript>();
  auto* cd = root->AddComponent<CardDistribution>();
  ps->BindTable(*cd);
  // A match is watched more than it is touched: the screen stays on until its result is in.
  engine::Ref<PlayingScript> playing(ps);
  root->AddComponent<engine::KeepScreenAwake>()->holds = [playing] { return playing && !playing->resultDeclared(); };
  const GameUtility* gp = &g;
  cd->CardPrefeb = [gp](Node& parent) { return MakeCardView(parent, *gp); };

  // Header: scores, bid, pot and commands.
  Node* header = Box(root, "Header", {0, 330, 0}, {1280, 60}, pal::Panel);
  ps->ScoreTexts.emplace_back(Label(header, "TeamA", "My Team : 0", 22, {-500, 10, 0}, {260, 26}, pal::Text,
                                    engine::ui::TextAlign::Left, true));
  ps->ScoreTexts.emplace_back(Label(header, "TeamB", "Opp Team : 0", 22, {-500, -14, 0}, {260, 26}, pal::Muted,
                                    engine::ui::TextAlign::Left, true));
  ps->HighBidText = Label(header, "HighBid", "Highest Bid  : 00", 22, {-250, 0, 0}, {240, 28}, pal::Gold,
                          engine::ui::TextAlign::Left, true);
  // At no stake the pot only says so, narrower, clear of the practice table's longer command row.
  const bool practice = g._tableInfo.practice;
  Node* pot = practice ? Box(header, "Pot", {-60, 0, 0}, {150, 44}, engine::Color{0, 0, 0, 0.35f}, 22)
                       : Box(header, "Pot", {-20, 0, 0}, {200, 44}, engine::Color{0, 0, 0, 0.35f}, 22);
  ps->_collectRef = Anchor(pot, "CoinTarget", {-75, 0, 0});
  if (!practice) Picture(pot, "Coin", g.coin, {-75, 0, 0}, {34, 34});
  ps->BootAmountText = practice ? Label(pot, "Amount", "0", 24, {}, {140, 40}, pal::Gold, engine::ui::TextAlign::Center, true)
                                : Label(pot, "Amount", "0", 24, {18, 0, 0}, {140, 40}, pal::Gold, engine::ui::TextAlign::Center, true);

  // Seats.
  Node* seats = root->AddChild("Seats");
  seats->size = {0, 0};
  for (int i = 0; i < 4; ++i) ps->PlayerRendList.emplace_back(BuildSeat(seats, i));
  ps->playerRendRef.emplace_back(nullptr);
  ps->playerRendRef.emplace_back(seats);

  // Deck, landing places, table cards.
  Node* deck = Picture(root, "Deck", g.cardBack, {0, 30, 0}, {100, 128});
  cd->deckCardRef = deck;
  Node* landing = root->AddChild("Landing");
  landing->size = {0, 0};
  for (int i = 0; i < 4; ++i) cd->thrownCardRef.emplace_back(Anchor(landing, "Seat" + std::to_string(i), kLanding[i], kLandingTilt[i]));
  Node* tableCards = root->AddChild("TableCards");
  tableCards->size = {0, 0};
  cd->DeckcardParent = tableCards;

  // Trump panel, shown while the user chooses the hidden trump; under the cards it holds.
  Node* trumpPanel = Box(root, "TrumpPanel", {0, -20, 0}, {620, 220}, engine::Color::Rgba8(10, 30, 20, 225), 26);
  Label(trumpPanel, "Title", "Choose your hidden trump", 28, {0, 82, 0}, {600, 40}, pal::Gold, engine::ui::TextAlign::Center, true);
  for (int i = 0; i < 4; ++i) ps->HukamCardsRef.emplace_back(Anchor(trumpPanel, "Place" + std::to_string(i), {-195.0f + 130.0f * i, -22, 0}));
  ps->HukamSectionObj = trumpPanel;

  // Hidden-card rests and the containers cards move in.
  Node* rests = root->AddChild("HiddenRests");
  rests->size = {0, 0};
  for (int i = 0; i < 4; ++i) ps->AllUserHideCardRef.emplace_back(Anchor(rests, "Seat" + std::to_string(i), kHiddenRest[i]));
  Node* hands = root->AddChild("Hands");
  hands->size = {0, 0};
  for (int i = 0; i < 4; ++i) {
    Node* h = hands->AddChild(i == 0 ? "Hand" : "Seat" + std::to_string(i));
    h->size = {0, 0};
    if (i == 0) h->localPosition = kHandPos;
    cd->AllUserCardParent.emplace_back(h);
  }
  cd->userCardRef.emplace_back(Anchor(root, "HandOrientation", kHandPos));

  // Trump indicator: beside the scores, where the match's advertising banner (top right) never
  // covers it, with a caption so a newcomer knows what the symbol means.
  Node* indicator = Box(root, "TrumpIndicator", {-555, 222, 0}, {70, 70}, engine::Color::White(), 14);
  Label(indicator, "Caption", "Trump", 18, {0, -48, 0}, {120, 24}, pal::Gold, engine::ui::TextAlign::Center, true);
  ps->HukumIndicator = indicator;
  for (char s : {'K', 'L', 'F', 'S'}) {
    // In the colours of the deck shown, so the four-colour deck's blue diamonds mark a blue trump.
    auto img = std::make_shared<engine::Image>(assets::DrawSuitSymbol(s, 96, assets::ShownSuitColor(s)));
    ps->HukamSprites.push_back(engine::Sprite::Create(std::string("Suit_") + s, img));
  }

  // Status banner.
  // Below the deck, above the user's hand: it never hides the cards being dealt.
  Node* banner = Box(root, "Banner", {0, -112, 0}, {520, 70}, pal::Panel, 20);
  ps->GameTimerLabel = banner;
  ps->GameTimerText = Label(banner, "Text", "", 30, {}, {500, 60}, pal::Text, engine::ui::TextAlign::Center, true);
  banner->localScale = {0, 0, 0};


  BuildBidPopup(root);
  // The hint's words, over the bid popup's shade: between the bid panel and the hand while the
  // user bids, above the user's own seat while the user plays, clear of the cards either way.
  Node* hint = Box(root, "HintNote", {-430, -150, 0}, {400, 34}, engine::Color{0, 0, 0, 0.6f}, 17);
  engine::ui::Text* said = Label(hint, "Text", "", 20, {}, {384, 30}, pal::Gold, engine::ui::TextAlign::Center, true)->text();
  said->translate = false;
  said->shrinkToFit = true;  // one line in its box, however long the language words it
  hint->SetActive(false);
  cd->hintNote = hint;
  cd->hintWhileBidding = {0, -173, 0};
  cd->hintWhilePlaying = {-430, -150, 0};
  LastTrickView* lastTrick = BuildLastTrick(root);
  root->AddComponent<KeyboardPlay>();
  // Dialogs and coins: drawn above everything the screen holds or adds later (the result popup,
  // the menu, the last trick, the busy indicator), so a dialog is never hidden under what it
  // asks about while it takes the touches meant for that.
  Node* layer = root->AddChild("ScreenRoot");
  layer->size = {1280, 720};
  layer->KeepOnTop();
  ps->PlayingPrefebParent = layer;
  ps->WinnerPopup = &BuildWinnerPopup(*root)->node();
  BackToLobby* menu = BuildBackToLobby(*root);
  menu->dialogLayer = layer;
  engine::Ref<LastTrickView> lastRef(lastTrick);
  engine::Ref<BackToLobby> menuRef(menu);
  LayHeader(root, header, [ps, lastRef, menuRef](const std::string& c) {
    if (c == "last") {
      if (lastRef) lastRef->Show();
    } else if (c == "menu") {
      if (menuRef) menuRef->OpenBackToLobby();
    } else {
      ps->OnHeaderButtonClick(c);
    }
  }, practice);
  BuildPreloader(root);
}
}  // namespace

void RegisterPlaying() {
  engine::Scenes::Register("Playing", [](Node& root) {
    if (GameUtility::Inst) BuildPlaying(root, *GameUtility::Inst);
  });
}

}  // namespace layouts
