/*
 * Tracks the player's level inside the controller's profile. SetLevelData prepares the current and
 * next entries, and UpdateLevel needs that done first because a level-up moves NextLevelData into
 * the profile. CurrentLevelData is a copy taken after each change, while GetLevelPer reads the
 * profile itself.
 */
#include "app/level_manager.hpp"

#include "app/game_utility.hpp"

void LevelManager::Awake() {
  Inst = this;
  SetLevelData();
}

void LevelManager::SetLevelData() {
  auto* g = GameUtility::Inst;
  if (!g) return;
  LevelData& current = g->_profileInfo.userStatistic.currentLevel;
  // A stored level of 0 counts as level 1, giving targets of 100 and 200 points.
  int32_t L = current.Level == 0 ? 1 : current.Level;
  AllLevels = {LevelData{L, 100 * L, 0}, LevelData{L + 1, 100 * (L + 1), 0}};
  if (g->isFirst) current = AllLevels[0];
  NextLevelData = AllLevels[1];
  CurrentLevelData = current;
}

void LevelManager::UpdateLevel(bool) {
  auto* g = GameUtility::Inst;
  if (!g) return;
  LevelData& current = g->_profileInfo.userStatistic.currentLevel;
  current.ReachedPoint += 10;
  if (current.ReachedPoint >= current.TotalPoint) {
    // Surplus points carry over: 95 of 100 plus 10 becomes level 2 with 5 of 200.
    NextLevelData.ReachedPoint = current.ReachedPoint - current.TotalPoint;
    current = NextLevelData;
    NextLevelData = GetNextLevelData(current.Level);
  }
  CurrentLevelData = current;
}

LevelData LevelManager::GetNextLevelData(int32_t level) { return LevelData{level + 1, 100 * (level + 1), 0}; }

int32_t LevelManager::GetLevelPer() const {
  const LevelData& c = GameUtility::Inst ? GameUtility::Inst->_profileInfo.userStatistic.currentLevel : CurrentLevelData;
  // 50 of 200 gives 25; a zero target skips the division and reports 100.
  if (c.ReachedPoint < c.TotalPoint && c.TotalPoint > 0) return c.ReachedPoint * 100 / c.TotalPoint;
  return 100;
}
