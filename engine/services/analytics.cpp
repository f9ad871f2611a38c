#include "engine/services/analytics.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstring>
#include <ctime>
#include <filesystem>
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

// Appends one line to the file. A last line left torn by an earlier failed write (a full
// disk, a crash) is closed first, so that the new line does not run on from it; a write
// that fails now is cut back off. Empty when the line is written, else the reason.
std::string AppendLine(const std::filesystem::path& path, const std::string& line) {
  const int fd = ::open(path.c_str(), O_RDWR | O_APPEND | O_CREAT | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0644);
  if (fd < 0) return std::strerror(errno);
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{fd};
  struct stat st {};
  if (::fstat(fd, &st) != 0) return std::strerror(errno);
  const bool regular = S_ISREG(st.st_mode);
  std::string text;
  if (regular && st.st_size > 0) {
    char last = '\n';
    if (::pread(fd, &last, 1, st.st_size - 1) != 1) return std::strerror(errno);
    if (last != '\n') text += '\n';
  }
  text += line;
  text += '\n';
  size_t written = 0;
  while (written < text.size()) {
    const ssize_t n = ::write(fd, text.data() + written, text.size() - written);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      const int error = n < 0 ? errno : ENOSPC;
      // Should the cut fail too, the torn line stays, and the next append closes it.
      if (regular && written > 0) {
        [[maybe_unused]] const int cut = ::ftruncate(fd, st.st_size);
      }
      return std::strerror(error);
    }
    written += static_cast<size_t>(n);
  }
  return {};
}

void DefaultBackend(std::string_view event, int level) {
  nlohmann::ordered_json line;
  line["event"] = std::string(event);
  line["level"] = level;
  line["time"] = std::round(Time::timeExact() * 1e6) / 1e6;
  line["utc"] = UtcNow();
  auto path = Paths::DataDir() / AnalyticsBackend::kFileName;
  if (std::string failure = AppendLine(path, line.dump()); !failure.empty())
    Log::Warning("analytics: cannot write " + path.string() + ": " + failure);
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
