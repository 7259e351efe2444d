#pragma once
// A node is one object of the UI tree: a transform on the 1280 x 720 canvas (origin at the
// centre, y up), an active flag, optional parts and behaviours. A node owns its children.
#include <bit>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "engine/input.hpp"
#include "engine/object.hpp"
#include "engine/pool.hpp"
#include "engine/types.hpp"
#include "engine/ui.hpp"

namespace engine {

class Behaviour;
struct TweenState;

// Frees a node's parts into the runtime's recycled blocks (they are taken from there too).
struct PartDelete {
  void operator()(ui::Image* p) const;
  void operator()(ui::RawImage* p) const;
  void operator()(ui::Text* p) const;
  void operator()(ui::Button* p) const;
  void operator()(ui::Slider* p) const;
  void operator()(ui::Scrollbar* p) const;
  void operator()(ui::InputField* p) const;
};

// A node's behaviours; most nodes that have any have one, whose slot is a recycled block.
using BehaviourList = std::vector<std::unique_ptr<Behaviour>, detail::PoolAllocator<std::unique_ptr<Behaviour>>>;

class Node : public Object {
 public:
  explicit Node(std::string name = "Node");
  ~Node() override;
  // A match builds and drops dozens of views: their nodes come from recycled blocks.
  static void* operator new(std::size_t size);
  static void operator delete(void* p, std::size_t size);

  std::string name;

  // Transform, in the parent's space. Rotation is Euler degrees; z turns in the canvas plane,
  // x and y tilt (drawn as a foreshortening), as a card flip needs.
  Vec3 localPosition;
  Vec3 localScale{1, 1, 1};
  Vec3 localEulerAngles;
  Vec2 size{100, 100};
  Vec2 pivot{0.5f, 0.5f};
  float opacity = 1.0f;  // group opacity: multiplies into every descendant
  // Drawn this much larger or smaller about the pivot, children included, for a look (a button
  // under the mouse or pushed in). Only the picture changes: pointer input hits the node's own
  // rectangle, so the button a press found is the one its release finds.
  float drawScale = 1.0f;
  // A cover (an advert, a dialog, a popup, the busy indicator): while it is active, every key
  // and every typed character belongs to it and to what it holds, whatever lies beneath (see
  // Input::GetKeyDown). The taps it takes by lying on top.
  bool takesAllInput = false;
  // A stop of the keyboard's focus whose behaviours read the arrows, Return and Space
  // themselves (the hand of cards): while it has the focus, or nothing has, those keys pass to
  // them. What it holds is no stop of its own. See Input::Focused.
  bool keyArea = false;

  // Hierarchy. Sibling order is drawing order: later siblings draw above earlier ones.
  Node* parent() const { return parent_; }
  const std::vector<std::unique_ptr<Node>>& children() const { return children_; }
  Node* AddChild(std::string childName);
  void SetParent(Node* newParent, bool worldPositionStays = false);
  int GetSiblingIndex() const;
  void SetSiblingIndex(int index);
  void SetAsLastSibling();
  void SetAsFirstSibling();
  // Kept drawn above the siblings that are not: children added, moved in or raised later take
  // their places below it, as a screen's dialog layer must stay over whatever the screen adds.
  // Siblings kept on top keep their own order, and the sibling moves above act among them.
  void KeepOnTop(bool on = true);
  bool keptOnTop() const { return keptOnTop_; }
  Node* Find(std::string_view path) const;  // names joined by '/', relative to this node
  Node* FindDeep(std::string_view name);    // first descendant with that name
  std::string Path() const;                 // names from below the tree root

  // Activity.
  bool activeSelf() const { return activeSelf_; }
  // Kept up to date by every change of an active flag or a parent, all of which go through
  // this class: read on every frame by every updating behaviour, it must not walk the tree.
  bool activeInHierarchy() const { return activeInTree_; }
  void SetActive(bool active);
  bool IsDestroying() const { return destroying_; }

  // World space.
  Affine LocalMatrix() const {
    // Most nodes are not turned at all; those skip the trigonometry, giving exactly what it
    // would (cos 0 is 1, sin 0 is 0).
    if (Unturned())
      return Affine{localScale.x, 0.0f * localScale.x, -0.0f * localScale.y, localScale.y, localPosition.x,
                    localPosition.y};
    return TurnedMatrix();
  }
  Affine WorldMatrix() const;
  // Both by the bits, in one test where comparing each float would branch on each: a zero
  // angle is +0 or -0, a unit scale is exactly 1.
  bool Unturned() const { return TurnBits() == 0; }
  bool OnlyShifts() const {
    return (TurnBits() | (std::bit_cast<uint32_t>(localScale.x) ^ 0x3f800000u) |
            (std::bit_cast<uint32_t>(localScale.y) ^ 0x3f800000u)) == 0;
  }
  Vec3 position() const;  // world position of the pivot
  Vec2 WorldCentre() const;  // the centre of the node's rectangle on the canvas
  void SetPosition(Vec3 world);
  float WorldOpacity() const;
  Vec2 WorldScale() const;
  bool ContainsWorldPoint(Vec2 p) const;

