/*
 * Keeps the scene tree: a node owns its children, behaviours and interface parts, and plain parent
 * pointers lead back up. A change of parent or active flag refreshes the cached activeInTree_ down
 * the subtree first, and only then awakens or disables the behaviours below. World positions are
 * not stored but composed from local values up the parent chain. Destruction takes two steps:
 * Destroy disables behaviours, ends tweens and queues the node, and the destructor later runs
 * OnDestroy. Starts, updates, destroys and build scopes are queued in the state behind
 * detail::S().
 */
#include "engine/node.hpp"

#include <algorithm>
#include <cmath>

#include "engine/behaviour.hpp"
#include "engine/engine.hpp"
#include "engine/internal.hpp"
#include "engine/log.hpp"
#include "engine/pool.hpp"
#include "engine/time.hpp"

namespace engine {

detail::Liveness* detail::NewLiveness(Object* target) {
  return new (FreeBlocks<sizeof(Liveness)>::Take()) Liveness{target, 1};
}
void detail::Free(Liveness* l) { FreeBlocks<sizeof(Liveness)>::Give(l); }

namespace {
template <class T>
T* NewPart() {
  static_assert(alignof(T) <= __STDCPP_DEFAULT_NEW_ALIGNMENT__);
  return new (detail::FreeBlocks<sizeof(T)>::Take()) T();
}
template <class T>
void FreePart(T* p) {
  // The destructor is run by hand because Give takes back bare storage. T must be the type NewPart
  // made, as sizeof(T) picks the free list.
  p->~T();
  detail::FreeBlocks<sizeof(T)>::Give(p);
}
}  // namespace

void PartDelete::operator()(ui::Image* p) const { FreePart(p); }
void PartDelete::operator()(ui::RawImage* p) const { FreePart(p); }
void PartDelete::operator()(ui::Text* p) const { FreePart(p); }
void PartDelete::operator()(ui::Button* p) const { FreePart(p); }
void PartDelete::operator()(ui::Slider* p) const { FreePart(p); }
void PartDelete::operator()(ui::Scrollbar* p) const { FreePart(p); }
void PartDelete::operator()(ui::InputField* p) const { FreePart(p); }

void* Node::operator new(std::size_t size) {
  static_assert(alignof(Node) <= __STDCPP_DEFAULT_NEW_ALIGNMENT__);
  // A class derived from Node may be larger than these blocks, so other sizes go to the global
  // allocator. operator delete makes the same test, which returns memory to where it came from.
  return size == sizeof(Node) ? detail::FreeBlocks<sizeof(Node)>::Take() : ::operator new(size);
}
void Node::operator delete(void* p, std::size_t size) {
  if (size == sizeof(Node))
    detail::FreeBlocks<sizeof(Node)>::Give(p);
  else
    ::operator delete(p);
}

namespace {
constexpr float kDegToRad = 3.14159265358979f / 180.0f;

void CollectSubtree(Node* n, std::vector<Node*>& out) {
  out.push_back(n);
  for (auto& c : n->children()) CollectSubtree(c.get(), out);
}
}  // namespace

Node::Node(std::string n) : name(std::move(n)) {}

Node::~Node() {
  // Set before any callback runs: dying_ makes SetParent and SetActive do nothing, and destroying_
  // keeps Attach from awakening a behaviour added now.
  dying_ = true;
  destroying_ = true;
  CancelTweens();
  // Children go first, so a behaviour's OnDestroy can still reach its own node's siblings'
  // behaviours through the tree above it.
  while (!children_.empty()) {
    // Taken out of the list before it is freed, last child first, so callbacks in its destructor
    // never find a half-dead child among children_.
    auto child = std::move(children_.back());
    children_.pop_back();
    child.reset();
  }
  // Every behaviour is disabled before the first OnDestroy, and all of them are freed only after
  // the last one, so they can still reach each other. enableCalled_ is cleared before the call so
  // that OnDisable runs once per enable.
  for (auto& b : behaviours_) {
    b->CancelTimed();
    if (b->enableCalled_) {
      b->enableCalled_ = false;
      b->OnDisable();
    }
  }
  for (auto& b : behaviours_)
    if (b->awoken_) b->OnDestroy();
  behaviours_.clear();
}

Node* Node::AddChild(std::string childName) {
  auto child = std::make_unique<Node>(std::move(childName));
  Node* raw = child.get();
  raw->parent_ = this;
  raw->activeInTree_ = activeInTree_;
  if (destroying_) raw->destroying_ = true;
  // New children go above the ordinary siblings but below those kept on top: adding n to [a, b,
  // top] gives [a, b, n, top].
  children_.insert(children_.begin() + static_cast<ptrdiff_t>(FirstKeptOnTop()), std::move(child));
  return raw;
}

// Hands ownership to the caller, or null for a node without a parent. The node then counts as a
// root, active by its own flag alone; no lifecycle message is sent here, so SetParent compares the
// state before and after itself.
std::unique_ptr<Node> Node::Detach() {
  if (!parent_) return nullptr;
  auto& siblings = parent_->children_;
  auto it = std::find_if(siblings.begin(), siblings.end(), [this](auto& c) { return c.get() == this; });
  if (it == siblings.end()) return nullptr;
  std::unique_ptr<Node> self = std::move(*it);
  siblings.erase(it);
  parent_ = nullptr;
  RefreshActiveInTree();
  return self;
}

void Node::RefreshActiveInTree() {
  bool now = activeSelf_ && (!parent_ || parent_->activeInTree_);
  if (now == activeInTree_) return;  // the subtree below already agrees with this node
  activeInTree_ = now;
  for (auto& c : children_) c->RefreshActiveInTree();
}

void Node::SetParent(Node* newParent, bool worldPositionStays) {
  if (!newParent || newParent == parent_ || dying_) return;
  for (Node* p = newParent; p; p = p->parent_) {
    if (p == this) {
      Log::Error("cannot move " + name + " under its own descendant " + newParent->name);
      return;
    }
  }
  // Both are read before Detach, which clears the parent and refreshes the active flag. The
  // messages go out last, when the node is in its new place with its final position.
  Vec3 world = position();
  bool wasActive = activeInHierarchy();
  auto self = Detach();
  if (!self) return;
  parent_ = newParent;
  auto& siblings = newParent->children_;
  siblings.insert(keptOnTop_ ? siblings.end() : siblings.begin() + static_cast<ptrdiff_t>(newParent->FirstKeptOnTop()),
                  std::move(self));
  RefreshActiveInTree();
  if (worldPositionStays) SetPosition(world);
  bool nowActive = activeInHierarchy();
  if (wasActive && !nowActive) OnHierarchyDeactivated();
  if (!wasActive && nowActive) OnHierarchyActivated();
}

int Node::GetSiblingIndex() const {
  if (!parent_) return 0;
  auto& s = parent_->children_;
  for (size_t i = 0; i < s.size(); ++i)
    if (s[i].get() == this) return static_cast<int>(i);
  return 0;
}

void Node::SetSiblingIndex(int index) {
  if (!parent_) return;
  auto& s = parent_->children_;
  int from = GetSiblingIndex();
  // Within its own band: below the siblings kept on top, or among them.
  const int firstOnTop = static_cast<int>(parent_->FirstKeptOnTop());
  // With five children of which the last two are kept on top, firstOnTop is 3: an ordinary node is
  // held to 0..2, a kept one to 3..4. An ordinary node itself lies below firstOnTop, so its upper
  // bound is at least 0.
  index = keptOnTop_ ? std::clamp(index, firstOnTop, static_cast<int>(s.size()) - 1)
                     : std::clamp(index, 0, firstOnTop - 1);
  if (from == index) return;
  // Walked into place by swaps of neighbours: the same order an erase and an insert give,
  // without the vector's element-by-element moves and their checks for something to free.
  for (int i = from; i < index; ++i) s[i].swap(s[i + 1]);
  for (int i = from; i > index; --i) s[i].swap(s[i - 1]);
}

void Node::SetAsLastSibling() {
  if (parent_) SetSiblingIndex(static_cast<int>(parent_->children_.size()) - 1);
}
void Node::SetAsFirstSibling() { SetSiblingIndex(0); }

void Node::KeepOnTop(bool on) {
  if (on == keptOnTop_) return;
  if (!parent_) {
    keptOnTop_ = on;
    return;
  }
  if (on) {
    // The flag goes up before the move, or the clamp would stop the node below the siblings
    // already on top. On the way out it is cleared after the move, for the same reason.
    keptOnTop_ = true;
    SetAsLastSibling();
  } else {
    // To the bottom of the band it leaves, which is the top of the one it joins.
    SetSiblingIndex(static_cast<int>(parent_->FirstKeptOnTop()));
    keptOnTop_ = false;
  }
}

// Goes down one level per part, among direct children, active or not. Empty parts are skipped, so
// "/a//b" equals "a/b", and an empty path gives this node. The first child with a matching name is
// taken without backtracking, even if only a later namesake holds the rest of the path.
Node* Node::Find(std::string_view path) const {
  const Node* cur = this;
  while (!path.empty() && cur) {
    auto slash = path.find('/');
    std::string_view part = path.substr(0, slash);
    path = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
    if (part.empty()) continue;
    const Node* next = nullptr;
    for (auto& c : cur->children_)
      if (c->name == part) {
        next = c.get();
        break;
      }
    cur = next;
  }
  return const_cast<Node*>(cur);
}

// Depth first and without testing this node: a match anywhere under the first child wins over the
// second child itself.
Node* Node::FindDeep(std::string_view n) {
  for (auto& c : children_) {
    if (c->name == n) return c.get();
    if (Node* d = c->FindDeep(n)) return d;
  }
  return nullptr;
}

// The root's name is left out, as Find starts below the node it is called on; the root itself
// gives an empty string.
std::string Node::Path() const {
  std::vector<const Node*> chain;
  for (const Node* n = this; n && n->parent_; n = n->parent_) chain.push_back(n);
  std::string out;
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
    if (!out.empty()) out += '/';
    out += (*it)->name;
  }
  return out;
}

