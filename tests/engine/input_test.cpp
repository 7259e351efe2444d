// Pointer and key input as the frame delivers it: clicks, drags, hits, polling and typing.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <variant>
#include <vector>

#include "engine/input.hpp"
#include "support/engine_fixture.hpp"

using namespace engine;
using testsupport::EngineTest;
using Events = std::vector<std::string>;

namespace {

struct Clicks : Behaviour, IPointerClickHandler {
  Events* log = nullptr;
  std::vector<double> times;
  void OnPointerClick(PointerEventData& e) override {
    times.push_back(e.clickTime);
    if (log) log->push_back(node().name + ".click");
  }
};

struct Drags : Clicks, IBeginDragHandler, IDragHandler, IEndDragHandler {
  Events events;
  Vec2 dragged;
  void OnPointerClick(PointerEventData& e) override {
    Clicks::OnPointerClick(e);
    events.push_back("click");
  }
  void OnBeginDrag(PointerEventData&) override { events.push_back("begin"); }
  void OnDrag(PointerEventData& e) override {
    events.push_back("drag");
    dragged = dragged + e.delta;
  }
  void OnEndDrag(PointerEventData&) override { events.push_back("end"); }
};

struct PressRelease : Behaviour, IPointerDownHandler, IPointerUpHandler {
  Events* log = nullptr;
  void OnPointerDown(PointerEventData&) override { log->push_back(node().name + ".down"); }
  void OnPointerUp(PointerEventData&) override { log->push_back(node().name + ".up"); }
};

struct OnPress : Behaviour, IPointerDownHandler {
  std::function<void()> fn;
  void OnPointerDown(PointerEventData&) override { fn(); }
};
struct OnRelease : Behaviour, IPointerUpHandler {
  std::function<void()> fn;
  void OnPointerUp(PointerEventData&) override { fn(); }
};

// Samples the polling flags in its Update, the place game code reads them.
struct Poller : Behaviour {
  Events seen;
  void Update() override {
    std::string f = std::to_string(Time::frameCount);
    if (Input::GetMouseButtonDown(0)) seen.push_back("down@" + f);
    if (Input::GetMouseButtonUp(0)) seen.push_back("up@" + f);
    if (Input::GetKeyDown(KeyCode::Escape)) seen.push_back("escape@" + f);
    if (Input::GetKeyDown(KeyCode::Z)) seen.push_back("z@" + f);
    if (Input::AnyKeyDown()) seen.push_back("key@" + f);
  }
};

// Sets itself up in its Start; a press reaching it notes whether that had happened.
struct SetUpInStart : Behaviour, IPointerDownHandler {
  Events* log = nullptr;
  bool ready = false;
  std::function<void()> alsoOnStart;
  void Start() override {
    ready = true;
    log->push_back(node().name + ".start");
    if (alsoOnStart) alsoOnStart();
  }
  void OnPointerDown(PointerEventData&) override { log->push_back(node().name + (ready ? ".down" : ".down-unready")); }
};

// A hit target: a plain image, 100 x 100 about its position.
Node* Target(Node* n, Vec3 at = {}) {
  n->localPosition = at;
  n->AddImage();
  return n;
}

}  // namespace

class InputTest : public EngineTest {
 protected:
  void Tap(Vec2 p, double down, double up) {
    Input::QueuePointerDown(p, down);
    Input::QueuePointerUp(p, up);
    Engine::Step(1.0 / 60);
  }
};

TEST_F(InputTest, PressAndReleaseOnOneNodeIsAClickStampedWithTheRelease) {
  Node* n = Target(NewNode("n"));
  auto* c = n->AddComponent<Clicks>();
  Engine::Step(1.0 / 60);
  Input::QueuePointerDown({10, 10}, 3.25);
  Engine::Step(1.0 / 60);
  EXPECT_TRUE(c->times.empty());  // a press alone is not a click
  Input::QueuePointerUp({12, 9}, 3.75);
  Engine::Step(1.0 / 60);
  EXPECT_EQ(c->times, (std::vector<double>{3.75}));

  // Released somewhere else: no click.
  Input::QueuePointerDown({0, 0}, 4.0);
  Input::QueuePointerUp({300, 0}, 4.1);
  Engine::Step(1.0 / 60);
  EXPECT_EQ(c->times.size(), 1u);
}

