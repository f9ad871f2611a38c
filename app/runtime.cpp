#include "app/runtime.h"

#include <CLI/CLI.hpp>
#include <fmt/format.h>
#include <charconv>
#include <climits>
#include <cmath>
#include <csignal>
#include <cstring>
#include <fstream>
#include <functional>
#include <new>
#include <iostream>
#include <system_error>

#include "app/game_setup.h"
#include "app/window_session.h"
#include "engine/compat/std_compat.h"
#include "engine/input/input.h"
#include "engine/platform/frame_loop.h"
#include "engine/platform/screen.h"
#include "engine/services/analytics.h"
#include "engine/services/haptics.h"
#include "engine/services/random.h"
#include "engine/services/trace.h"
#include "engine/storage/data_lock.h"
#include "engine/storage/paths.h"
#include "engine/storage/store.h"
#include "engine/time/time.h"

namespace app {
namespace {

namespace fs = std::filesystem;

Runtime*& CurrentRuntime() {
  static Runtime* current = nullptr;
  return current;
}

struct CurrentScope {
  Runtime* previous;
  explicit CurrentScope(Runtime* rt) : previous(CurrentRuntime()) { CurrentRuntime() = rt; }
  ~CurrentScope() { CurrentRuntime() = previous; }
};

bool ParseDimension(std::string_view text, int& out) {
  if (text.empty()) return false;
  auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
  return ec == std::errc() && ptr == text.data() + text.size() && out > 0 && out <= Runtime::kMaxScreenSide;
}

// A whole number within [low, high], as a CLI11 check: empty when it is good.
template <class T>
std::function<std::string(const std::string&)> WholeNumber(T low, T high, const std::string& what) {
  return [=](const std::string& s) {
    T n{};
    auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), n);
    bool ok = !s.empty() && ec == std::errc() && ptr == s.data() + s.size() && n >= low && n <= high;
    return ok ? std::string()
              : "expected " + what + " from " + std::to_string(low) + " to " + std::to_string(high) + ", got '" + s +
                    "'";
  };
}

// A finite number, as a CLI11 check (no description of its own in the help).
CLI::Validator FiniteNumber() {
  return CLI::Validator(
      [](const std::string& s) {
        double v = 0;
        auto [ptr, ec] = engine::compat::FromChars(s.data(), s.data() + s.size(), v);
        const bool ok = ec == std::errc() && ptr == s.data() + s.size() && std::isfinite(v);
        return ok ? std::string() : "expected a finite number of seconds, got '" + s.substr(0, 40) + "'";
      },
      "");
}

// A FILE or DIR option given an empty value would be taken for one not given at all.
std::string EmptyPathOption(const CLI::App& cli) {
  for (const CLI::Option* option : cli.get_options()) {
    const std::string type = option->get_type_name();
    if (type != "FILE" && type != "DIR") continue;
    for (const std::string& value : option->results())
      if (value.empty()) return option->get_name() + ": the " + (type == "FILE" ? "file" : "folder") + " name is empty";
  }
  return {};
}

// A file the run writes at its end: refused up front when it cannot be written, without
// leaving a file behind. Empty when it is good, else what is wrong.
std::string CheckWritableFile(const fs::path& path) {
  std::error_code ec;
  if (fs::is_directory(path, ec)) return path.string() + " is a directory";
  const fs::path dir = path.parent_path();
  if (!dir.empty()) {
    if (!fs::exists(dir, ec)) return "directory " + dir.string() + " does not exist";
    if (!fs::is_directory(dir, ec)) return dir.string() + " is not a directory";
  }
  const bool existed = fs::exists(path, ec);
  {
    std::ofstream probe(path, std::ios::app);
    if (!probe) return "cannot write " + path.string() + ": " + std::strerror(errno);
  }
  if (!existed) fs::remove(path, ec);
  return {};
}

// Printed without building a string: there may be no memory for one.
constexpr const char* kOutOfMemory = "tapheap: error: out of memory\n";

// The end of a run, whatever happened: teardown hooks may still log into the trace.
// False when changes to the store could not be saved even now (said on stderr).
bool Finish() {
  try {
    engine::SceneManager::Unload();
  } catch (const std::exception& e) {
    std::cerr << "tapheap: error while closing the scene: " << e.what() << "\n";
  }
  bool saved = true;
  try {
    engine::Store::Save();
  } catch (const std::exception& e) {
    saved = false;
    std::cerr << "tapheap: error: " << e.what() << "\n";
  }
  engine::Trace::Close();
  engine::Store::Close();
  engine::DataDirLock::Release();
  return saved;
}

}  // namespace