void Node::SetActive(bool active) {
  if (dying_ || active == activeSelf_) return;
  // Under an inactive parent the node is inactive before and after, so only activeSelf_ changes
  // and no behaviour is told.
  bool was = activeInHierarchy();
  activeSelf_ = active;
  RefreshActiveInTree();
  bool now = activeInHierarchy();
  if (was && !now) OnHierarchyDeactivated();
  if (!was && now) OnHierarchyActivated();
}

void Node::CollectBehaviours(std::vector<Behaviour*>& out, bool onlyActive) {
  if (onlyActive && !activeSelf_) return;
  for (auto& b : behaviours_) out.push_back(b.get());
  // A bare leaf (a glow, a label) adds nothing: not worth a call.
  for (auto& c : children_)
    if (!c->children_.empty() || !c->behaviours_.empty()) c->CollectBehaviours(out, onlyActive);
}

void Node::OnHierarchyActivated() {
  if (destroying_ || (behaviours_.empty() && children_.empty())) return;
  std::vector<Behaviour*> list;
  CollectBehaviours(list, true);
  // Held as Refs because an awakened behaviour may destroy others on the list; those come back
  // null and are skipped.
  std::vector<Ref<Behaviour>> refs(list.begin(), list.end());
  for (auto& r : refs)
    if (Behaviour* b = r.get()) detail::Awaken(b);
}

