#pragma once
// Objects that may be destroyed, and the checked weak references that outlive them.
#include <memory>

namespace engine {

class Object {
 public:
  Object() : token_(std::make_shared<Object*>(this)) {}
  virtual ~Object() { *token_ = nullptr; }
  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;
  std::weak_ptr<Object*> WeakToken() const { return token_; }

 private:
  std::shared_ptr<Object*> token_;
};

// Reads as null once its target is destroyed; never dangles.
template <class T>
class Ref {
 public:
  Ref() = default;
  Ref(std::nullptr_t) {}
  Ref(T* p) : token_(p ? p->WeakToken() : std::weak_ptr<Object*>()), ptr_(p) {}
  template <class U>
  Ref(const Ref<U>& o) : Ref(static_cast<T*>(o.get())) {}

  T* get() const {
    if (!ptr_) return nullptr;
    auto t = token_.lock();
    return (t && *t) ? ptr_ : nullptr;
  }
  T* operator->() const { return get(); }
  T& operator*() const { return *get(); }
  explicit operator bool() const { return get() != nullptr; }
  bool operator==(const Ref& o) const { return get() == o.get(); }
  bool operator==(const T* p) const { return get() == p; }
  void reset() {
    token_.reset();
    ptr_ = nullptr;
  }

 private:
  std::weak_ptr<Object*> token_;
  T* ptr_ = nullptr;
};

}  // namespace engine
