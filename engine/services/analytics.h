#pragma once
#include <functional>
#include <string_view>

namespace engine {

// The analytics service's three level events, with the 1-based level number.
// The default back end appends one JSON line per event to Paths::DataDir()/"analytics.jsonl":
//   {"event":"started","level":3,"time":1.5,"utc":"2024-05-01T12:00:00Z"}
// ("time" is the scaled game time) and writes the trace's "analytics" line. Fire and forget:
// a file that cannot be written gives a log warning, nothing else. A line is whole or not
// there: a failed write is cut back off, and a torn last line found in the file (left by
// a crash) is closed with a newline before the next line is appended.
class AnalyticsBackend {
 public:
  static constexpr const char* kFileName = "analytics.jsonl";

  static void LevelStarted(int level);
  static void LevelCompleted(int level);
  static void LevelFailed(int level);

  // Replaces the back end (event is "started", "completed" or "failed"); empty: the default.
  using Handler = std::function<void(std::string_view event, int level)>;
  static void SetHandler(Handler handler);
};

}  // namespace engine
