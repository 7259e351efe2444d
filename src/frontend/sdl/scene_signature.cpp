/*
 * Boils what a frame would show down to one 64-bit number, which the frame loop compares with that
 * of the last picture it presented. FrameSignature mixes in the output size, both node trees, the
 * toast, the shake and the focus, with AddNode walking each tree parent first. A drawn property
 * that is not added here brings no new picture by itself until a window event or the keep-alive
 * does.
 */
#include "frontend/sdl/scene_signature.hpp"

#include <bit>
#include <functional>
#include <string_view>

#include "engine/engine.hpp"
#include "engine/input.hpp"
#include "engine/node.hpp"
#include "frontend/sdl/shake.hpp"
#include "frontend/sdl/toast.hpp"

namespace frontend {

namespace {

// FNV-1a over 64-bit words: order matters, so two siblings trading places change it too.
struct Hash {
  uint64_t h = 0xcbf29ce484222325ull;
  void Add(uint64_t v) {
    h ^= v;
    h *= 0x100000001b3ull;
  }
  // Hashed by bits, so 0.0f and -0.0f differ, which costs at most a needless redraw.
  void Add(float v) { Add(static_cast<uint64_t>(std::bit_cast<uint32_t>(v))); }
  void Add(bool v) { Add(static_cast<uint64_t>(v ? 1 : 2)); }
  void Add(int v) { Add(static_cast<uint64_t>(static_cast<uint32_t>(v))); }
  void Add(engine::Vec2 v) {
    Add(v.x);
    Add(v.y);
  }
  void Add(engine::Vec3 v) {
    Add(v.x);
    Add(v.y);
    Add(v.z);
  }
  void Add(engine::Color c) {
    Add(c.r);
    Add(c.g);
    Add(c.b);
    Add(c.a);
  }
  void Add(std::string_view s) {
    // std::hash promises equal results only within one run, so signatures must not be stored or
    // compared across runs.
    Add(static_cast<uint64_t>(std::hash<std::string_view>{}(s)));
    Add(static_cast<uint64_t>(s.size()));
  }
  void Add(const engine::Image* image) {
    if (!image) {
      Add(uint64_t{0});
      return;
    }
    // The pixels are not read: an edit in place shows only through a new version.
    Add(image->id());
    Add(image->version());
  }
};

void AddNode(Hash& h, const engine::Node& n) {
  if (!n.activeSelf() || n.IsDestroying()) {
    h.Add(uint64_t{0x5eed});
    return;
  }
  h.Add(n.localPosition);
  h.Add(n.localScale);
  h.Add(n.drawScale);
  h.Add(n.localEulerAngles);
  h.Add(n.size);
  h.Add(n.pivot);
  h.Add(n.opacity);
  if (const auto* b = n.button()) {
    h.Add(b->interactable);
    h.Add(b->disabledTint);
  }
  if (const auto* im = n.image()) {
    h.Add(im->color);
    h.Add(static_cast<int>(im->fillMethod));
    h.Add(im->fillAmount);
    h.Add(im->cornerRadius);
    h.Add(im->preserveAspect);
    if (im->sprite) {
      h.Add(im->sprite->texture.get());
      h.Add(im->sprite->rect.x);
      h.Add(im->sprite->rect.y);
      h.Add(im->sprite->rect.w);
      h.Add(im->sprite->rect.h);
    } else {
      h.Add(static_cast<const engine::Image*>(nullptr));
    }
  }
  if (const auto* raw = n.rawImage()) {
    h.Add(raw->color);
    h.Add(raw->texture.get());
  }
  if (const auto* t = n.text()) {
    h.Add(std::string_view(t->text));
    h.Add(t->fontSize);
    h.Add(t->color);
    h.Add(static_cast<int>(t->alignment));
    h.Add(t->wrap);
    h.Add(t->bold);
  }
  // The count keeps nesting apart: A holding B gives A a count of 1, A beside B a count of 0.
  h.Add(static_cast<uint64_t>(n.children().size()));
  for (const auto& child : n.children()) AddNode(h, *child);
}

}  // namespace

uint64_t SceneSignature(const engine::Node& root) {
  Hash h;
  AddNode(h, root);
  return h.h;
}

uint64_t FrameSignature(double now, int width, int height) {
  Hash h;
  h.Add(width);
  h.Add(height);
  h.Add(SceneSignature(engine::Engine::SceneRoot()));
  h.Add(SceneSignature(engine::Engine::PersistentRoot()));
  // Asking also retires expired toasts. Opacity moves only during the fades, so a fully shown
  // toast causes no redraws.
  if (auto shown = Toasts().Visible(now)) {
    h.Add(std::string_view(shown->text));
    h.Add(shown->opacity);
  } else {
    h.Add(uint64_t{0});
  }
  h.Add(ShakeOffset(now));
  // The ring moves with the focus; round a node that moves, the tree above has changed too.
  h.Add(static_cast<uint64_t>(reinterpret_cast<uintptr_t>(engine::Input::Focused())));
  return h.h;
}

}  // namespace frontend