std::optional<std::pair<int, int>> ParseScreenSize(const std::string& text) {
  size_t x = text.find('x');
  if (x == std::string::npos) return std::nullopt;
  int w = 0, h = 0;
  if (!ParseDimension(std::string_view(text).substr(0, x), w) || !ParseDimension(std::string_view(text).substr(x + 1), h))
    return std::nullopt;
  return std::pair{w, h};
}

class Runtime::Context : public ScriptContext {
 public:
  Context(Runtime& runtime, ScriptPlayer& player) : runtime_(runtime), player_(player) {}
  void NextFrame(ScriptAction action) override { player_.Defer(std::move(action)); }
  void RequestQuit() override { runtime_.RequestQuit(); }
  int frame() const override { return frame_; }
  int frame_ = 0;

 private:
  Runtime& runtime_;
  ScriptPlayer& player_;
};

struct Runtime::LoopState {
  LoopState(Runtime& runtime, Script script) : player(std::move(script), kStep), context(runtime, player) {}
  ScriptPlayer player;
  Context context;
  int frames = 0, lastFrame = 0, frame = 0;
};

Runtime::Runtime() = default;
Runtime::~Runtime() = default;

Runtime* Runtime::Current() { return CurrentRuntime(); }

void Runtime::RegisterScene(int buildIndex, std::string name, engine::SceneManager::Builder builder) {
  scenes_.push_back({buildIndex, {std::move(name), std::move(builder)}});
}

void Runtime::AddDumpProvider(std::function<void(nlohmann::json&)> provider) {
  dumpProviders_.push_back(std::move(provider));
}
void Runtime::AddOptionsHook(std::function<void(CLI::App&)> hook) { optionsHooks_.push_back(std::move(hook)); }
void Runtime::AddParsedHook(std::function<void(Options&)> hook) { parsedHooks_.push_back(std::move(hook)); }
void Runtime::AddStartHook(std::function<void()> hook) { startHooks_.push_back(std::move(hook)); }
void Runtime::AddFrameHook(std::function<void()> hook) { frameHooks_.push_back(std::move(hook)); }

int Runtime::Main(int argc, const char* const* argv) {
  CurrentScope scope(this);
  Options o;
  if (int status = ParseCommandLine(argc, argv, o); status >= 0) return status;
  return Run(o);
}

