#include "engine/services/analytics.h"

#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstring>
#include <ctime>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>

#include "engine/services/log.h"
#include "engine/services/trace.h"
#include "engine/storage/paths.h"
#include "engine/time/time.h"

namespace engine {
namespace {

AnalyticsBackend::Handler& CustomHandler() {
  static AnalyticsBackend::Handler h;
  return h;
}

std::string UtcNow() {
  std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
  std::tm tm{};
  gmtime_r(&now, &tm);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%SZ", &tm);
  return buf;
}

void DefaultBackend(std::string_view event, int level) {
  nlohmann::ordered_json line;
  line["event"] = std::string(event);
  line["level"] = level;
  line["time"] = std::round(Time::timeExact() * 1e6) / 1e6;
  line["utc"] = UtcNow();
  auto path = Paths::DataDir() / AnalyticsBackend::kFileName;
  {
    std::ofstream out(path, std::ios::app);
    if (out) out << line.dump() << '\n' << std::flush;
    if (!out) Log::Warning("analytics: cannot write " + path.string() + ": " + std::strerror(errno));
  }
  Trace::Analytics(event, level);
}

void Send(std::string_view event, int level) {
  if (CustomHandler())
    CustomHandler()(event, level);
  else
    DefaultBackend(event, level);
}

}  // namespace

void AnalyticsBackend::LevelStarted(int level) { Send("started", level); }
void AnalyticsBackend::LevelCompleted(int level) { Send("completed", level); }
void AnalyticsBackend::LevelFailed(int level) { Send("failed", level); }
void AnalyticsBackend::SetHandler(Handler handler) { CustomHandler() = std::move(handler); }

}  // namespace engine