void Node::OnHierarchyDeactivated() {
  if (behaviours_.empty() && children_.empty()) return;  // a bare leaf: nobody to tell
  std::vector<Behaviour*> list;
  // Inactive branches are gathered too: their timed work is cancelled as well, while OnDisable
  // goes only to behaviours whose enableCalled_ is set.
  CollectBehaviours(list, false);
  std::vector<Ref<Behaviour>> refs(list.begin(), list.end());
  for (auto& r : refs) {
    Behaviour* b = r.get();
    if (!b) continue;
    b->CancelTimed();
    if (b->enableCalled_) {
      b->enableCalled_ = false;
      b->OnDisable();
    }
  }
}

void Node::Attach(std::unique_ptr<Behaviour> b, bool updates) {
  Behaviour* raw = b.get();
  raw->node_ = this;
  behaviours_.push_back(std::move(b));
  auto& s = detail::S();
  s.lifecycleDirty = true;
  s.startPending.emplace_back(raw);
  if (updates) {
    raw->updating_ = true;
    s.updaters.push_back(raw);
  }
  // Comes last, with the node set and the behaviour queued for its start, since awakening may run
  // its code. On an inactive node this waits for OnHierarchyActivated.
  if (!destroying_ && activeInHierarchy()) detail::Awaken(raw);
}

