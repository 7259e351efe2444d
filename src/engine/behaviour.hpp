#pragma once
// Behaviours are components on nodes with the usual lifecycle, and own the timed calls and
// routines they start.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/node.hpp"
#include "engine/object.hpp"
#include "engine/routine.hpp"

namespace engine {

struct InvokeTask;

class Behaviour : public Object {
 public:
  ~Behaviour() override;

  virtual void Awake() {}
  virtual void OnEnable() {}
  virtual void Start() {}
  virtual void Update() {}
  virtual void OnDisable() {}
  virtual void OnDestroy() {}

  Node& node() const { return *node_; }
  bool enabled() const { return enabled_; }
  void SetEnabled(bool value);
  // Inline, with the walk up the tree it ends in: every frame asks it of each behaviour that
  // updates or waits to start.
  bool isActiveAndEnabled() const {
    return enabled_ && node_ && !node_->IsDestroying() && node_->activeInHierarchy();
  }

  // Named delayed calls in game time: the name is the key for cancelling.
  void Invoke(const std::string& name, float delay, std::function<void()> fn);
  void InvokeRepeating(const std::string& name, float delay, float repeatRate, std::function<void()> fn);
  void InvokeRealtime(const std::string& name, float delay, std::function<void()> fn);
  void CancelInvoke(const std::string& name);
  void CancelInvoke();
  bool IsInvoking(const std::string& name) const;

  RoutineHandle StartCoroutine(Routine routine);
  void StopCoroutine(const RoutineHandle& handle);
  void StopAllCoroutines();

  // Internal to the runtime.
  void CancelTimed();  // all calls and routines: the owner is going away or going dark
  bool awoken() const { return awoken_; }
  bool started() const { return started_; }
  void MarkStarted() { started_ = true; }
  // Which pointer interfaces this behaviour implements (kPointerBit), from its type when
  // it was added.
  unsigned pointerHandlers() const { return pointerHandlers_; }
  // The interface for one of those bits, as void* from its own pointer type; null without.
  void* pointerInterface(unsigned bit) { return pointerInterface_ ? pointerInterface_(this, bit) : nullptr; }

 private:
  friend class Node;
  friend struct LifecycleAccess;
  void AddInvoke(const std::shared_ptr<InvokeTask>& task);

  Node* node_ = nullptr;
  bool enabled_ = true;
  bool awoken_ = false;
  bool started_ = false;
  bool enableCalled_ = false;  // OnEnable ran and OnDisable has not
  bool updating_ = false;      // listed among the behaviours updated every frame
  uint8_t pointerHandlers_ = 0;
  void* (*pointerInterface_)(Behaviour*, unsigned) = nullptr;
  std::vector<std::shared_ptr<InvokeTask>> invokes_;
  size_t invokeSweepAt_ = 8;  // invokes_ size at which finished calls are next swept out
  std::vector<std::shared_ptr<RoutineState>> routines_;
};

}  // namespace engine
