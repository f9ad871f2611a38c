/*
 * Passes log lines to the console and to registered sinks, on whatever thread calls Write. The
 * sinks, the next id and the console switch sit in one shared state behind a mutex. LogCapture
 * builds on this: it silences the console, registers a sink that stores lines, and undoes both
 * when destroyed.
 */
#include "engine/services/log.h"

#include <cstdio>
#include <mutex>
#include <utility>
#include <vector>

namespace engine {
namespace {

struct SinkEntry {
  int id;
  Log::Sink sink;
};

struct LogState {
  std::mutex mutex;  // the data controller's workers may log
  std::vector<SinkEntry> sinks;
  // Ids start at 1, so that a caller can let 0 stand for no sink.
  int nextId = 1;
  bool console = true;
};

LogState& State() {
  static LogState state;
  return state;
}

}  // namespace

const char* LogLevelName(LogLevel level) {
  switch (level) {
    case LogLevel::Info: return "info";
    case LogLevel::Warning: return "warning";
    case LogLevel::Error: return "error";
  }
  return "info";
}

void Log::Info(std::string_view text) { Write(LogLevel::Info, text); }
void Log::Warning(std::string_view text) { Write(LogLevel::Warning, text); }
void Log::Error(std::string_view text) { Write(LogLevel::Error, text); }

void Log::Write(LogLevel level, std::string_view text) {
  auto& s = State();
  // Copied so that sinks run with the mutex free: it is not recursive, and a sink that logs or
  // calls AddSink would otherwise block on it. Sinks added meanwhile get just later lines.
  std::vector<SinkEntry> sinks;
  bool console;
  {
    std::lock_guard lock(s.mutex);
    sinks = s.sinks;
    console = s.console;
  }
  std::string line(text);
  if (console) {
    FILE* out = level == LogLevel::Info ? stdout : stderr;
    if (level == LogLevel::Info) {
      std::fprintf(out, "%s\n", line.c_str());
    } else {
      std::fprintf(out, "%s: %s\n", LogLevelName(level), line.c_str());
    }
    std::fflush(out);
  }
  for (auto& e : sinks) e.sink(level, line);
}

int Log::AddSink(Sink sink) {
  auto& s = State();
  std::lock_guard lock(s.mutex);
  int id = s.nextId++;
  s.sinks.push_back({id, std::move(sink)});
  return id;
}

void Log::RemoveSink(int id) {
  auto& s = State();
  std::lock_guard lock(s.mutex);
  std::erase_if(s.sinks, [id](const SinkEntry& e) { return e.id == id; });
}

void Log::SetConsoleEnabled(bool enabled) {
  auto& s = State();
  std::lock_guard lock(s.mutex);
  s.console = enabled;
}

namespace {
bool ConsoleEnabled() {
  auto& s = State();
  std::lock_guard lock(s.mutex);
  return s.console;
}
}  // namespace

LogCapture::LogCapture() {
  // Read before the console is switched off, so that the destructor can restore it. Captures that
  // overlap have to end in reverse order for the switch to come back right.
  consoleWas_ = ConsoleEnabled();
  Log::SetConsoleEnabled(false);
  id_ = Log::AddSink([this](LogLevel level, const std::string& text) { lines_.push_back({level, text}); });
}

LogCapture::~LogCapture() {
  Log::RemoveSink(id_);
  Log::SetConsoleEnabled(consoleWas_);
}

bool LogCapture::Contains(LogLevel level, std::string_view text) const {
  for (auto& l : lines_)
    if (l.level == level && l.text == text) return true;
  return false;
}

int LogCapture::Count(std::string_view text) const {
  int n = 0;
  for (auto& l : lines_)
    if (l.text == text) ++n;
  return n;
}

}  // namespace engine
