/*
 * Writes events as JSON lines to a file and hands the same JSON to registered sinks. Events come
 * from direct calls to Write, from the Sound, Haptic and Analytics helpers, and from hooks on the
 * log and on scene loading. Opening, closing and changing sinks run UpdateHooks, which installs
 * the hooks when the first listener appears and takes them out with the last. The shared state
 * sits behind a recursive mutex, and a per-thread flag stops a Write from within a Write.
 */
#include "engine/services/trace.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <stdexcept>
#include <utility>

#include "engine/core/scene.h"
#include "engine/services/log.h"
#include "engine/time/time.h"

namespace engine {
namespace {

struct TraceState {
  // Workers may log, and every log line becomes a trace line.
  std::recursive_mutex mutex;
  FILE* file = nullptr;
  std::filesystem::path path;
  bool writeFailed = false;
  std::string failure;  // the first failed write since Open
  std::vector<std::pair<int, Trace::Sink>> sinks;
  int nextSink = 1;
  int logSink = 0;
  int sceneListener = 0;
};

// A sink that logs must not loop back into the trace.
thread_local bool writing = false;

TraceState& S() {
  static TraceState s;
  return s;
}

// The log and scene hooks stay installed only while something listens.
void UpdateHooks() {
  auto& s = S();
  bool want = s.file != nullptr || !s.sinks.empty();
  // logSink stands for both hooks: 0 means neither is installed, which works because Log's ids
  // start at 1. A second listener thus adds no second pair.
  if (want && s.logSink == 0) {
    s.logSink = Log::AddSink([](LogLevel level, const std::string& text) {
      Trace::Write("log", {{"level", LogLevelName(level)}, {"text", text}});
    });
    s.sceneListener = SceneManager::AddLoadListener(
        [](Scene& scene) { Trace::Write("scene", {{"index", scene.buildIndex}, {"name", scene.name}}); });
  } else if (!want && s.logSink != 0) {
    Log::RemoveSink(s.logSink);
    SceneManager::RemoveLoadListener(s.sceneListener);
    s.logSink = 0;
    s.sceneListener = 0;
  }
}

double RoundedTime() { return std::round(Time::timeExact() * 1e6) / 1e6; }

}  // namespace

void Trace::Open(const std::filesystem::path& path) {
  std::lock_guard lock(S().mutex);
  // Close locks the mutex again, which a recursive mutex allows. The old trace is ended even when
  // the new file then fails to open.
  Close();
  FILE* f = std::fopen(path.c_str(), "w");
  if (!f) throw std::runtime_error("cannot write trace " + path.string() + ": " + std::strerror(errno));
  auto& s = S();
  s.file = f;
  s.path = path;
  s.writeFailed = false;
  s.failure.clear();
  UpdateHooks();
}

void Trace::Close() {
  auto& s = S();
  std::lock_guard lock(s.mutex);
  // fclose flushes what is left, so it can fail as a write does; a failure noted earlier is kept.
  if (s.file && std::fclose(s.file) != 0 && s.failure.empty())
    s.failure = "cannot write trace " + s.path.string() + ": " + std::strerror(errno);
  s.file = nullptr;
  s.path.clear();
  UpdateHooks();
}

std::string Trace::Failure() {
  std::lock_guard lock(S().mutex);
  return S().failure;
}

bool Trace::IsOpen() {
  std::lock_guard lock(S().mutex);
  return S().file != nullptr;
}

bool Trace::Active() {
  std::lock_guard lock(S().mutex);
  return S().file != nullptr || !S().sinks.empty();
}

void Trace::Write(std::string kind, nlohmann::json fields) {
  auto& s = S();
  std::lock_guard lock(s.mutex);
  // The recursive mutex lets the same thread in again, so the flag is what drops a nested Write;
  // another thread has its own flag and waits at the lock.
  if (writing || (s.file == nullptr && s.sinks.empty())) return;
  writing = true;
  struct Done {
    ~Done() { writing = false; }
  } done;
  nlohmann::ordered_json line;
  line["frame"] = Time::frameCount();
  line["time"] = RoundedTime();
  line["kind"] = std::move(kind);
  if (fields.is_object()) {
    // fields keeps its keys sorted, so after frame, time and kind an analytics line has event
    // before level. A field named like one of those three replaces its value.
    for (auto& [key, value] : fields.items()) line[key] = value;
  } else if (!fields.is_null()) {
    line["value"] = fields;
  }
  if (s.file) {
    // Invalid UTF-8 in a log text is replaced rather than losing the line.
    std::string text = line.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
    text += '\n';
    // Flushed line by line, so that a failure shows at the line that met it and lines already
    // written outlive a crash of the process.
    bool ok = std::fwrite(text.data(), 1, text.size(), s.file) == text.size() && std::fflush(s.file) == 0;
    if (!ok && !s.writeFailed) {
      s.writeFailed = true;
      s.failure = "cannot write trace " + s.path.string() + ": " + std::strerror(errno);
      // Straight to stderr: the log would come back here.
      std::fprintf(stderr, "warning: cannot write trace %s: %s\n", s.path.c_str(), std::strerror(errno));
    }
  }
  // Copied because a sink may add or remove sinks while the loop runs; the mutex stays held
  // meanwhile.
  auto sinks = s.sinks;
  for (auto& [id, sink] : sinks) sink(line);
}

void Trace::Sound(std::string_view sound) {
  // Asking Active first spares building the JSON when nothing listens; Write checks again by
  // itself.
  if (Active()) Write("sound", {{"sound", std::string(sound)}});
}

void Trace::Haptic(std::string_view pulse) {
  if (Active()) Write("haptic", {{"pulse", std::string(pulse)}});
}

void Trace::Analytics(std::string_view event, int level) {
  if (Active()) Write("analytics", {{"event", std::string(event)}, {"level", level}});
}

int Trace::AddSink(Sink sink) {
  auto& s = S();
  std::lock_guard lock(s.mutex);
  int id = s.nextSink++;
  s.sinks.emplace_back(id, std::move(sink));
  UpdateHooks();
  return id;
}

void Trace::RemoveSink(int id) {
  std::lock_guard lock(S().mutex);
  std::erase_if(S().sinks, [id](auto& p) { return p.first == id; });
  UpdateHooks();
}

TraceCapture::TraceCapture() {
  id_ = Trace::AddSink([this](const nlohmann::ordered_json& line) { lines_.push_back(line); });
}

TraceCapture::~TraceCapture() { Trace::RemoveSink(id_); }

std::vector<nlohmann::ordered_json> TraceCapture::OfKind(std::string_view kind) const {
  std::vector<nlohmann::ordered_json> out;
  for (auto& l : lines_)
    if (l.value("kind", "") == kind) out.push_back(l);
  return out;
}

int TraceCapture::Count(std::string_view kind) const { return static_cast<int>(OfKind(kind).size()); }

}  // namespace engine
