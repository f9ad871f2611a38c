#pragma once
#include <cstddef>
#include <filesystem>
#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "engine/input/input.h"

namespace app {

// A script drives a headless run: one timed event per line,
//   TIME EVENT ARGS...      # comment
// TIME is seconds of run time (unscaled) since the start; the event is delivered before the
// first frame whose time is at or after TIME, events of one frame in file order.
//
// Bounds, so that a script cannot ask for what no run means: TIME from 0 to kMaxScriptTime
// (a day); positions finite and within kMaxScriptPosition pixels of the origin; the file a
// regular file of at most kMaxScriptBytes, plain text without a NUL byte (a byte-order mark
// at its start is dropped). Messages quote at most a short excerpt of a bad word.
inline constexpr double kMaxScriptTime = 24 * 60 * 60;
inline constexpr double kMaxScriptPosition = 1'000'000;
// Pointer ids of script events: 0 (the mouse) and up. Negative ids belong to the engine's
// own pointers, such as the one left Control adds.
inline constexpr int kMaxScriptPointerId = 1023;
inline constexpr size_t kMaxScriptBytes = 16u << 20;

// What an event's action may do when it is delivered.
class ScriptContext {
 public:
  virtual ~ScriptContext() = default;
  // Runs `action` at the next frame, before that frame's own events.
  virtual void NextFrame(std::function<void(ScriptContext&)> action) = 0;
  // Ends the run after the current frame.
  virtual void RequestQuit() = 0;
  // The frame the event is delivered for (1 is the first frame).
  virtual int frame() const = 0;
};

using ScriptAction = std::function<void(ScriptContext&)>;

// Thrown by an event's parser: what is wrong with the arguments.
class ScriptArgumentError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Thrown by an action when its event cannot be carried out at delivery (for example a tap
// on a cell where no block stands); the run ends with the script's file and line.
class ScriptDeliveryError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A script that cannot be read; what() is "FILE:LINE: what is wrong" (or "FILE: ..." when
// the file itself cannot be read).
class ScriptError : public std::runtime_error {
 public:
  ScriptError(std::string file, int line, const std::string& message);
  const std::string file;
  const int line;  // 0 when not about one line
  const std::string message;
};

// The kinds of event a script may use: name -> argument names -> parser. The parser turns
// the argument words into the action run at delivery, or throws ScriptArgumentError.
class ScriptEvents {
 public:
  using Parser = std::function<ScriptAction(const std::vector<std::string>& args)>;
  struct Type {
    std::string name;
    std::vector<std::string> params;  // for the arity check and messages
    Parser parse;
  };

  // With the built-in events: down, drag, up, exit, tap, mouse, keydown, keyup, quit.
  ScriptEvents();
  // Without any event.
  static ScriptEvents Empty();

  // Adds an event kind, or replaces the one of that name.
  void Register(std::string name, std::vector<std::string> params, Parser parse);
  const Type* Find(std::string_view name) const;
  std::vector<std::string> Names() const;

 private:
  struct EmptyTag {};
  explicit ScriptEvents(EmptyTag) {}
  std::map<std::string, Type, std::less<>> types_;
};

// Argument helpers for parsers; they throw ScriptArgumentError naming the parameter.
// A number must be finite as a 32-bit float; a position also within kMaxScriptPosition.
float ParseNumberArg(const std::string& text, std::string_view param);
float ParsePositionArg(const std::string& text, std::string_view param);
int ParseIntArg(const std::string& text, std::string_view param);
engine::Key ParseKeyArg(const std::string& text, std::string_view param);

struct ScriptEvent {
  double time = 0;
  int line = 0;
  std::string name;
  ScriptAction action;
};

struct Script {
  std::string file;
  std::vector<ScriptEvent> events;  // file order
  bool empty() const { return events.empty(); }
  double LastTime() const;  // 0 for an empty script
};

// `file` names the text in messages.
Script ParseScript(std::string_view text, const std::string& file, const ScriptEvents& events);
Script LoadScript(const std::filesystem::path& path, const ScriptEvents& events);

// The first frame (1-based) at whose time an event of `time` is due, for a fixed step.
int DeliveryFrame(double time, double step);

// Hands a script's events out frame by frame.
class ScriptPlayer {
 public:
  ScriptPlayer() = default;
  ScriptPlayer(Script script, double step);
  // Runs the actions deferred to this frame, then the events due at it.
  void Deliver(ScriptContext& context);
  // Queues an action for the next Deliver (what a context's NextFrame does).
  void Defer(ScriptAction action) { nextFrame_.push_back(std::move(action)); }
  bool Finished() const;

 private:
  struct Due {
    int frame;
    int line;
    ScriptAction action;
  };
  std::string file_;
  std::vector<Due> due_;  // by frame, file order within a frame
  size_t next_ = 0;
  std::vector<ScriptAction> nextFrame_;
};

}  // namespace app