int Runtime::ParseCommandLine(int argc, const char* const* argv, Options& o) {
  CurrentScope scope(this);
  CLI::App cli{"Tap Heap: tap blocks into the tray, three of a kind vanish.", "tapheap"};
  int frames = 0;
  std::string dataDir, script, trace, dump, screen = "540x960";
  cli.add_flag("--headless", o.headless, "Run without a window, at a fixed step of 1/60 s");
  auto* framesOpt = cli.add_option("--frames", frames,
                                   "Run N frames, then exit (default: the script's last event + 5 s, "
                                   "else 5 s)")
                        ->type_name("N")
                        ->check(WholeNumber(0, kMaxFrames, "a number of frames"));
  cli.add_option("--data-dir", dataDir, "Directory of the store and other saved files")->type_name("DIR");
  cli.add_option("--script", script, "Timed input events to play")->type_name("FILE");
  cli.add_option("--trace", trace, "Write a JSON line for each thing the game does")->type_name("FILE");
  cli.add_option("--dump", dump, "Write the final state as JSON at exit")->type_name("FILE");
  cli.add_option("--seed", o.seed, "Seed of the shared random source (default 0)")
      ->type_name("N")
      ->check(WholeNumber<uint32_t>(0, UINT32_MAX, "a seed"));
  cli.add_option("--screen", screen, "Screen size in pixels (default 540x960)")
      ->type_name("WxH")
      ->check([](const std::string& s) {
        return ParseScreenSize(s) ? std::string()
                                  : "expected WIDTHxHEIGHT in pixels, each from 1 to " +
                                        std::to_string(kMaxScreenSide) + ", such as 540x960";
      });
  cli.add_flag("--editor", o.editor, "Run as inside the editor");
  std::string screenshot, record;
  cli.add_option("--screenshot", screenshot, "Write a PNG of the frame at --at (headless: drawn offscreen)")
      ->type_name("FILE");
  auto* atOpt = cli.add_option("--at", o.screenshotAt, "Game time in seconds of the --screenshot frame, up to a day (default 0)")
      ->type_name("T")
      // No description on the check: it would be printed into the option's help.
      ->check(CLI::Range(0.0, kMaxFrames * kStep).description(""));
  // NaN passes the range check (no comparison holds).
  atOpt->check(FiniteNumber());
  cli.add_flag("--stats", o.stats, "Print draw calls, triangles, frame times and frames drawn per second once a second");
  cli.add_option("--record", record, "Write every input event of the window session as a script")
      ->type_name("FILE");
  cli.add_flag("--dev", o.dev, "Turn on the testers' tools: keys N, B, D and left Control, the debug panel, the value debugger and the pointer hand");
  cli.add_flag("--home", o.home, "Start on the home screen (a window run without a level, script or --autoplay does)");
  for (auto& hook : optionsHooks_) hook(cli);

  try {
    cli.parse(argc, argv);
  } catch (const CLI::Success& e) {
    return cli.exit(e);  // --help
  } catch (const CLI::ParseError& e) {
    std::cerr << "tapheap: " << e.what() << "\nRun with --help for more information.\n";
    return 2;
  }
  if (std::string problem = EmptyPathOption(cli); !problem.empty()) {
    std::cerr << "tapheap: " << problem << "\nRun with --help for more information.\n";
    return 2;
  }
  if (atOpt->count() > 0 && screenshot.empty()) {
    std::cerr << "tapheap: --at: gives the time of a --screenshot; add --screenshot FILE or leave out --at\n"
                 "Run with --help for more information.\n";
    return 2;
  }
  if (framesOpt->count() > 0) o.frames = frames;
  o.dataDir = dataDir;
  o.script = script;
  o.trace = trace;
  o.dump = dump;
  o.screenshot = screenshot;
  o.record = record;
  auto size = ParseScreenSize(screen);
  o.screenWidth = size->first;
  o.screenHeight = size->second;
  return -1;
}

int Runtime::Prepare(Options& o, Script& script) {
  auto usage = [](const std::string& message) {
    std::cerr << "tapheap: " << message << "\n";
    return 2;
  };
  if (!o.dataDir.empty()) {
    std::error_code ec;
    fs::create_directories(o.dataDir, ec);
    if (ec || !fs::is_directory(o.dataDir))
      return usage("--data-dir: cannot create directory " + o.dataDir.string() +
                   (ec ? ": " + ec.message() : std::string()));
  }
  engine::Paths::SetDataDir(o.dataDir);
  // An output file that is the store (or a file SQLite keeps beside it), or another file the
  // game keeps in its data directory, would be written over the player's progress: refused
  // before anything opens or probes it.
  const fs::path dataDir = engine::Paths::DataDir();
  // The lock, the analytics log and the toolkit's two save files.
  const fs::path kept[] = {dataDir / engine::DataDirLock::kFileName, dataDir / engine::AnalyticsBackend::kFileName,
                           dataDir / "data.bin", dataDir / "data.json"};
  for (auto [option, path] : {std::pair{"--dump", &o.dump}, std::pair{"--trace", &o.trace},
                              std::pair{"--screenshot", &o.screenshot}, std::pair{"--record", &o.record}}) {
    if (engine::Store::IsStoreFile(*path))
      return usage(std::string(option) + ": " + path->string() +
                   " is the game's store or one of its companion files; write it elsewhere");
    for (const fs::path& file : kept)
      if (engine::Paths::Reaches(*path, file))
        return usage(std::string(option) + ": " + path->string() + " is " + file.filename().string() +
                     ", a file the game keeps in its data directory; write it elsewhere");
  }
  engine::Paths::SetEditor(o.editor);
  engine::Screen::SetSize(o.screenWidth, o.screenHeight);
  try {
    for (auto& hook : parsedHooks_) hook(o);
  } catch (const UsageError& e) {
    return usage(e.what());
  }
  if (!o.script.empty()) {
    try {
      script = LoadScript(o.script, events_);
    } catch (const ScriptError& e) {
      return usage(e.what());
    }
  }
  if (!o.dump.empty()) {
    if (std::string problem = CheckWritableFile(o.dump); !problem.empty()) return usage("--dump: " + problem);
  }
  if (!o.trace.empty()) {
    try {
      engine::Trace::Open(o.trace);
    } catch (const std::exception& e) {
      return usage(std::string("--trace: ") + e.what());
    }
  }
  if (!o.record.empty() && o.headless) return usage("--record records a window session; leave out --headless");
  for (const fs::path* out : {&o.screenshot, &o.record}) {
    fs::path dir = out->parent_path();
    std::error_code ec;
    if (!out->empty() && !dir.empty() && !fs::is_directory(dir, ec))
      return usage("directory " + dir.string() + " of " + out->string() + " does not exist");
  }
  return 0;
}

