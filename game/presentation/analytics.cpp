/*
 * Passes level starts and results to the backend first and logs them after, with the number joined
 * to the tag without a space, so level 7 gives XXXLevelStarted7; no state is kept between calls.
 */
#include "game/presentation/analytics.h"

#include <string>

#include "engine/services/analytics.h"
#include "engine/services/log.h"

void Analytics::SendLevelStart(int32_t level) {
  engine::AnalyticsBackend::LevelStarted(level);
  engine::Log::Info("XXXLevelStarted" + std::to_string(level));
}

void Analytics::SendLevelComplete(int32_t level, bool levelComplete) {
  if (levelComplete) {
    engine::AnalyticsBackend::LevelCompleted(level);
    engine::Log::Info("XXXLevelCompleted" + std::to_string(level));
  } else {
    engine::AnalyticsBackend::LevelFailed(level);
    engine::Log::Info("XXXLevelFailed" + std::to_string(level));
  }
}

void Analytics::SendChallengeStart(int32_t level) { engine::Log::Info("XXXChallengeStart" + std::to_string(level)); }
