#pragma once
// Objects that may be destroyed, and the checked weak references that outlive them.
#include <cstdint>
#include <utility>

namespace engine {

class Object;

namespace detail {
// Shared by an object and the references to it; outlives whichever goes last. Objects and
// their references live on the thread that runs the engine, so the count is a plain integer:
// the engine copies references on every tween frame and event, and an atomic count there
// would cost more than the work it guards.
struct Liveness {
  Object* target;
  uint32_t refs;
};
inline Liveness* Retain(Liveness* l) {
  if (l) ++l->refs;
  return l;
}
Liveness* NewLiveness(Object* target);
// Out of line: the rare last release stays out of every reference's inlined code.
[[gnu::noinline]] void Free(Liveness* l);
inline void Release(Liveness* l) {
  if (l && --l->refs == 0) Free(l);
}
}  // namespace detail

class Object {
 public:
  Object() : life_(detail::NewLiveness(this)) {}
  virtual ~Object() {
    life_->target = nullptr;
    detail::Release(life_);
  }
  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;
  detail::Liveness* Life() const { return life_; }

 private:
  detail::Liveness* life_;
};

// Reads as null once its target is destroyed; never dangles.
template <class T>
class Ref {
 public:
  Ref() = default;
  Ref(std::nullptr_t) {}
  Ref(T* p) : life_(p ? detail::Retain(p->Life()) : nullptr), ptr_(p) {}
  template <class U>
  Ref(const Ref<U>& o) : Ref(static_cast<T*>(o.get())) {}
  Ref(const Ref& o) : life_(detail::Retain(o.life_)), ptr_(o.ptr_) {}
  Ref(Ref&& o) noexcept : life_(std::exchange(o.life_, nullptr)), ptr_(std::exchange(o.ptr_, nullptr)) {}
  Ref& operator=(const Ref& o) {
    if (this != &o) {
      detail::Liveness* l = detail::Retain(o.life_);
      detail::Release(life_);
      life_ = l;
      ptr_ = o.ptr_;
    }
    return *this;
  }
  Ref& operator=(Ref&& o) noexcept {
    if (this != &o) {
      detail::Release(life_);
      life_ = std::exchange(o.life_, nullptr);
      ptr_ = std::exchange(o.ptr_, nullptr);
    }
    return *this;
  }
  ~Ref() { detail::Release(life_); }

  T* get() const { return life_ && life_->target ? ptr_ : nullptr; }
  T* operator->() const { return get(); }
  T& operator*() const { return *get(); }
  explicit operator bool() const { return get() != nullptr; }
  bool operator==(const Ref& o) const { return get() == o.get(); }
  bool operator==(const T* p) const { return get() == p; }
  void reset() {
    detail::Release(life_);
    life_ = nullptr;
    ptr_ = nullptr;
  }

 private:
  detail::Liveness* life_ = nullptr;
  T* ptr_ = nullptr;
};

}  // namespace engine