void Runtime::StartLoop(Script script) {
  const Options& o = options_;
  // A window runs until it is closed unless told how long; headless drawing (a screenshot,
  // --stats) goes on an offscreen surface.
  if (!o.headless) {
    try {
      window_ = OpenWindowSession(o);
    } catch (const engine::WindowError& e) {
      std::cout << "tapheap: no window (" << e.what() << "); running headless. For a window, run where a display "
                   "is (under X11 or Wayland, or in xvfb-run)\n" << std::flush;
      options_.headless = true;
    }
  }
  if (!window_ && (!o.screenshot.empty() || o.stats)) window_ = OpenWindowSession(o);
  const bool untilClosed = !o.headless && !o.frames && script.empty() && !defaultFrames_;
  const bool scripted = !script.empty();
  const double lastTime = scripted ? script.LastTime() : 0;
  loop_ = std::make_unique<LoopState>(*this, std::move(script));
  int& frames = loop_->frames;
  frames = untilClosed                 ? INT_MAX
           : o.frames            ? *o.frames
           : scripted          ? DeliveryFrame(lastTime + kTailSeconds, kStep)
           : defaultFrames_    ? *defaultFrames_
                               : DeliveryFrame(kDefaultSeconds, kStep);
  // Without --frames a run goes on to its screenshot: to the shot's frame at the normal
  // pace, and beyond while a slowed clock has not reached it yet (for a bounded while).
  const bool waitForShot = !untilClosed && !o.frames && !o.screenshot.empty();
  if (waitForShot) frames = std::max(frames, DeliveryFrame(o.screenshotAt, kStep) + 1);
  loop_->lastFrame = waitForShot ? frames + std::min(kShotWaitFrames, kMaxFrames - frames) : frames;

  engine::Time::Reset();
  engine::Input::Reset();
  engine::Haptics::Reset();
  engine::Random::Seed(o.seed);
  for (auto& [index, scene] : scenes_) engine::SceneManager::Register(index, scene.first, scene.second);
  if (!engine::SceneManager::IsRegistered(0)) engine::SceneManager::Register(0, "Boot", [](engine::Scene&) {});
  for (auto& hook : startHooks_) hook();
  if (quit_) return;
  engine::SceneManager::LoadNow(firstScene_ ? *firstScene_ : engine::SceneManager::IsRegistered(1) ? 1 : 0);
}

bool Runtime::StepLoop() {
  LoopState& s = *loop_;
  const int frame = s.frame + 1;
  if (quit_ || !(frame <= s.frames || (frame <= s.lastFrame && window_ && !window_->ScreenshotTaken()))) return false;
  if (window_ && !window_->Pump(frame)) return false;  // closed: the progress is in the store already
  s.frame = frame;
  s.context.frame_ = frame;
  s.player.Deliver(s.context);
  for (auto& hook : frameHooks_) hook();
  engine::FrameLoop::Step(window_ ? window_->FrameDelta() : kStep);
  if (window_) window_->AfterFrame();
  framesRun_ = frame;
  return true;
}

int Runtime::lastDrawCalls() const {
  if (!window_) return 0;
  const nlohmann::json render = window_->RenderDump();  // null until a frame is drawn
  return render.is_object() ? render.value("drawCalls", 0) : 0;
}

void Runtime::WriteDump() const {
  if (options_.dump.empty()) return;
  const nlohmann::json dump = Dump();
  std::ofstream out(options_.dump);
  if (out) out << dump.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) << '\n' << std::flush;
  if (!out) throw std::runtime_error("cannot write dump " + options_.dump.string() + ": " + std::strerror(errno));
}

