#pragma once
#include <filesystem>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

// The trace: one JSON object per line for each thing the game did, each with
//   "frame" (Time::frameCount()), "time" (scaled game time, rounded to microseconds),
//   "kind", then the kind's own fields.
// Kinds: "log" {level, text} for every log line; "scene" {index, name} on every scene load;
// "sound" {sound}; "haptic" {pulse}; "analytics" {event, level}; with a sound device,
// "audio" {clip, deviceFrame, rate}: a voice starts within one buffer after that frame of
// the device's output.
// Lines go to the open file (flushed line by line, so a crash keeps them) and to every sink.
// Nothing is built while neither a file nor a sink listens.
class Trace {
 public:
  using Sink = std::function<void(const nlohmann::ordered_json& line)>;

  // Starts a new file (truncating); throws std::runtime_error naming the path on failure.
  static void Open(const std::filesystem::path& path);
  static void Close();
  // The first write to the file that failed since Open, closing included ("cannot write
  // trace PATH: No space left on device"); empty when every line reached the file.
  static std::string Failure();
  static bool IsOpen();
  static bool Active();  // a file or a sink listens

  static void Write(std::string kind, nlohmann::json fields = nlohmann::json::object());

  static void Sound(std::string_view sound);
  static void Haptic(std::string_view pulse);  // "light", "medium", "success", "failure"
  static void Analytics(std::string_view event, int level);  // "started", "completed", "failed"

  // Returns an id for RemoveSink.
  static int AddSink(Sink sink);
  static void RemoveSink(int id);
};

// Collects trace lines while alive; for tests.
class TraceCapture {
 public:
  TraceCapture();
  ~TraceCapture();
  TraceCapture(const TraceCapture&) = delete;
  TraceCapture& operator=(const TraceCapture&) = delete;

  const std::vector<nlohmann::ordered_json>& Lines() const { return lines_; }
  std::vector<nlohmann::ordered_json> OfKind(std::string_view kind) const;
  int Count(std::string_view kind) const;
  void Clear() { lines_.clear(); }

 private:
  std::vector<nlohmann::ordered_json> lines_;
  int id_ = 0;
};

}  // namespace engine
