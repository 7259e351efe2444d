/*
 * The level in the controller's profile is the live one; CurrentLevelData only mirrors it as of
 * the last update.
 */
#pragma once
// Levels: every paid boot brings 10 points; level n needs 100 × n.
#include <vector>

#include "app/profile.hpp"
#include "engine/behaviour.hpp"

class LevelManager : public engine::Behaviour {
 public:
  static inline LevelManager* Inst = nullptr;
  std::vector<LevelData> AllLevels;
  LevelData NextLevelData;
  LevelData CurrentLevelData;

  void Awake() override;
  void OnDestroy() override {
    // A newer instance may already have registered itself; leave that one in place.
    if (Inst == this) Inst = nullptr;
  }
  void SetLevelData();
  void UpdateLevel(bool isPlay);
  static LevelData GetNextLevelData(int32_t level);
  int32_t GetLevelPer() const;
};
