#pragma once
// Reuse of the runtime's small, short-lived blocks (tweens, liveness records): a match makes
// and drops hundreds of them, and recycling them on a free list costs a fraction of a trip
// through the general allocator. A list keeps at most what was live at once, so memory
// follows the busiest moment, not the length of a run. Main thread only, like the tree.
#include <cstddef>
#include <new>
#include <vector>

namespace engine::detail {

template <size_t Size>
struct FreeBlocks {
  // Never torn down: objects may still be handed back while statics are destroyed at exit,
  // and what the list holds stays reachable (not a leak) for the leak checker.
  static std::vector<void*>& Blocks() {
    static auto* blocks = new std::vector<void*>();
    return *blocks;
  }
  static void* Take() {
    auto& blocks = Blocks();
    if (blocks.empty()) return ::operator new(Size);
    void* p = blocks.back();
    blocks.pop_back();
    return p;
  }
  static void Give(void* p) { Blocks().push_back(p); }
};

// Blocks whose size is known only at run time (coroutine frames), by 64-byte class; larger
// ones go to the general allocator.
struct SizedBlocks {
  static constexpr size_t kStep = 64, kClasses = 32;
  static std::vector<void*>& Blocks(size_t cls) {
    static auto* lists = new std::vector<void*>[kClasses]();  // never torn down, as above
    return lists[cls];
  }
  static void* Take(size_t size) {
    size_t cls = (size + kStep - 1) / kStep;
    if (cls >= kClasses) return ::operator new(size);
    auto& blocks = Blocks(cls);
    if (blocks.empty()) return ::operator new(cls * kStep);
    void* p = blocks.back();
    blocks.pop_back();
    return p;
  }
  static void Give(void* p, size_t size) {
    size_t cls = (size + kStep - 1) / kStep;
    if (cls >= kClasses)
      ::operator delete(p);
    else
      Blocks(cls).push_back(p);
  }
};

// For std::allocate_shared: the object and its count come from one recycled block.
template <class T>
struct PoolAllocator {
  using value_type = T;
  PoolAllocator() = default;
  template <class U>
  PoolAllocator(const PoolAllocator<U>&) {}
  T* allocate(size_t n) {
    static_assert(alignof(T) <= __STDCPP_DEFAULT_NEW_ALIGNMENT__);
    if (n == 1) return static_cast<T*>(FreeBlocks<sizeof(T)>::Take());
    return static_cast<T*>(::operator new(n * sizeof(T)));
  }
  void deallocate(T* p, size_t n) {
    if (n == 1)
      FreeBlocks<sizeof(T)>::Give(p);
    else
      ::operator delete(p);
  }
  template <class U>
  bool operator==(const PoolAllocator<U>&) const {
    return true;
  }
};

}  // namespace engine::detail