nlohmann::json Runtime::Dump() const {
  nlohmann::json dump;
  dump["frame"] = engine::Time::frameCount();
  dump["time"] = std::round(engine::Time::timeExact() * 1e6) / 1e6;
  dump["timeScale"] = engine::Time::timeScale();
  dump["store"] = nlohmann::json::object();
  for (auto& [key, value] : engine::Store::All()) dump["store"][key] = value;
  // Keys whose values above the game holds but could not write to the store file yet.
  if (auto unsaved = engine::Store::UnsavedKeys(); !unsaved.empty()) dump["storeUnsaved"] = unsaved;
  if (window_) dump["render"] = window_->RenderDump();
  for (auto& provider : dumpProviders_) provider(dump);
  return dump;
}

int Runtime::Run(const Options& options) {
  CurrentScope scope(this);
  if (int status = Start(options); status != 0) return status;
  while (Step()) {
  }
  return End();
}

int Runtime::Start(const Options& options) {
  previous_ = CurrentRuntime();
  CurrentRuntime() = this;
  options_ = options;
  quit_ = false;
  failed_ = false;
  framesRun_ = 0;
  loop_.reset();
  Script script;
  int status = 1;
  try {
    status = Prepare(options_, script);
    if (status == 0) {
      // A write past a file-size limit fails with an error the store keeps and reports,
      // instead of the signal ending the run without a word.
#ifdef SIGXFSZ
      std::signal(SIGXFSZ, SIG_IGN);
#endif
      // One game per data directory, for the whole run: two would write over each other.
      engine::DataDirLock::Acquire(engine::Paths::DataDir());
      // A store that cannot be opened or written stops the run before any play, so no
      // win is played and then lost at its write.
      engine::Store::Open();
    }
  } catch (const std::bad_alloc&) {
    status = 1;
    std::cerr << kOutOfMemory;
  } catch (const std::exception& e) {
    status = 1;
    std::cerr << "tapheap: error: " << e.what() << "\n";
  }
  if (status != 0) {
    engine::Trace::Close();
    engine::Store::Close();
    engine::DataDirLock::Release();
    CurrentRuntime() = previous_;
    return status;
  }
  if (!Guarded([&] { StartLoop(std::move(script)); })) loop_.reset();
  return 0;
}

bool Runtime::Guarded(const std::function<void()>& work) {
  try {
    work();
    return true;
  } catch (const std::bad_alloc&) {
    std::cerr << kOutOfMemory;
  } catch (const std::exception& e) {
    std::cerr << "tapheap: error: " << e.what() << "\n";
  }
  failed_ = true;
  return false;
}

bool Runtime::Step() {
  if (!loop_ || failed_) return false;
  bool more = false;
  Guarded([&] { more = StepLoop(); });
  return more && !failed_;
}

int Runtime::End() {
  struct Restore {
    Runtime* rt;
    ~Restore() { CurrentRuntime() = rt->previous_; }
  } restore{this};
  if (!failed_) {
    // One more try of a failed store write before the dump reports the store; the close
    // tries again and says so when it still fails.
    Guarded([&] {
      try {
        engine::Store::Save();
      } catch (const engine::StoreError&) {
      }
      WriteDump();
    });
  }
  loop_.reset();
  if (failed_) {
    Finish();
    window_.reset();
    return 1;
  }
  // Asked for a picture and ended before its time (or was closed first): say so.
  if (window_ && !options_.screenshot.empty() && !window_->ScreenshotTaken()) {
    std::cerr << fmt::format(
                     "tapheap: error: --screenshot {}: the run ended at game time {:.3f} s, before --at {} s; no picture "
                     "was written\n",
                     options_.screenshot.string(), engine::Time::timeExact(), options_.screenshotAt);
    Finish();
    window_.reset();
    return 1;
  }
  const bool saved = Finish();
  window_.reset();
  // A trace with lines missing is no record of the run.
  if (std::string failure = engine::Trace::Failure(); !failure.empty()) {
    std::cerr << "tapheap: error: " << failure << "\n";
    return 1;
  }
  return saved ? 0 : 1;
}

void RequestQuit() {
  if (Runtime* rt = Runtime::Current()) rt->RequestQuit();
}

int Main(int argc, const char* const* argv) {
  try {
    Runtime runtime;
    InstallGame(runtime);
    return runtime.Main(argc, argv);
  } catch (const std::bad_alloc&) {
    std::cerr << kOutOfMemory;
    return 1;
  } catch (const std::exception& e) {
    std::cerr << "tapheap: error: " << e.what() << "\n";
    return 1;
  }
}

}  // namespace app