Affine Node::TurnedMatrix() const {
  // A tilt about x or y shows as the card's edge-on shrink along the other axis.
  float sx = localScale.x, sy = localScale.y, c = 1, s = 0;
  if (localEulerAngles.y != 0) sx *= std::cos(localEulerAngles.y * kDegToRad);
  if (localEulerAngles.x != 0) sy *= std::cos(localEulerAngles.x * kDegToRad);
  if (float rz = localEulerAngles.z * kDegToRad; rz != 0) {
    c = std::cos(rz);
    s = std::sin(rz);
  }
  // Scale first, then the turn about z, then the shift. With scale (2, 1) and z at 90 degrees the
  // first column is about (0, 2), so local (1, 0) lands two units along y from localPosition.
  return Affine{c * sx, s * sx, -s * sy, c * sy, localPosition.x, localPosition.y};
}

namespace {
// Inlined where it is used: a tweened move reads and sets a world position every frame, and
// the call and the matrix handed back through memory cost more than the sums.
[[gnu::always_inline]] inline Affine WorldOf(const Node& n) {
  Affine m = n.LocalMatrix();
  for (const Node* p = n.parent(); p; p = p->parent()) {
    // Containers mostly only shift their content; composing a shift is two additions, and
    // gives exactly what the full product would.
    if (p->OnlyShifts()) {
      m.tx += p->localPosition.x;
      m.ty += p->localPosition.y;
    } else {
      m = p->LocalMatrix() * m;
    }
  }
  return m;
}
}  // namespace

Affine Node::WorldMatrix() const { return WorldOf(*this); }

Vec3 Node::position() const {
  if (!parent_) return localPosition;
  // Only the parent's matrix counts, as a node's own turn and scale do not move its pivot. z
  // passes through untransformed.
  Vec2 p = WorldOf(*parent_).Apply(localPosition.xy());
  return {p.x, p.y, localPosition.z};
}

Vec2 Node::WorldCentre() const {
  // The pivot is a fraction of the size and sits at the local origin: pivot (0, 0) and size (100,
  // 40) put the centre at local (50, 20).
  return WorldMatrix().Apply({(0.5f - pivot.x) * size.x, (0.5f - pivot.y) * size.y});
}

void Node::SetPosition(Vec3 world) {
  if (!parent_) {
    localPosition = world;
    return;
  }
  Affine inv;
  if (!WorldOf(*parent_).Invert(inv)) return;  // a collapsed parent has no inverse
  Vec2 l = inv.Apply(world.xy());
  localPosition = {l.x, l.y, world.z};
}

float Node::WorldOpacity() const {
  float o = 1.0f;
  for (const Node* n = this; n; n = n->parent_) o *= n->opacity;
  return o;
}

Vec2 Node::WorldScale() const {
  Affine m = WorldMatrix();
  // The lengths of the two transformed axes, so a turn drops out and so does the sign: a mirrored
  // scale of -2 reads as 2.
  return {std::sqrt(m.a * m.a + m.b * m.b), std::sqrt(m.c * m.c + m.d * m.d)};
}

bool Node::ContainsWorldPoint(Vec2 p) const {
  // The point is brought into local space, so a turned or scaled node needs only a plain rectangle
  // test. The edges count as inside, and a node scaled to nothing contains no point.
  Affine inv;
  if (!WorldMatrix().Invert(inv)) return false;
  Vec2 l = inv.Apply(p);
  float x0 = -pivot.x * size.x, y0 = -pivot.y * size.y;
  return l.x >= x0 && l.x <= x0 + size.x && l.y >= y0 && l.y <= y0 + size.y;
}

ui::Image& Node::AddImage() {
  if (!image_) image_.reset(NewPart<ui::Image>());
  return *image_;
}
ui::RawImage& Node::AddRawImage() {
  if (!rawImage_) rawImage_.reset(NewPart<ui::RawImage>());
  return *rawImage_;
}
ui::Text& Node::AddText(std::string value, int fontSize) {
  if (!text_) text_.reset(NewPart<ui::Text>());
  // A second call keeps the existing part and overwrites its text and font size.
  text_->text = std::move(value);
  text_->fontSize = fontSize;
  return *text_;
}
ui::Button& Node::AddButton(std::string command) {
  if (!button_) button_.reset(NewPart<ui::Button>());
  button_->command = std::move(command);
  return *button_;
}
ui::Slider& Node::AddSlider() {
  if (!slider_) slider_.reset(NewPart<ui::Slider>());
  return *slider_;
}
ui::Scrollbar& Node::AddScrollbar() {
  if (!scrollbar_) scrollbar_.reset(NewPart<ui::Scrollbar>());
  return *scrollbar_;
}
ui::InputField& Node::AddInputField() {
  if (!inputField_) inputField_.reset(NewPart<ui::InputField>());
  return *inputField_;
}