  // Parts.
  ui::Image* image() const { return image_.get(); }
  ui::RawImage* rawImage() const { return rawImage_.get(); }
  ui::Text* text() const { return text_.get(); }
  ui::Button* button() const { return button_.get(); }
  ui::Slider* slider() const { return slider_.get(); }
  ui::Scrollbar* scrollbar() const { return scrollbar_.get(); }
  ui::InputField* inputField() const { return inputField_.get(); }
  ui::Image& AddImage();
  ui::RawImage& AddRawImage();
  ui::Text& AddText(std::string value = "", int fontSize = 24);
  ui::Button& AddButton(std::string command = "");
  ui::Slider& AddSlider();
  ui::Scrollbar& AddScrollbar();
  ui::InputField& AddInputField();
  // Nodes that pointer input can hit: a part with its raycast flag, or an interactive part.
  bool IsRaycastTarget() const;
  // Active with an interactable button: a press would do something.
  bool AcceptsPress() const { return button_ && button_->interactable && activeInHierarchy(); }

  // Behaviours.
  template <class T, class... Args>
  T* AddComponent(Args&&... args) {
    auto b = std::make_unique<T>(std::forward<Args>(args)...);
    T* raw = b.get();
    raw->pointerHandlers_ = PointerHandlersOf<T>();
    raw->pointerInterface_ = &PointerInterfaceOf<T>;
    // Only behaviours that define Update are visited every frame.
    constexpr bool updates = !std::is_same_v<decltype(&T::Update), void (Behaviour::*)()>;
    Attach(std::move(b), updates);
    return raw;
  }
  template <class T>
  T* GetComponent() const {
    for (auto& b : behaviours_)
      if (auto* t = dynamic_cast<T*>(b.get())) return t;
    return nullptr;
  }
  template <class T>
  T* GetComponentInChildren() const {
    if (auto* t = GetComponent<T>()) return t;
    for (auto& c : children_)
      if (auto* t = c->GetComponentInChildren<T>()) return t;
    return nullptr;
  }
  const BehaviourList& behaviours() const { return behaviours_; }

  // Internal to the runtime.
  void RegisterTween(TweenState* tween);
  void UnregisterTween(TweenState* tween);
  void CancelTweens();
  bool HasRunningTweens() const;
  void MarkDestroying();       // first half of a destroy: silences the subtree at once
  std::unique_ptr<Node> Detach();

 private:
  friend class Behaviour;
  void Attach(std::unique_ptr<Behaviour> b, bool updates);
  void OnHierarchyActivated();
  void OnHierarchyDeactivated();
  void CollectBehaviours(std::vector<Behaviour*>& out, bool onlyActive);
  Affine TurnedMatrix() const;
  // The angles' bits without their signs: zero exactly when the node is not turned.
  uint32_t TurnBits() const {
    return (std::bit_cast<uint32_t>(localEulerAngles.x) | std::bit_cast<uint32_t>(localEulerAngles.y) |
            std::bit_cast<uint32_t>(localEulerAngles.z))
           << 1;
  }

  Node* parent_ = nullptr;
  std::vector<std::unique_ptr<Node>> children_;
  BehaviourList behaviours_;
  TweenState* tweens_ = nullptr;  // those still to start or running, linked through the states
  std::unique_ptr<ui::Image, PartDelete> image_;
  std::unique_ptr<ui::RawImage, PartDelete> rawImage_;
  std::unique_ptr<ui::Text, PartDelete> text_;
  std::unique_ptr<ui::Button, PartDelete> button_;
  std::unique_ptr<ui::Slider, PartDelete> slider_;
  std::unique_ptr<ui::Scrollbar, PartDelete> scrollbar_;
  std::unique_ptr<ui::InputField, PartDelete> inputField_;
  void RefreshActiveInTree();
  // Where the children kept on top begin; they always come last.
  size_t FirstKeptOnTop() const {
    size_t i = children_.size();
    while (i > 0 && children_[i - 1]->keptOnTop_) --i;
    return i;
  }
  bool activeSelf_ = true;
  bool activeInTree_ = true;  // activeSelf_ here and on every ancestor
  bool destroying_ = false;
  bool dying_ = false;
  bool keptOnTop_ = false;
};

// Destroy at the end of the frame; its calls, routines and tweens stop at once.
void Destroy(Node* node);
void Destroy(Node* node, float delay);
// Keeps the node (moved to the top level) across scene loads.
void DontDestroyOnLoad(Node* node);

// Builds a subtree as one unit: Awake and OnEnable wait until the whole template is wired,
// so a behaviour's Awake sees every reference its template sets.
class BuildScope {
 public:
  BuildScope();
  ~BuildScope();
  BuildScope(const BuildScope&) = delete;
  BuildScope& operator=(const BuildScope&) = delete;
};

}  // namespace engine
