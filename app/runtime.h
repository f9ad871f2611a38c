#pragma once
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/script.h"
#include "engine/core/scene.h"

namespace CLI {
class App;
}

namespace app {

// The command line of a run.
struct Options {
  bool headless = false;
  std::optional<int> frames;  // else: the script's last event + 5 s, or 5 s without a script
  std::filesystem::path dataDir;  // empty: the default data directory
  std::filesystem::path script;
  std::filesystem::path trace;
  std::filesystem::path dump;
  uint32_t seed = 0;
  int screenWidth = 540;
  int screenHeight = 960;
  bool editor = false;
  // Drawing: a PNG of the frame at game time screenshotAt; --stats lines; a window
  // session's input written as a script.
  std::filesystem::path screenshot;
  double screenshotAt = 0;
  bool stats = false;
  std::filesystem::path record;
  // The testers' tools (debug keys, debug panel, value debugger, pointer hand).
  bool dev = false;
  // Start on the home screen; a parsed hook may set it for a window run that names no level.
  bool home = false;
};

// Thrown by an options hook for a bad command line; the run exits with status 2.
class UsageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// "540x960" -> {540, 960}; nothing for a malformed size or a side outside 1..kMaxScreenSide.
std::optional<std::pair<int, int>> ParseScreenSize(const std::string& text);

// The headless runtime: options, script, fixed-step frames, trace and dump.
//
// The game plugs in before Main/Run through the Add*/Register* calls below (see
// InstallGame in app/game_setup.h). A run:
//   parse options -> options hooks -> read the script -> open the trace -> start hooks
//   -> load scene 1 if registered, else 0 -> frames -> dump.
// Each frame: deferred and due script events, frame hooks, then one FrameLoop step.
class WindowSession;

class Runtime {
 public:
  static constexpr double kStep = 1.0 / 60.0;
  static constexpr double kTailSeconds = 5.0;  // run time after a script's last event
  static constexpr double kDefaultSeconds = 5.0;  // run time without a script
  static constexpr int kShotWaitFrames = 10 * 60 * 60;  // without --frames: the longest wait for a slowed shot
  static constexpr int kMaxFrames = 24 * 60 * 60 * 60;  // --frames: a day at the fixed step
  static constexpr int kMaxScreenSide = 16384;          // --screen: pixels along one side

  Runtime();
  ~Runtime();
  Runtime(const Runtime&) = delete;
  Runtime& operator=(const Runtime&) = delete;

  // Scenes by build index; 0 is an empty "Boot" scene unless one is registered here.
  void RegisterScene(int buildIndex, std::string name, engine::SceneManager::Builder builder);
  // Adds fields to the dump (called in registration order at the end of the run).
  void AddDumpProvider(std::function<void(nlohmann::json&)> provider);
  // Events a script may use; the built-ins are there already.
  ScriptEvents& Events() { return events_; }
  // Called with the command line before parsing: add options and flags here.
  void AddOptionsHook(std::function<void(CLI::App&)> hook);
  // Called after parsing (with the data directory and the other options applied); throw
  // UsageError for a bad combination.
  void AddParsedHook(std::function<void(Options&)> hook);
  // Called once before the first scene loads (engine clock, input and haptics reset).
  void AddStartHook(std::function<void()> hook);
  // Called before every frame step, after that frame's script events were queued.
  void AddFrameHook(std::function<void()> hook);

  // Run length when neither --frames nor a script sets it (an autoplayer runs until it quits).
  void SetDefaultFrames(int frames) { defaultFrames_ = frames; }
  // The scene loaded at the start (default: 1 if registered, else 0).
  void SetFirstScene(int buildIndex) { firstScene_ = buildIndex; }

  // Ends the run after the current frame (from anywhere: a hook, a component).
  void RequestQuit() { quit_ = true; }
  bool QuitRequested() const { return quit_; }

  // Parses the command line and runs. Returns the exit status: 0 normal, 2 bad options or
  // script (nothing has run), 1 an error during the run (message on stderr).
  int Main(int argc, const char* const* argv);
  // Parses the command line into `options`: -1 to go on, else the exit status (--help, or
  // 2 for bad options, said on stderr).
  int ParseCommandLine(int argc, const char* const* argv, Options& options);
  // Runs with options already parsed; Main's statuses. Also for in-process tests.
  int Run(const Options& options);
  // Run in steps, for a host that owns the frame loop (the browser's animation frames):
  // Start does what Run does before the first frame (non-zero: Run's status, the run is
  // over); Step runs one frame, false once the run is over; End finishes as Run does and
  // returns its status. The runtime is Current() from Start to End.
  int Start(const Options& options);
  bool Step();
  int End();

  const Options& options() const { return options_; }
  int framesRun() const { return framesRun_; }
  // The state as --dump writes it at the end, taken now.
  nlohmann::json Dump() const;
  // Draw calls of the last frame drawn; 0 when nothing draws (headless).
  int lastDrawCalls() const;

  // The runtime inside Main/Run, or null.
  static Runtime* Current();

 private:
  class Context;
  struct LoopState;
  int Prepare(Options& options, Script& script);
  void StartLoop(Script script);
  bool StepLoop();
  // Runs `work`; an exception is said on stderr and fails the run (false).
  bool Guarded(const std::function<void()>& work);
  void WriteDump() const;

  Options options_;
  ScriptEvents events_;
  std::vector<std::pair<int, std::pair<std::string, engine::SceneManager::Builder>>> scenes_;
  std::vector<std::function<void(nlohmann::json&)>> dumpProviders_;
  std::vector<std::function<void(CLI::App&)>> optionsHooks_;
  std::vector<std::function<void(Options&)>> parsedHooks_;
  std::vector<std::function<void()>> startHooks_;
  std::vector<std::function<void()>> frameHooks_;
  bool quit_ = false;
  int framesRun_ = 0;
  std::unique_ptr<WindowSession> window_;
  std::unique_ptr<LoopState> loop_;
  bool failed_ = false;
  Runtime* previous_ = nullptr;
  std::optional<int> defaultFrames_;
  std::optional<int> firstScene_;
};

// Ends the current run after this frame; nothing outside a run.
void RequestQuit();

// The whole program: a runtime with the game installed, run on the command line.
int Main(int argc, const char* const* argv);

}  // namespace app