bool Node::IsRaycastTarget() const {
  return button_ || slider_ || scrollbar_ || inputField_ || (image_ && image_->raycastTarget) ||
         (rawImage_ && rawImage_->raycastTarget) || (text_ && text_->raycastTarget);
}

// Links the tween in at the head of a list threaded through the tweens themselves, so nothing is
// allocated.
void Node::RegisterTween(TweenState* tween) {
  tween->prevOnNode = nullptr;
  tween->nextOnNode = tweens_;
  if (tweens_) tweens_->prevOnNode = tween;
  tweens_ = tween;
}

// A tween without a predecessor is taken to be this node's head, so it must be registered on this
// node.
void Node::UnregisterTween(TweenState* tween) {
  if (tween->prevOnNode)
    tween->prevOnNode->nextOnNode = tween->nextOnNode;
  else
    tweens_ = tween->nextOnNode;
  if (tween->nextOnNode) tween->nextOnNode->prevOnNode = tween->prevOnNode;
  tween->prevOnNode = tween->nextOnNode = nullptr;
}

// Reads the head afresh each round and counts on EndTween to unlink it.
void Node::CancelTweens() {
  while (tweens_) detail::EndTween(tweens_);
}

bool Node::HasRunningTweens() const { return tweens_ != nullptr; }

void Node::MarkDestroying() {
  if (destroying_) return;
  if (children_.empty()) {
    // Most destroyed views (cards, coins) are leaves: no subtree to gather first.
    for (auto& b : behaviours_) {
      b->CancelTimed();
      if (b->enableCalled_) {
        b->enableCalled_ = false;
        b->OnDisable();
      }
    }
    CancelTweens();
    destroying_ = true;
    return;
  }
  std::vector<Node*> all;
  all.reserve(16);  // a card or a popup in one allocation
  CollectSubtree(this, all);
  for (Node* n : all) {
    for (auto& b : n->behaviours_) {
      b->CancelTimed();
      if (b->enableCalled_) {
        b->enableCalled_ = false;
        b->OnDisable();
      }
    }
    n->CancelTweens();
  }
  // Marked only once all behaviours are disabled and all tweens ended; from then on activation and
  // Attach awaken nothing in this subtree.
  for (Node* n : all) n->destroying_ = true;
}

void Destroy(Node* node) {
  if (!node || node->IsDestroying()) return;
  if (!node->parent()) {
    Log::Error("the tree roots cannot be destroyed");
    return;
  }
  node->MarkDestroying();
  // Queued, not freed, so code still running on the node can finish.
  detail::S().pendingDestroy.emplace_back(node);
}

namespace {
struct DestroyTask : TimedTask {
  // A Ref, as the node may be gone before the delay is over; Destroy then gets null and returns.
  Ref<Node> node;
  int64_t Fire(int64_t) override {
    if (!cancelled) Destroy(node.get());
    return kNoRepeat;
  }
};
}  // namespace

void Destroy(Node* node, float delay) {
  if (!node) return;
  if (delay <= 0) {
    Destroy(node);
    return;
  }
  auto task = std::allocate_shared<DestroyTask>(detail::PoolAllocator<DestroyTask>{});
  task->node = node;
  detail::S().timeline.Schedule(Clock::Game, detail::Now(Clock::Game) + Time::ToTicks(delay), task);
}

void DontDestroyOnLoad(Node* node) {
  if (!node) return;
  node->SetParent(&Engine::PersistentRoot(), true);
}

BuildScope::BuildScope() { ++detail::S().buildDepth; }

BuildScope::~BuildScope() {
  auto& s = detail::S();
  if (--s.buildDepth > 0) return;
  // Only the outermost scope gets here. The list is moved out first, so a scope opened while
  // behaviours awaken fills a fresh one instead of the vector being walked.
  auto pending = std::move(s.buildPending);
  s.buildPending.clear();
  for (auto& r : pending)
    if (Behaviour* b = r.get()) detail::Awaken(b);
}

}  // namespace engine
