#include "engine/tween.hpp"

#include <algorithm>
#include <cmath>

#include "engine/internal.hpp"
#include "engine/log.hpp"
#include "engine/node.hpp"
#include "engine/time.hpp"

namespace engine {

namespace {
using V = Tween::Values;

using P = TweenState::Property;

V Get(P p, const Node& n) {
  auto v3 = [](Vec3 q) { return V{q.x, q.y, q.z, 0}; };
  switch (p) {
    case P::Position: return v3(n.position());
    case P::LocalPosition: return v3(n.localPosition);
    case P::LocalX: return V{n.localPosition.x, 0, 0, 0};
    case P::LocalY: return V{n.localPosition.y, 0, 0, 0};
    case P::Scale: return v3(n.localScale);
    case P::ScaleX: return V{n.localScale.x, 0, 0, 0};
    case P::ScaleY: return V{n.localScale.y, 0, 0, 0};
    case P::Rotation: return v3(n.localEulerAngles);
    case P::RotationZ: return V{n.localEulerAngles.z, 0, 0, 0};
    case P::Opacity: return V{n.opacity, 0, 0, 0};
    case P::ImageColor: {
      Color k = n.image() ? n.image()->color : Color::White();
      return V{k.r, k.g, k.b, k.a};
    }
    case P::None: break;
  }
  return V{};
}

// Every state ever made, never freed; `spare` holds those ready for reuse.
struct Store {
  std::vector<std::unique_ptr<TweenState>> all;
  std::vector<TweenState*> spare;
};
Store& Tweens() {
  static auto* store = new Store();  // never torn down: handles may outlive every static
  return *store;
}

TweenState* Acquire() {
  auto& store = Tweens();
  if (store.spare.empty()) {
    store.all.push_back(std::make_unique<TweenState>());
    return store.all.back().get();
  }
  TweenState* t = store.spare.back();
  store.spare.pop_back();
  // Cleared on reuse, while the state is being written anyway, rather than in a pass of its
  // own when it ended; what its old callbacks held goes now.
  t->onStart = nullptr;
  t->onComplete = nullptr;
  t->onUpdate = nullptr;
  t->path.clear();
  t->from = V{};
  t->fromGiven = false;
  t->delay = 0;
  t->appliedAt = -1;
  t->clock = Clock::Game;
  t->ease = Ease::OutExpo;
  t->phase = TweenState::Phase::Waiting;
  return t;
}

Tween Make(Node& node, P property, float duration, V to) {
  TweenState* t = Acquire();
  t->property = property;
  t->to = to;
  t->duration = Time::ToTicks(std::max(0.0f, duration));
  auto& state = detail::S();
  t->createdAt = state.gameNow;
  Tween handle(t, t->life);
  t->node = &node;
  node.RegisterTween(t);
  // A node on its way out takes no new tweens: the handle is born finished.
  if (node.IsDestroying()) {
    detail::EndTween(t);
  } else {
    // The start is an event of its own, so builder calls made right after creation (Delay,
    // OnStart ...) are in place before it fires.
    auto& tl = state.timeline;
    t->startOrder = tl.seq++;
    t->madeAtRead = tl.reads;
    tl.startsNow.items.push_back({t->createdAt, t->startOrder, t, t->generation});
  }
  return handle;
}

void Start(TweenState* t) {
  Node* n = t->node;
  if (!t->fromGiven && t->property != P::None) t->from = Get(t->property, *n);
  if (!t->path.empty()) t->path.front() = n->position();
  t->phase = TweenState::Phase::Running;
  auto& state = detail::S();
  t->startedAt = t->clock == Clock::Game ? state.gameNow : state.realNow;
  const uint32_t life = t->life;
  state.runningTweens.push_back({t, life});
  if (t->onStart) t->onStart();
  if (t->life != life) return;  // its own callback ended it
  state.timeline.ScheduleTweenEnd(t->clock, t->startedAt + t->duration, t);
}

void Finish(TweenState* t) {
  const uint32_t life = t->life;
  t->Apply(1.0f);
  if (t->life != life) return;
  // Ended before the callback runs, as a finished tween reads; the callback is moved out
  // first, since the state may be reused by tweens the callback makes.
  auto done = std::move(t->onComplete);
  detail::EndTween(t);
  if (done) done();
}
}  // namespace

void detail::EndTween(TweenState* t) {
  if (t->node) t->node->UnregisterTween(t);
  t->node = nullptr;
  ++t->life;
  ++t->generation;  // its queued start or end goes stale
  S().endedTweens.push_back(t);
}

void detail::RecycleTweens() {
  // Only between steps: a callback of an ended tween may still be running before then, and
  // reuse clears the callbacks.
  auto& ended = S().endedTweens;
  if (ended.empty()) return;
  auto& spare = Tweens().spare;
  spare.insert(spare.end(), ended.begin(), ended.end());
  ended.clear();
}

void TweenState::Apply(float eased) {
  Node* n = node;
  if (!n) return;
  if (!path.empty()) {
    // Even speed along the polyline: place the fraction by length.
    float total = 0;
    for (size_t i = 1; i < path.size(); ++i) total += (path[i] - path[i - 1]).xy().Length();
    float target = std::clamp(eased, 0.0f, 1.0f) * total;
    Vec3 p = path.back();
    for (size_t i = 1; i < path.size(); ++i) {
      float seg = (path[i] - path[i - 1]).xy().Length();
      if (target <= seg && seg > 0) {
        p = path[i - 1] + (path[i] - path[i - 1]) * (target / seg);
        break;
      }
      target -= seg;
    }
    if (path.size() == 1) p = path[0];
    if (eased == 1.0f) p = path.back();  // the walk's float sums can stop an ulp short
    n->SetPosition(p);
    if (onUpdate) onUpdate(p.x);
    return;
  }
  // from + (to - from) * 1 can round away from `to`; the end must be the target exactly.
  auto at = [&](int i) { return eased == 1.0f ? to[i] : from[i] + (to[i] - from[i]) * eased; };
  auto at3 = [&] { return Vec3{at(0), at(1), at(2)}; };
  float first;
  switch (property) {
    case P::Position: {
      Vec3 v = at3();
      n->SetPosition(v);
      first = v.x;
      break;
    }
    case P::LocalPosition: first = (n->localPosition = at3()).x; break;
    case P::LocalX: first = n->localPosition.x = at(0); break;
    case P::LocalY: first = n->localPosition.y = at(0); break;
    case P::Scale: first = (n->localScale = at3()).x; break;
    case P::ScaleX: first = n->localScale.x = at(0); break;
    case P::ScaleY: first = n->localScale.y = at(0); break;
    case P::Rotation: first = (n->localEulerAngles = at3()).x; break;
    case P::RotationZ: first = n->localEulerAngles.z = at(0); break;
    case P::Opacity: first = n->opacity = at(0); break;
    case P::ImageColor: {
      Color k{at(0), at(1), at(2), at(3)};
      if (n->image()) n->image()->color = k;
      first = k.r;
      break;
    }
    case P::None:
    default: first = at(0); break;
  }
  if (onUpdate) onUpdate(first);
}

void detail::Timeline::ScheduleTweenEnd(Clock clock, int64_t due, TweenState* t) {
  if (clock == Clock::Game && (ends.Empty() || ends.Back().due <= due))
    ends.items.push_back({due, seq++, t, t->generation});
  else
    ScheduleKept(clock, due, t);
}

int64_t TweenState::Fire(int64_t) {
  // Only a live tween's entries come up: ending one makes them stale.
  if (phase == Phase::Waiting)
    Start(this);
  else
    Finish(this);
  return kNoRepeat;
}

namespace {
V Of(Vec3 v) { return V{v.x, v.y, v.z, 0}; }
}  // namespace

Tween Tween::Move(Node& node, Vec3 target, float duration) { return Make(node, P::Position, duration, Of(target)); }
Tween Tween::MoveLocal(Node& node, Vec3 target, float duration) {
  return Make(node, P::LocalPosition, duration, Of(target));
}
Tween Tween::MoveLocalX(Node& node, float x, float duration) { return Make(node, P::LocalX, duration, V{x}); }
Tween Tween::MoveLocalY(Node& node, float y, float duration) { return Make(node, P::LocalY, duration, V{y}); }
Tween Tween::MovePath(Node& node, std::vector<Vec3> points, float duration) {
  Tween t = Make(node, P::None, duration, V{});
  if (points.empty()) points.push_back(node.position());
  if (TweenState* st = t.Live()) st->path = std::move(points);
  return t;
}
Tween Tween::Scale(Node& node, Vec3 target, float duration) { return Make(node, P::Scale, duration, Of(target)); }
Tween Tween::ScaleX(Node& node, float x, float duration) { return Make(node, P::ScaleX, duration, V{x}); }
Tween Tween::ScaleY(Node& node, float y, float duration) { return Make(node, P::ScaleY, duration, V{y}); }
Tween Tween::Rotate(Node& node, Vec3 e, float duration) { return Make(node, P::Rotation, duration, Of(e)); }
Tween Tween::RotateZ(Node& node, float degrees, float duration) {
  return Make(node, P::RotationZ, duration, V{degrees});
}
Tween Tween::Alpha(Node& node, float opacity, float duration) { return Make(node, P::Opacity, duration, V{opacity}); }
Tween Tween::ImageColor(Node& node, Color c, float duration) {
  return Make(node, P::ImageColor, duration, V{c.r, c.g, c.b, c.a});
}
Tween Tween::Value(Node& node, float from, float to, float duration) {
  Tween t = Make(node, P::None, duration, V{to});
  if (TweenState* st = t.Live()) {
    st->from = V{from, 0, 0, 0};
    st->fromGiven = true;
  }
  return t;
}

void Tween::Cancel(Node& node) { node.CancelTweens(); }
bool Tween::IsTweening(const Node& node) { return node.HasRunningTweens(); }

TweenState* Tween::Live() const { return s_->life == life_ ? s_ : nullptr; }

void Tween::Retime(Clock clock, int64_t delay) {
  TweenState* st = s_;
  if (st->clock != clock) {
    st->clock = clock;
    st->createdAt = detail::Now(clock);
  }
  st->delay = delay;
  // The start already queued goes stale and a new one takes its place: still in the place in
  // order the tween took when made, if the timeline has not been read since.
  // States are never freed, so the entry need not keep this one alive.
  ++st->generation;
  auto& tl = detail::S().timeline;
  tl.Place(st->clock, st->createdAt + st->delay, st->madeAtRead == tl.reads ? st->startOrder : tl.seq++, st);
}

Tween& Tween::Delay(float seconds) {
  if (TweenState* st = Live(); st && st->phase == TweenState::Phase::Waiting)
    Retime(st->clock, Time::ToTicks(std::max(0.0f, seconds)));
  return *this;
}
Tween& Tween::Ease(engine::Ease ease) {
  if (TweenState* st = Live()) st->ease = ease;
  return *this;
}
Tween& Tween::OnStart(std::function<void()> fn) {
  if (TweenState* st = Live()) st->onStart = std::move(fn);
  return *this;
}
Tween& Tween::OnUpdate(std::function<void(float)> fn) {
  if (TweenState* st = Live()) st->onUpdate = std::move(fn);
  return *this;
}
Tween& Tween::OnComplete(std::function<void()> fn) {
  if (TweenState* st = Live()) st->onComplete = std::move(fn);
  return *this;
}
Tween& Tween::IgnoreTimeScale(bool value) {
  Clock c = value ? Clock::Real : Clock::Game;
  if (TweenState* st = Live(); st && st->clock != c && st->phase == TweenState::Phase::Waiting) Retime(c, st->delay);
  return *this;
}
Tween& Tween::From(float value) {
  if (TweenState* st = Live()) {
    st->from[0] = value;
    st->fromGiven = true;
  }
  return *this;
}
void Tween::Cancel() {
  if (TweenState* st = Live()) detail::EndTween(st);
}
bool Tween::Running() const { return Live() != nullptr; }

}  // namespace engine
