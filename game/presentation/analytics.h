#pragma once
// Level events for the analytics service, each with the 1-based level number, and a
// matching line in the log.
#include <cstdint>

#include "toolkit/core/mono_singleton.h"

class Analytics : public Trevalin::MonoSingleton<Analytics> {
 public:
  void SendLevelStart(int32_t level);
  // Completed when levelComplete, else failed.
  void SendLevelComplete(int32_t level, bool levelComplete);
  // Log line only.
  void SendChallengeStart(int32_t level);
};
