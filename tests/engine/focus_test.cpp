// The keyboard's focus on a tree of plain buttons: which controls are stops, the order Tab and
// the arrows go in, what Return and Space press, and what a cover, a pointer and a key area do
// to it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/input.hpp"
#include "support/engine_fixture.hpp"

using namespace engine;
using testsupport::EngineTest;

namespace {

// Reads Return, Space and the arrows as a screen's own shortcuts do.
struct KeyReader : Behaviour {
  std::vector<std::string> seen;
  void Update() override {
    for (KeyCode k : {KeyCode::Return, KeyCode::Space, KeyCode::Left, KeyCode::Right, KeyCode::Tab})
      if (Input::GetKeyDown(k, node())) seen.push_back(KeyName(k));
  }
};

// A click handler that has nothing to do now (a card that may not be played).
struct Declines : Behaviour, IPointerClickHandler {
  void OnPointerClick(PointerEventData&) override {}
  bool AnswersClick() const override { return false; }
};

class FocusTest : public EngineTest {
 protected:
  // A button of the given size about its position, counting its presses in `presses`.
  Node* Button(const std::string& name, Vec2 at, Node* parent = nullptr, Vec2 size = {100, 50}) {
    Node* n = NewNode(name, parent);
    n->localPosition = {at.x, at.y, 0};
    n->size = size;
    n->AddImage();
    n->AddButton(name).onClick = [this, name] { presses.push_back(name); };
    return n;
  }
  static void Press(KeyCode k) {
    Input::QueueKey(k);
    Engine::Step(1.0 / 60);
  }
  static std::string FocusedName() {
    Node* n = Input::Focused();
    return n ? n->name : "-";
  }
  // The names the focus goes through, one key at a time.
  static std::vector<std::string> Walk(KeyCode k, int presses) {
    std::vector<std::string> out;
    for (int i = 0; i < presses; ++i) {
      Press(k);
      out.push_back(FocusedName());
    }
    return out;
  }
  static void Click(Vec2 p) {
    Input::QueuePointerDown(p, Time::realtimeSinceStartup);
    Input::QueuePointerUp(p, Time::realtimeSinceStartup);
    Engine::Step(1.0 / 60);
  }
  std::vector<std::string> presses;
};

using Names = std::vector<std::string>;

// Rows from the top, each from the left, whatever order the tree holds them in; both ways wrap.
TEST_F(FocusTest, TabGoesInReadingOrderAndWrapsBothWays) {
  struct Layout {
    const char* name;
    std::vector<std::pair<std::string, Vec2>> buttons;  // in the tree's order
    Names order;
  };
  const Layout layouts[] = {
      {"a grid built bottom row first", {{"c", {-100, -100}}, {"d", {100, -100}}, {"a", {-100, 100}}, {"b", {100, 100}}},
       {"a", "b", "c", "d"}},
      {"a row slightly uneven", {{"right", {200, 8}}, {"left", {-200, -6}}, {"middle", {0, 0}}},
       {"left", "middle", "right"}},
      {"a column", {{"low", {0, -200}}, {"high", {0, 200}}, {"mid", {0, 0}}}, {"high", "mid", "low"}},
  };
  for (const Layout& l : layouts) {
    SCOPED_TRACE(l.name);
    Engine::Reset();
    for (auto& [name, at] : l.buttons) Button(name, at);
    const int n = static_cast<int>(l.order.size());
    Names forward = l.order;
    forward.push_back(l.order.front());  // past the last, the first again
    EXPECT_EQ(Walk(KeyCode::Tab, n + 1), forward);
    Names back(l.order.rbegin(), l.order.rend());  // from the first, back past it to the last
    back.push_back(l.order.back());
    EXPECT_EQ(Walk(KeyCode::BackTab, n + 1), back);
  }
  Engine::Reset();
  Button("a", {-100, 0});
  Button("b", {100, 0});
  EXPECT_EQ(Walk(KeyCode::BackTab, 1), Names{"b"}) << "Shift+Tab with nothing focused starts at the end";
}

// An arrow goes to the nearest stop that way, those in line first; with none that way, on along
// the reading order.
TEST_F(FocusTest, ArrowsGoToTheNearestStopThatWay) {
  // a   b
  //   c      (wide, below between them)
  // d       e
  Button("a", {-200, 200});
  Button("b", {200, 200});
  Button("c", {0, 0}, nullptr, {500, 50});
  Button("d", {-300, -200});
  Button("e", {300, -200});
  struct Step {
    KeyCode key;
    const char* to;
  };
  const Step steps[] = {
      {KeyCode::Down, "a"},   // nothing focused: the first
      {KeyCode::Right, "b"},  // in line
      {KeyCode::Down, "c"},   // in line below, before e, which is nearly so
      {KeyCode::Down, "d"},   // d and e lie more beside c than below it: on along the order
      {KeyCode::Right, "e"},
      {KeyCode::Up, "b"},     // within 45 degrees above, where c lies too far to the side
      {KeyCode::Left, "a"},
      {KeyCode::Left, "e"},   // nothing that way: back along the order, wrapping
      {KeyCode::Right, "a"},  // nothing that way: on along the order, wrapping
  };
  for (const Step& s : steps) {
    Press(s.key);
    EXPECT_EQ(FocusedName(), s.to) << KeyName(s.key);
  }
}

// Only what a user could see and click is a stop.
TEST_F(FocusTest, OnlyWhatCouldBeClickedIsAStop) {
  struct Case {
    const char* name;
    void (*spoil)(Node& button, Node& other);
  };
  const Case cases[] = {
      {"not interactable", [](Node& b, Node&) { b.button()->interactable = false; }},
      {"inactive", [](Node& b, Node&) { b.SetActive(false); }},
      {"under an inactive parent", [](Node& b, Node&) {
         Node* p = b.parent()->AddChild("box");
         b.SetParent(p);
         p->SetActive(false);
       }},
      {"faded out", [](Node& b, Node&) { b.opacity = 0.01f; }},
      {"too small to see", [](Node& b, Node&) { b.size = {2, 50}; }},
      {"off the canvas", [](Node& b, Node&) { b.localPosition.x = -900; }},
      {"under a picture that takes the pointer", [](Node& b, Node&) {
         Node* lid = b.parent()->AddChild("lid");
         lid->localPosition = b.localPosition;
         lid->size = {200, 200};
         lid->AddImage();
       }},
      {"being destroyed", [](Node& b, Node&) { Destroy(&b); }},
      {"a press would do nothing", [](Node& b, Node&) {
         b.button()->onClick = nullptr;
         b.AddComponent<Declines>();
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Engine::Reset();
    Node* spoilt = Button("spoilt", {-200, 0});
    Node* other = Button("other", {200, 0});
    c.spoil(*spoilt, *other);
    EXPECT_EQ(Walk(KeyCode::Tab, 2), (Names{"other", "other"}));
  }
  Engine::Reset();
  Node* s = Button("plain", {-200, 0});
  Node* field = NewNode("field");
  field->localPosition = {0, 0, 0};
  field->AddImage();
  field->AddInputField();
  Node* slider = NewNode("slider");
  slider->localPosition = {200, 0, 0};
  slider->AddImage();
  slider->AddSlider();
  Node* label = NewNode("caption", s);  // a caption on the button is part of it, not over it
  label->AddText("Play");
  label->text()->raycastTarget = false;
  EXPECT_EQ(Walk(KeyCode::Tab, 3), (Names{"plain", "field", "slider"}));
}

// Return and Space press what the focus is on, as a click does, and no reader sees them; with
// no focus shown they are the screen's as before.
TEST_F(FocusTest, ReturnAndSpacePressTheFocusedButtonAndReachNoReader) {
  Node* screen = NewNode("screen");
  auto* reader = screen->AddComponent<KeyReader>();
  Button("play", {-200, 0}, screen);
  Button("rules", {200, 0}, screen);
  Press(KeyCode::Return);
  EXPECT_EQ(reader->seen, Names{"return"}) << "nothing focused: Return is the screen's";
  EXPECT_TRUE(presses.empty());
  reader->seen.clear();
  Press(KeyCode::Tab);
  Press(KeyCode::Tab);
  Press(KeyCode::Return);
  Press(KeyCode::Space);
  EXPECT_EQ(presses, (Names{"rules", "rules"}));
  EXPECT_TRUE(reader->seen.empty()) << "the keys that moved and pressed the focus were its alone";
  Click({-200, 0});
  EXPECT_EQ(FocusedName(), "-") << "a pointer hides the ring";
  presses.clear();
  Press(KeyCode::Return);
  EXPECT_TRUE(presses.empty());
  EXPECT_EQ(reader->seen, Names{"return"});
  Press(KeyCode::Tab);
  EXPECT_EQ(FocusedName(), "rules") << "the next Tab goes on from the button clicked";
}

// A press reaches a click handler that is no button too (a card), as a click would.
TEST_F(FocusTest, APressIsAClick) {
  struct Clicked : Behaviour, IPointerClickHandler {
    int clicks = 0;
    PointerKind kind = PointerKind::Touch;
    void OnPointerClick(PointerEventData& e) override {
      ++clicks;
      kind = e.kind;
    }
  };
  Node* card = Button("card", {0, 0});
  auto* c = card->AddComponent<Clicked>();
  Press(KeyCode::Tab);
  Press(KeyCode::Space);
  EXPECT_EQ(presses, Names{"card"});
  EXPECT_EQ(c->clicks, 1);
  EXPECT_EQ(c->kind, PointerKind::Mouse) << "a key's press is as deliberate as a mouse's click";
}

// While a cover is up the focus stays inside it; the screen's own comes back once it goes.
TEST_F(FocusTest, NothingBehindACoverTakesTheFocus) {
  Node* screen = NewNode("screen");
  Button("lobbyA", {-300, -200}, screen);
  Button("lobbyB", {300, -200}, screen);
  Press(KeyCode::Tab);
  Press(KeyCode::Tab);
  ASSERT_EQ(FocusedName(), "lobbyB");
  Node* popup = NewNode("popup", screen);
  popup->size = {1280, 720};
  popup->takesAllInput = true;
  Button("ok", {-100, 0}, popup);
  Button("cancel", {100, 0}, popup);
  Engine::Step(1.0 / 60);
  EXPECT_EQ(FocusedName(), "-") << "the popup's own focus is not set yet";
  EXPECT_EQ(Walk(KeyCode::Tab, 3), (Names{"ok", "cancel", "ok"}));
  EXPECT_EQ(Walk(KeyCode::Down, 2), (Names{"cancel", "ok"}));
  Press(KeyCode::Return);
  EXPECT_EQ(presses, Names{"ok"});
  // An advert kept across loads is over them all.
  Node* ad = Engine::PersistentRoot().AddChild("advert");
  ad->takesAllInput = true;
  Button("close", {500, 300}, ad);
  EXPECT_EQ(Walk(KeyCode::Tab, 2), (Names{"close", "close"}));
  Destroy(ad);
  Engine::Step(1.0 / 60);
  EXPECT_EQ(FocusedName(), "ok");
  Destroy(popup);
  Engine::Step(1.0 / 60);
  EXPECT_EQ(FocusedName(), "lobbyB") << "back where it was before the popup";
}

// A key area is one stop; its arrows, Return and Space are its own while it has the focus or
// no focus shows, and what it holds is no stop.
TEST_F(FocusTest, AKeyAreaIsOneStopThatKeepsItsKeys) {
  Node* screen = NewNode("screen");
  auto* reader = screen->AddComponent<KeyReader>();
  Button("menu", {-500, 300}, screen);
  Button("hint", {-300, 300}, screen);
  Node* hand = NewNode("hand", screen);
  hand->keyArea = true;
  hand->size = {0, 0};
  hand->localPosition = {0, -250, 0};
  for (int i = 0; i < 3; ++i) Button("card" + std::to_string(i), {-120.0f + 120.0f * i, 0}, hand);
  Press(KeyCode::Right);
  Press(KeyCode::Return);
  EXPECT_EQ(reader->seen, (Names{"right", "return"})) << "nothing focused: the hand's";
  EXPECT_EQ(FocusedName(), "-");
  reader->seen.clear();
  EXPECT_EQ(Walk(KeyCode::Tab, 3), (Names{"menu", "hint", "hand"})) << "the cards are one stop";
  Input::FocusFrame frame;
  ASSERT_TRUE(Input::FocusedFrame(frame));
  EXPECT_FLOAT_EQ(frame.centre.x, 0);
  EXPECT_FLOAT_EQ(frame.centre.y, -250);
  EXPECT_FLOAT_EQ(frame.halfSize.x, 170) << "round all it holds";
  Press(KeyCode::Left);
  Press(KeyCode::Space);
  EXPECT_EQ(reader->seen, (Names{"left", "space"}));
  EXPECT_TRUE(presses.empty());
  reader->seen.clear();
  Press(KeyCode::Tab);
  Press(KeyCode::Right);
  EXPECT_EQ(FocusedName(), "hint") << "focused elsewhere, the arrows move the focus";
  EXPECT_TRUE(reader->seen.empty());
  Click({-500, 300});
  Press(KeyCode::Right);
  EXPECT_EQ(reader->seen, Names{"right"}) << "once a click hides the ring, the hand's again";
}

// On a slider, Left and Right move its value by its step; Up and Down move on.
TEST_F(FocusTest, ArrowsMoveAFocusedSlider) {
  Node* n = NewNode("stake");
  n->size = {400, 40};
  n->AddImage();
  auto& s = n->AddSlider();
  s.minValue = 0;
  s.maxValue = 7;
  s.keyStep = 1;
  Button("play", {0, -200});
  Press(KeyCode::Tab);
  ASSERT_EQ(FocusedName(), "stake");
  Press(KeyCode::Right);
  Press(KeyCode::Right);
  EXPECT_FLOAT_EQ(s.value(), 2);
  Press(KeyCode::Left);
  EXPECT_FLOAT_EQ(s.value(), 1);
  Press(KeyCode::Return);
  EXPECT_TRUE(presses.empty()) << "Return presses no slider";
  Press(KeyCode::Down);
  EXPECT_EQ(FocusedName(), "play");
}

// Tab into a text field starts typing there; Tab out ends the edit.
TEST_F(FocusTest, TabIntoATextFieldTypesThere) {
  Node* n = NewNode("name");
  n->size = {300, 50};
  n->localPosition = {0, 100, 0};
  n->AddImage();
  auto& field = n->AddInputField();
  std::vector<std::string> ended;
  field.onEndEdit = [&](const std::string& t) { ended.push_back(t); };
  Button("save", {0, -100});
  Press(KeyCode::Tab);
  ASSERT_EQ(Input::FocusedField(), n);
  Input::QueueKey(KeyCode::A);
  Input::QueueText("A");
  Input::QueueKey(KeyCode::Space);
  Input::QueueText(" ");
  Engine::Step(1.0 / 60);
  EXPECT_EQ(field.text, "A ") << "Space types in a field";
  Press(KeyCode::Tab);
  EXPECT_EQ(FocusedName(), "save");
  EXPECT_EQ(Input::FocusedField(), nullptr);
  EXPECT_EQ(ended, Names{"A "});
  Press(KeyCode::Return);
  EXPECT_EQ(presses, Names{"save"});
}

TEST(FocusKeys, ShiftTabHasANameForScripts) {
  EXPECT_EQ(KeyFromName("shift+tab"), KeyCode::BackTab);
  EXPECT_EQ(KeyFromName("backtab"), KeyCode::BackTab);
  EXPECT_STREQ(KeyName(KeyCode::BackTab), "shift+tab");
}

}  // namespace