TEST_F(InputTest, MovementPastTheThresholdIsADragNeverAClick) {
  struct Case {
    float distance;
    Events expected;
    float draggedFraction;  // of the whole move, summed over the drag events' deltas
  };
  // Input::dragThreshold is 10 and movement must go beyond it. The move comes in two equal
  // steps: at 40 the first step is already past it, at 10.5 only the second.
  const Case cases[] = {
      {0, {"click"}, 0},     {5, {"click"}, 0},
      {9.9f, {"click"}, 0},  {10, {"click"}, 0},
      {10.5f, {"begin", "drag", "end"}, 0.5f},
      {40, {"begin", "drag", "drag", "end"}, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("distance " + std::to_string(c.distance));
    Engine::Reset();
    Node* n = Target(NewNode("n"));
    n->size = {200, 200};
    auto* d = n->AddComponent<Drags>();
    Engine::Step(1.0 / 60);
    // Diagonal, so the distance is the length of the move and not one coordinate.
    Vec2 start{-20, -20}, end{-20 + c.distance * 0.6f, -20 + c.distance * 0.8f};
    Input::QueuePointerDown(start, 1.0);
    Engine::Step(1.0 / 60);
    Input::QueuePointerMove(start + (end - start) * 0.5f, 1.1);
    Engine::Step(1.0 / 60);
    Input::QueuePointerMove(end, 1.2);
    Engine::Step(1.0 / 60);
    Input::QueuePointerUp(end, 1.3);
    Engine::Step(1.0 / 60);
    EXPECT_EQ(d->events, c.expected);
    EXPECT_EQ(d->times, c.draggedFraction > 0 ? std::vector<double>{} : std::vector<double>{1.3});
    EXPECT_NEAR(d->dragged.x, (end - start).x * c.draggedFraction, 1e-4);
    EXPECT_NEAR(d->dragged.y, (end - start).y * c.draggedFraction, 1e-4);
  }
}

TEST_F(InputTest, PressAndReleaseGoToTheNearestEnabledListenerAboveTheHit) {
  Events log;
  Node* outer = NewNode("outer");
  Node* inner = NewNode("inner", outer);
  Node* leaf = Target(NewNode("leaf", inner));
  leaf->AddComponent<Clicks>()->log = &log;  // listens for clicks only
  outer->AddComponent<PressRelease>()->log = &log;
  Engine::Step(1.0 / 60);
  Tap({0, 0}, 1.0, 1.05);
  EXPECT_EQ(log, (Events{"outer.down", "outer.up", "leaf.click"}));

  // One added later, nearer the hit, takes over; disabled, it lets the press through again.
  auto* nearer = inner->AddComponent<PressRelease>();
  nearer->log = &log;
  Engine::Step(1.0 / 60);
  log.clear();
  Tap({0, 0}, 2.0, 2.05);
  EXPECT_EQ(log, (Events{"inner.down", "inner.up", "leaf.click"}));
  nearer->SetEnabled(false);
  log.clear();
  Tap({0, 0}, 3.0, 3.05);
  EXPECT_EQ(log, (Events{"outer.down", "outer.up", "leaf.click"}));
}

TEST_F(InputTest, TopmostLiveNodeTakesTheHit) {
  // Each way of taking the top node out of reach, and whether it still takes the hit.
  struct Case {
    const char* name;
    std::function<void(Node& top, Node& topParent, Node& bottom)> change;
    bool topHit;
  };
  const Case cases[] = {
      {"as built", [](Node&, Node&, Node&) {}, true},
      {"inactive", [](Node& t, Node&, Node&) { t.SetActive(false); }, false},
      {"parent inactive", [](Node&, Node& p, Node&) { p.SetActive(false); }, false},
      {"scaled to zero", [](Node& t, Node&, Node&) { t.localScale = {0, 0, 1}; }, false},
      {"parent flattened", [](Node&, Node& p, Node&) { p.localScale = {0, 1, 1}; }, false},
      {"being destroyed", [](Node& t, Node&, Node&) { Destroy(&t); }, false},
      {"moved below", [](Node&, Node& p, Node&) { p.SetAsFirstSibling(); }, false},
      {"bottom moved up", [](Node&, Node&, Node& b) { b.SetAsLastSibling(); }, false},
      {"invisible but live", [](Node& t, Node&, Node&) { t.opacity = 0; }, true},
      {"drawn smaller for a look", [](Node& t, Node&, Node&) { t.drawScale = 0.1f; }, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Engine::Reset();
    Events log;
    Node* bottom = Target(NewNode("bottom"));
    Node* topParent = NewNode("topParent");
    Node* top = Target(NewNode("top", topParent), {20, 0, 0});
    bottom->AddComponent<Clicks>()->log = &log;
    top->AddComponent<Clicks>()->log = &log;
    Engine::Step(1.0 / 60);
    c.change(*top, *topParent, *bottom);
    EXPECT_EQ(Input::Raycast({10, 0}), c.topHit ? top : bottom);
    Tap({10, 0}, 1.0, 1.1);
    EXPECT_EQ(log, (Events{c.topHit ? "top.click" : "bottom.click"}));
  }
}

TEST_F(InputTest, AClickNeedsThePressedNodeStillUnderTheReleaseWhateverMovedItMeanwhile) {
  struct Case {
    const char* name;
    bool moveOnPress, moveOnRelease, moveBetweenFrames;
  };
  const Case cases[] = {
      {"nothing moves", false, false, false},
      {"press handler moves it", true, false, false},
      {"release handler moves it", false, true, false},
      {"moved while held across frames", false, false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Engine::Reset();
    Events log;
    Target(NewNode("bottom"))->AddComponent<Clicks>()->log = &log;
    Node* topParent = NewNode("topParent");
    Node* top = Target(NewNode("top", topParent));
    top->AddComponent<Clicks>()->log = &log;
    auto moveAway = [top] { top->localPosition = {400, 0, 0}; };
    if (c.moveOnPress) topParent->AddComponent<OnPress>()->fn = moveAway;
    if (c.moveOnRelease) topParent->AddComponent<OnRelease>()->fn = moveAway;
    Engine::Step(1.0 / 60);
    Input::QueuePointerDown({0, 0}, 1.0);
    if (c.moveBetweenFrames) {
      Engine::Step(1.0 / 60);
      moveAway();
    }
    Input::QueuePointerUp({0, 0}, 1.1);
    Engine::Step(1.0 / 60);
    const bool moved = c.moveOnPress || c.moveOnRelease || c.moveBetweenFrames;
    EXPECT_EQ(log, moved ? Events{} : Events{"top.click"});
  }
}

TEST_F(InputTest, StartRunsBeforeAnyInputReachesItsBehaviour) {
  // "a" is attached between frames, as a scene loaded at the end of a frame is; its Start builds
  // "b", and its click builds "c". Taps on all three arrive together, delivered by one frame.
  Events log;
  Node* a = Target(NewNode("a"));
  auto* setUp = a->AddComponent<SetUpInStart>();
  setUp->log = &log;
  setUp->alsoOnStart = [&] { Target(NewNode("b"), {300, 0, 0})->AddComponent<SetUpInStart>()->log = &log; };
  a->AddButton().onClick = [&] {
    log.push_back(setUp->ready ? "a.click" : "a.click-unready");
    Target(NewNode("c"), {-300, 0, 0})->AddComponent<SetUpInStart>()->log = &log;
  };
  for (float x : {0.0f, 300.0f, -300.0f}) {
    Input::QueuePointerDown({x, 0}, 0.01);
    Input::QueuePointerUp({x, 0}, 0.02);
  }
  Engine::Step(1.0 / 60);
  EXPECT_EQ(log, (Events{"a.start", "b.start", "a.down", "a.click", "c.start", "b.down", "c.down"}));

  // Without input to meet, what a Start attaches starts in the frame after, as it always has.
  log.clear();
  auto* d = NewNode("d")->AddComponent<SetUpInStart>();
  d->log = &log;
  d->alsoOnStart = [&] { NewNode("e", &d->node())->AddComponent<SetUpInStart>()->log = &log; };
  Engine::Step(1.0 / 60);
  EXPECT_EQ(log, (Events{"d.start"}));
  Engine::Step(1.0 / 60);
  EXPECT_EQ(log, (Events{"d.start", "e.start"}));
}

TEST_F(InputTest, ObjectsKeptAcrossLoadsDrawAboveTheScene) {
  Node* scene = Target(NewNode("scene"));
  Node* kept = Target(NewNode("kept"));
  DontDestroyOnLoad(kept);
  Node* later = Target(NewNode("later"));  // added to the scene after, still below
  EXPECT_EQ(Input::Raycast({0, 0}), kept);
  kept->SetActive(false);
  EXPECT_EQ(Input::Raycast({0, 0}), later);
  later->SetActive(false);
  EXPECT_EQ(Input::Raycast({0, 0}), scene);
  EXPECT_EQ(Input::Raycast({400, 0}), nullptr);
}

TEST_F(InputTest, ButtonRunsOnlyWhileInteractable) {
  Node* n = NewNode("button");
  int clicks = 0;
  auto& b = n->AddButton("go");
  b.onClick = [&] { ++clicks; };
  Tap({0, 0}, 1.0, 1.05);
  EXPECT_EQ(clicks, 1);
  b.interactable = false;
  Tap({0, 0}, 2.0, 2.05);
  EXPECT_EQ(clicks, 1);
  b.interactable = true;
  Tap({0, 0}, 3.0, 3.05);
  EXPECT_EQ(clicks, 2);

  // A handler may destroy its own button.
  b.onClick = [&] {
    ++clicks;
    Destroy(n);
  };
  Ref<Node> ref(n);
  Tap({0, 0}, 4.0, 4.05);
  EXPECT_EQ(clicks, 3);
  EXPECT_FALSE(ref);
}

TEST_F(InputTest, PollingFlagsHoldOnlyForTheFrameThatDeliveredTheEvent) {
  auto* p = NewNode("poller")->AddComponent<Poller>();
  Engine::Step(1.0 / 60);                 // frame 1
  Input::QueuePointerDown({0, 0}, 0.02);  // frame 2
  Engine::Step(1.0 / 60);
  Engine::Step(1.0 / 60);  // frame 3: held, neither down nor up
  EXPECT_TRUE(Input::GetMouseButton(0));
  Input::QueuePointerUp({0, 0}, 0.06);  // frame 4
  Input::QueueKey(KeyCode::Escape);
  Engine::Step(1.0 / 60);
  Engine::Step(1.0 / 60);  // frame 5
  Input::QueuePointerDown({0, 0}, 0.1);  // frame 6: both in one frame
  Input::QueuePointerUp({0, 0}, 0.11);
  Input::QueueKey(KeyCode::Z);
  Engine::Step(1.0 / 60);
  Engine::Step(1.0 / 60);  // frame 7
  EXPECT_EQ(p->seen, (Events{"down@2", "up@4", "escape@4", "key@4", "down@6", "up@6", "z@6", "key@6"}));
  EXPECT_FALSE(Input::GetMouseButtonDown(0));
  EXPECT_FALSE(Input::GetMouseButtonUp(0));
  EXPECT_FALSE(Input::GetKeyDown(KeyCode::Escape));
  EXPECT_FALSE(Input::AnyKeyDown());
  EXPECT_FALSE(Input::GetMouseButton(0));
}

TEST_F(InputTest, TypingReachesTheFocusedFieldWithinItsLimit) {
  struct Case {
    int limit;
    std::string typed, expected;
  };
  const Case cases[] = {
      {0, "Zoë 👍", "Zoë 👍"},
      {3, "héllo", "hél"},
      {2, "👍👍👍", "👍👍"},
      {4, "ab\tc\nd", "abcd"},  // control characters never reach a field
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    Engine::Reset();
    Node* n = NewNode("field");
    auto& f = n->AddInputField();
    f.characterLimit = c.limit;
    Input::QueueText("ignored");  // nothing has focus yet
    Engine::Step(1.0 / 60);
    EXPECT_EQ(f.text, "");
    Tap({0, 0}, 1.0, 1.05);
    ASSERT_EQ(Input::FocusedField(), n);
    EXPECT_TRUE(f.focused);
    // One event per character, as a host delivers typing.
    for (size_t i = 0; i < c.typed.size();) {
      size_t len = 1;
      while (i + len < c.typed.size() && (static_cast<unsigned char>(c.typed[i + len]) & 0xC0) == 0x80) ++len;
      Input::QueueText(c.typed.substr(i, len));
      i += len;
    }
    Engine::Step(1.0 / 60);
    EXPECT_EQ(f.text, c.expected);
  }
}

TEST_F(InputTest, BackspaceRemovesOneWholeCharacter) {
  Node* n = NewNode("field");
  auto& f = n->AddInputField();
  std::vector<std::string> changes;
  f.onValueChanged = [&](const std::string& t) { changes.push_back(t); };
  Tap({0, 0}, 1.0, 1.05);
  Input::QueueText("aé👍");
  Engine::Step(1.0 / 60);
  for (int i = 0; i < 4; ++i) Input::QueueKey(KeyCode::Backspace);
  Engine::Step(1.0 / 60);
  EXPECT_EQ(changes, (std::vector<std::string>{"aé👍", "aé", "a", ""}));
  EXPECT_EQ(f.text, "");

  // Return ends the edit; typing then goes nowhere.
  std::string ended;
  f.onEndEdit = [&](const std::string& t) { ended = t + "|"; };
  Input::QueueText("ok");
  Input::QueueKey(KeyCode::Return);
  Input::QueueText("lost");
  Engine::Step(1.0 / 60);
  EXPECT_EQ(ended, "ok|");
  EXPECT_EQ(f.text, "ok");
  EXPECT_EQ(Input::FocusedField(), nullptr);
}

// Keys go to the topmost cover up when they are delivered, and to what it holds; with no cover
// up, anywhere. A screen with a popup in it, and an advert over everything.
TEST_F(InputTest, AKeyIsForTheTopmostCoverAndWhatItHolds) {
  struct Case {
    const char* name;
    bool popup, advert, popupChild;  // which covers are up; the popup's body is a cover itself
    bool screen, body, ad;           // who reads the key
  };
  const Case cases[] = {
      {"no cover up", false, false, false, true, true, true},
      {"the popup up", true, false, false, false, true, false},
      {"the advert over it, kept across loads", true, true, false, false, false, true},
      {"a cover inside a cover", true, false, true, false, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Engine::Reset();
    Node* screen = NewNode("screen");
    Node* popup = NewNode("popup", screen);
    Node* body = NewNode("body", popup);
    Node* inner = NewNode("inner", body);
    Node* ad = Engine::PersistentRoot().AddChild("advert");
    popup->takesAllInput = true;
    popup->SetActive(c.popup);
    ad->takesAllInput = true;
    ad->SetActive(c.advert);
    body->takesAllInput = c.popupChild;
    Input::QueueKey(KeyCode::Return);
    Engine::Step(1.0 / 60);
    EXPECT_EQ(Input::GetKeyDown(KeyCode::Return, *screen), c.screen);
    EXPECT_EQ(Input::GetKeyDown(KeyCode::Return, *inner), c.body);
    EXPECT_EQ(Input::GetKeyDown(KeyCode::Return, *ad), c.ad);
    EXPECT_EQ(Input::GetKeyDown(KeyCode::Return), !c.popup && !c.advert) << "beneath every cover";
    EXPECT_FALSE(Input::GetKeyDown(KeyCode::Escape, *inner)) << "only the key pressed";
    EXPECT_TRUE(Input::AnyKeyDown());
  }
}

// Whose a key is, is settled when it is delivered: a cover that a reader closes or opens on it
// in the same frame does not hand it to another.
TEST_F(InputTest, AKeysOwnerIsDecidedWhenItIsDelivered) {
  struct Reader : Behaviour {
    Events* log = nullptr;
    std::function<void()> onKey;
    void Update() override {
      if (!Input::GetKeyDown(KeyCode::Escape, node())) return;
      log->push_back(node().name);
      if (onKey) onKey();
    }
  };
  Events log;
  Node* screen = NewNode("screen");
  Node* dialog = NewNode("dialog", screen);
  dialog->takesAllInput = true;
  // The dialog reads first and closes itself; the screen reads after it in the same frame.
  auto* closer = dialog->AddComponent<Reader>();
  closer->log = &log;
  closer->onKey = [dialog] { Destroy(dialog); };
  auto* beneath = screen->AddComponent<Reader>();
  beneath->log = &log;
  Input::QueueKey(KeyCode::Escape);
  Engine::Step(1.0 / 60);
  EXPECT_EQ(log, (Events{"dialog"})) << "one back press closes the dialog, not the screen too";

  // With nothing up, a reader that opens a cover on the key still shares the key with the rest.
  log.clear();
  beneath->onKey = [screen] { screen->AddChild("late")->takesAllInput = true; };
  Node* other = NewNode("other");
  other->AddComponent<Reader>()->log = &log;
  Input::QueueKey(KeyCode::Escape);
  Engine::Step(1.0 / 60);
  EXPECT_EQ(log, (Events{"screen", "other"}));
}

// A field being typed in takes the keys that edit it, so they are no shortcuts meanwhile; the
// back key stays the screen's. A field under a cover is not typed in.
TEST_F(InputTest, AFocusedFieldTakesTheKeysThatEditIt) {
  Node* screen = NewNode("screen");
  Node* n = Target(NewNode("field", screen));
  auto& f = n->AddInputField();
  Tap({0, 0}, 1.0, 1.05);
  ASSERT_EQ(Input::FocusedField(), n);
  Input::QueueKey(KeyCode::Alpha7);
  Input::QueueText("7");
  Input::QueueKey(KeyCode::Space);
  Input::QueueKey(KeyCode::Escape);
  Engine::Step(1.0 / 60);
  EXPECT_EQ(f.text, "7");
  EXPECT_FALSE(Input::GetKeyDown(KeyCode::Alpha7, *screen));
  EXPECT_FALSE(Input::GetKeyDown(KeyCode::Space, *screen));
  EXPECT_TRUE(Input::GetKeyDown(KeyCode::Alpha7, *n));
  EXPECT_TRUE(Input::GetKeyDown(KeyCode::Escape, *screen));
  EXPECT_EQ(Input::TypedText(*screen), "");
  Input::QueueKey(KeyCode::Return);
  Engine::Step(1.0 / 60);
  EXPECT_FALSE(Input::GetKeyDown(KeyCode::Return, *screen)) << "Return ends the edit, and is not Play Now too";
  EXPECT_EQ(Input::FocusedField(), nullptr);

  Tap({0, 0}, 2.0, 2.05);
  ASSERT_EQ(Input::FocusedField(), n);
  Node* cover = NewNode("cover");
  cover->takesAllInput = true;
  Input::QueueText("x");
  Input::QueueKey(KeyCode::Backspace);
  Engine::Step(1.0 / 60);
  EXPECT_EQ(f.text, "7") << "typing under a cover reaches no field";
  EXPECT_EQ(Input::TypedText(*cover), "x");
}

// What was typed, in order, from keys and text alike: a key's own text just after it stands for
// what the key typed, so a desktop's key-and-text pairs count once.
TEST_F(InputTest, TypedTextComesFromKeysAndTextEachCharacterOnce) {
  struct Case {
    const char* name;
    std::vector<std::variant<KeyCode, std::string>> events;
    std::string typed;
  };
  const Case cases[] = {
      {"two keys", {KeyCode::Alpha1, KeyCode::Alpha6}, "16"},
      {"one word of text", {std::string("16")}, "16"},
      {"each key with its text", {KeyCode::Alpha1, std::string("1"), KeyCode::Alpha6, std::string("6")}, "16"},
      {"keys, then their text", {KeyCode::Alpha2, KeyCode::Alpha0, std::string("20")}, "20"},
      {"a key whose text is another character", {KeyCode::Alpha1, std::string("!")}, "!"},
      {"a key between that types nothing", {KeyCode::Alpha1, KeyCode::Left, std::string("8")}, "18"},
      {"letters and space", {KeyCode::P, KeyCode::Space, KeyCode::Q}, "p q"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Engine::Reset();
    Node* screen = NewNode("screen");
    for (const auto& e : c.events) {
      if (auto* k = std::get_if<KeyCode>(&e))
        Input::QueueKey(*k);
      else
        Input::QueueText(std::get<std::string>(e));
    }
    Engine::Step(1.0 / 60);
    EXPECT_EQ(Input::TypedText(*screen), c.typed);
    EXPECT_TRUE(Input::AnyKeyDown());
    Engine::Step(1.0 / 60);
    EXPECT_EQ(Input::TypedText(*screen), "") << "for one frame only";
  }
}

// What the pointer is over and holds: a mouse hovers the click target under it, a press holds
// it until release or a drag; a finger never hovers. Every change counts in the look version.
TEST_F(InputTest, AMouseHoversAndPressesClickTargetsAndAFingerOnlyPresses) {
  Node* a = Target(NewNode("a"), {-200, 0, 0});
  a->AddButton("a");
  Node* label = NewNode("label", a);  // a caption inside the button: the button is the target
  label->AddImage();
  Node* b = Target(NewNode("b"), {200, 0, 0});
  b->AddButton("b");
  Target(NewNode("plain"), {0, 200, 0});  // hit, but nothing to click
  Engine::Step(1.0 / 60);
  constexpr auto kMouse = PointerKind::Mouse;
  struct Step {
    const char* what;
    std::function<void()> queue;
    Node* hovered;
    Node* pressed;
    bool changed;
  };
  const Step steps[] = {
      {"mouse over a's caption", [] { Input::QueuePointerMove({-200, 10}, 1, kMouse); }, a, nullptr, true},
      {"still over a", [] { Input::QueuePointerMove({-190, 0}, 1, kMouse); }, a, nullptr, false},
      {"over something that takes no click", [] { Input::QueuePointerMove({0, 200}, 1, kMouse); }, nullptr, nullptr, true},
      {"over b", [] { Input::QueuePointerMove({200, 0}, 1, kMouse); }, b, nullptr, true},
      {"pressing b", [] { Input::QueuePointerDown({200, 0}, 1, kMouse); }, nullptr, b, true},
      {"released over b: hovered again", [] { Input::QueuePointerUp({200, 0}, 1, kMouse); }, b, nullptr, true},
      {"a press dragged off is no press", [] {
         Input::QueuePointerDown({200, 0}, 1, kMouse);
         Input::QueuePointerMove({260, 0}, 1, kMouse);
       }, nullptr, nullptr, true},
      {"let go over nothing", [] { Input::QueuePointerUp({400, 300}, 1, kMouse); }, nullptr, nullptr, false},
      {"a finger moving never hovers", [] { Input::QueuePointerMove({-200, 0}, 1); }, nullptr, nullptr, false},
      {"a finger presses", [] { Input::QueuePointerDown({-200, 0}, 1); }, nullptr, a, true},
      {"and lifts: nothing stays lit", [] { Input::QueuePointerUp({-200, 0}, 1); }, nullptr, nullptr, true},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.what);
    const uint64_t before = Input::PointerLookVersion();
    s.queue();
    Engine::Step(1.0 / 60);
    EXPECT_EQ(Input::Hovered(), s.hovered);
    EXPECT_EQ(Input::Pressed(), s.pressed);
    EXPECT_EQ(Input::PointerLookVersion() != before, s.changed);
  }
  Input::QueuePointerMove({200, 0}, 1, kMouse);
  Engine::Step(1.0 / 60);
  ASSERT_EQ(Input::Hovered(), b);
  b->SetActive(false);
  EXPECT_EQ(Input::Hovered(), nullptr) << "a hidden node is not under the pointer";
}

TEST_F(InputTest, ClicksTellAMouseFromAFinger) {
  Node* n = Target(NewNode("n"));
  struct Kinds : Behaviour, IPointerClickHandler {
    std::vector<PointerKind> seen;
    void OnPointerClick(PointerEventData& e) override { seen.push_back(e.kind); }
  };
  auto* k = n->AddComponent<Kinds>();
  Engine::Step(1.0 / 60);
  Tap({0, 0}, 1, 1.1);
  Input::QueuePointerDown({0, 0}, 2, PointerKind::Mouse);
  Input::QueuePointerUp({0, 0}, 2.1, PointerKind::Mouse);
  Engine::Step(1.0 / 60);
  EXPECT_EQ(k->seen, (std::vector<PointerKind>{PointerKind::Touch, PointerKind::Mouse}));
}
