// The game in its real window under a virtual X display: a level played to its end with
// the mouse alone (xdotool), heard through SDL's disk audio driver, recorded with
// --record and replayed headless; and screenshots of the window's screens.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "engine/physics/physics.h"
#include "engine/platform/frame_loop.h"
#include "engine/render/camera.h"
#include "engine/render/gl/image_file.h"
#include "engine/ui/ui_controls.h"
#include "game/game_fixture.h"
#include "game/level/level_file.h"
#include "support/binary.h"
#include "support/x_display.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using tapheap_test::Child;
using tapheap_test::ReadFile;
using tapheap_test::XDisplay;

const fs::path kBuildDir = fs::path(TAPHEAP_BINARY).parent_path();
const fs::path kFirstLevel = fs::path(TAPHEAP_CONTENT_DIR) / "levels" / "001.json";
// Screenshots for a person to look at; kept after the tests.
const fs::path kShots = kBuildDir / "screens";

// ---- sound --------------------------------------------------------------------------

// Mono samples at a common rate, so that a cue can be looked for in what the device played.
constexpr double kRate = 5512.5;

std::vector<float> Resample(const std::vector<float>& mono, double from) {
  std::vector<float> out;
  const double step = from / kRate;
  for (double t = 0; t + 1 < mono.size(); t += step) {
    // The mean over the step: a cheap low-pass before the points are dropped.
    size_t a = static_cast<size_t>(t), b = std::min(mono.size(), static_cast<size_t>(t + step) + 1);
    float sum = 0;
    for (size_t i = a; i < b; ++i) sum += mono[i];
    out.push_back(sum / static_cast<float>(b - a));
  }
  return out;
}

std::vector<float> StereoS16ToMono(const std::string& bytes, int channels) {
  std::vector<float> mono;
  const size_t frame = 2 * static_cast<size_t>(channels);
  for (size_t i = 0; i + frame <= bytes.size(); i += frame) {
    float sum = 0;
    for (int c = 0; c < channels; ++c) {
      int16_t s;
      std::memcpy(&s, bytes.data() + i + 2 * c, 2);
      sum += s / 32768.0f;
    }
    mono.push_back(sum / channels);
  }
  return mono;
}

// A 16-bit PCM WAV file as mono samples at kRate.
std::vector<float> ReadCue(const fs::path& wav) {
  std::string bytes = ReadFile(wav);
  auto u32 = [&](size_t at) { uint32_t v; std::memcpy(&v, bytes.data() + at, 4); return v; };
  auto u16 = [&](size_t at) { uint16_t v; std::memcpy(&v, bytes.data() + at, 2); return v; };
  int channels = 0, rate = 0;
  for (size_t at = 12; at + 8 <= bytes.size();) {
    std::string id = bytes.substr(at, 4);
    uint32_t size = u32(at + 4);
    if (id == "fmt ") {
      EXPECT_EQ(u16(at + 8), 1) << wav << ": PCM";
      EXPECT_EQ(u16(at + 22), 16) << wav << ": 16 bits";
      channels = u16(at + 10);
      rate = static_cast<int>(u32(at + 12));
    } else if (id == "data" && channels > 0) {
      return Resample(StereoS16ToMono(bytes.substr(at + 8, size), channels), rate);
    }
    at += 8 + size + (size & 1);
  }
  ADD_FAILURE() << wav << ": no fmt and data chunks";
  return {};
}

// The normalised correlation of the part of `cue` from `from` to `to` seconds at each
// sample of `played` where the whole cue would begin (0 where the part does not fit).
std::vector<double> Correlate(const std::vector<float>& played, std::vector<float> cue, double from, double to) {
  const size_t skip = std::min(cue.size(), static_cast<size_t>(from * kRate));
  cue.erase(cue.begin(), cue.begin() + skip);
  cue.resize(std::min(cue.size(), static_cast<size_t>((to - from) * kRate)));
  double cueEnergy = 0;
  for (float v : cue) cueEnergy += double(v) * v;
  std::vector<double> out(played.size(), 0);
  if (cue.empty() || played.size() < cue.size() || cueEnergy <= 0) return out;
  std::vector<double> energy(played.size() + 1, 0);
  for (size_t i = 0; i < played.size(); ++i) energy[i + 1] = energy[i] + double(played[i]) * played[i];
  for (size_t o = 0; o + cue.size() <= played.size(); ++o) {
    double e = energy[o + cue.size()] - energy[o];
    if (e <= cueEnergy * 1e-4 || o < skip) continue;
    double dot = 0;
    for (size_t i = 0; i < cue.size(); ++i) dot += double(played[o + i]) * cue[i];
    out[o - skip] = std::max(out[o - skip], dot / std::sqrt(e * cueEnergy));
  }
  return out;
}

// The best correlation and where the cue begins.
std::pair<double, size_t> FindCue(const std::vector<float>& played, const std::vector<float>& cue, double from, double to) {
  std::vector<double> c = Correlate(played, cue, from, to);
  size_t best = std::max_element(c.begin(), c.end()) - c.begin();
  return {c.empty() ? 0 : c[best], best};
}

// Every start of the cue that correlates above `threshold`, each the best within `gap` seconds.
std::vector<size_t> FindEach(const std::vector<float>& played, const std::vector<float>& cue, double to, double threshold,
                             double gap) {
  std::vector<double> c = Correlate(played, cue, 0, to);
  std::vector<size_t> found;
  const size_t span = static_cast<size_t>(gap * kRate);
  for (size_t i = 0; i < c.size(); ++i) {
    if (c[i] < threshold) continue;
    size_t end = std::min(c.size(), i + span);
    size_t best = std::max_element(c.begin() + i, c.begin() + end) - c.begin();
    found.push_back(best);
    i = best + span;
  }
  return found;
}

// ---- the mouse session --------------------------------------------------------------

// What the scripted player needs to know: where the blocks of the first level stand on
// the 540x960 screen, in the order that wins it, and where Continue appears.
struct Plan {
  std::vector<engine::Vec2> taps;
  engine::Vec2 continueAt{0};
};

struct Session {
  std::string skipped;  // why there is no session
  fs::path dir;
  int status = -1;
  std::string err;
  json dump;
  fs::path record, sound, trace;
  size_t taps = 0;  // the session's taps on blocks
  ~Session() {
    if (!dir.empty()) fs::remove_all(dir);
  }
};

class WindowSessionTest : public gametest::GameTest {
 protected:
  // A pointer event of the recording: the frame that took it, counted from the drag's press.
  struct DragEvent {
    int frame;
    char kind;  // 'd' down, 'm' drag, 'u' up
    engine::Vec2 at;
  };

  // The drag as the window's recording holds it: its events up to the release, each with
  // the frame that took it (the recording writes the time of a frame's middle).
  static std::vector<DragEvent> RecordedDrag(const std::string& rec) {
    std::vector<DragEvent> drag;
    std::istringstream lines(rec);
    int first = -1;
    for (std::string line; std::getline(lines, line);) {
      if (line.empty() || line[0] == '#') continue;
      std::istringstream words(line);
      double time = 0;
      std::string kind;
      int id = 0;
      float x = 0, y = 0;
      if (!(words >> time >> kind >> id >> x >> y) || id != 0) continue;
      const int frame = static_cast<int>(std::lround(time / engine::FrameLoop::kFixedStep + 0.5));
      if (first < 0) first = frame;
      drag.push_back({frame - first, kind == "down" ? 'd' : kind == "drag" ? 'm' : 'u', {x, y}});
      if (kind == "up") break;
    }
    return drag;
  }

  // The game time of the drag's release in the recording.
  static double ReleaseTime(const std::string& rec) {
    std::istringstream lines(rec);
    for (std::string line; std::getline(lines, line);)
      if (line.find(" up 0 ") != std::string::npos) return std::atof(line.c_str());
    return 0;
  }

  // Plays the first level in-process as the window played its drag (frame for frame, as
  // recorded), then taps, to learn where the taps and Continue fall on the screen.
  Plan MakePlan(const std::vector<DragEvent>& drag) {
    LoadPlaced(LoadLevelFile(kFirstLevel));
    Step(2);
    Plan plan;
    // The heap turns (and runs on after the release) before any block is tapped.
    int frame = 0;
    for (size_t i = 0; i < drag.size();) {
      for (; i < drag.size() && drag[i].frame == frame; ++i) {
        if (drag[i].kind == 'd') Press(drag[i].at);
        else if (drag[i].kind == 'm') Move(drag[i].at);
        else Release(drag[i].at);
      }
      Step();
      ++frame;
    }
    StepFor(kSettle);
    // A star, then the three hearts: three hearts win the level, with the star left in the
    // tray. Which parts of them are in view depends on the turn the recording made, so each
    // tap goes to a point where that block is the first one hit once the blocks tapped
    // before it are gone (the heap holds still while it is tapped).
    const auto firstHit = [](engine::Vec2 p, const std::vector<Block*>& gone) -> Block* {
      const engine::Ray ray = engine::Camera::main()->ScreenPointToRay(p);
      for (const engine::RaycastHit& hit : engine::Physics::RaycastAll(ray, engine::Physics::kInfinity, 1u << kBlockLayer)) {
        Block* hitBlock = hit.collider->GetComponent<Block>();
        if (std::find(gone.begin(), gone.end(), hitBlock) == gone.end()) return hitBlock;
      }
      return nullptr;
    };
    // A whole pixel (the window takes whole pixels) whose neighbours 3 px around hit the
    // block too, so that a point on an edge cannot send a neighbour instead.
    const auto pointOn = [&](Block* b, const std::vector<Block*>& gone) -> std::optional<engine::Vec2> {
      const engine::Vec2 centre = glm::round(ScreenPointOf(b));
      const auto inside = [&](engine::Vec2 p) {
        for (engine::Vec2 d : {engine::Vec2(0, 0), engine::Vec2(3, 0), engine::Vec2(-3, 0), engine::Vec2(0, 3), engine::Vec2(0, -3)})
          if (firstHit(p + d, gone) != b) return false;
        return true;
      };
      for (int r = 0; r <= 48; r += 4)
        for (int dx = -r; dx <= r; dx += 4)
          for (int dy = -r; dy <= r; dy += 4)
            if (std::max(std::abs(dx), std::abs(dy)) == r) {
              const engine::Vec2 p = centre + engine::Vec2(dx, dy);
              if (inside(p)) return p;
            }
      return std::nullopt;
    };
    // One star if one uncovers the hearts, else two (never three: they would match too).
    std::vector<Block*> stars, hearts;
    for (Block* b : engine::FindAll<Block>()) (b->blockType == BlockType::Heart ? hearts : stars).push_back(b);
    const auto reach = [&](const std::vector<Block*>& starsFirst) {
      std::vector<Block*> gone;
      std::vector<engine::Vec2> points;
      for (Block* s : starsFirst) {
        auto p = pointOn(s, gone);
        if (!p) return std::vector<engine::Vec2>{};
        points.push_back(*p);
        gone.push_back(s);
      }
      std::vector<Block*> left = hearts;
      while (!left.empty()) {
        bool found = false;
        for (auto it = left.begin(); it != left.end() && !found; ++it)
          if (auto p = pointOn(*it, gone)) {
            points.push_back(*p);
            gone.push_back(*it);
            left.erase(it);
            found = true;
          }
        if (!found) return std::vector<engine::Vec2>{};
      }
      return points;
    };
    std::vector<engine::Vec2> points;
    for (Block* s : stars)
      if (points.empty()) points = reach({s});
    for (Block* s : stars)
      for (Block* s2 : stars)
        if (points.empty() && s != s2) points = reach({s, s2});
    EXPECT_FALSE(points.empty()) << "the hearts cannot be reached after this turn";
    if (points.empty()) return plan;
    for (engine::Vec2 p : points) {
      plan.taps.push_back(p);
      Press(p);
      Release(p);
      Step();
      StepFor(1);
    }
    StepFor(2);
    auto at = engine::UiControlScreenCenter("ContinueButton");
    EXPECT_TRUE(at) << "the plan does not win the level; the tray: " << TrayText();
    if (at) plan.continueAt = *at;
    return plan;
  }

  // Game seconds after the drag's release in which the heap has come to rest.
  static constexpr double kSettle = 1.5;

  static Session& Shared() {
    static Session s;
    return s;
  }

  const Session& Run() {
    Session& s = Shared();
    if (!s.dir.empty() || !s.skipped.empty()) return s;
    s.skipped = XDisplay::Missing();
    if (!s.skipped.empty()) return s;
    s.dir = tapheap_test::MakeTempDir("window");
    fs::create_directories(kShots);
    // Music off, so that the cues sound alone (the device opens with the first sound).
    const fs::path data = s.dir / "data";
    engine::Paths::SetDataDir(data);
    engine::Store::SetInt("Musics", 0);
    engine::Store::Close();
    fs::copy(data, s.dir / "replay-data", fs::copy_options::recursive);

    XDisplay x(s.dir);
    if (!x.ok()) {
      s.skipped = "Xvfb did not start: " + ReadFile(s.dir / "xvfb.err");
      return s;
    }
    s.record = s.dir / "rec.txt";
    s.sound = s.dir / "sound.raw";
    s.trace = s.dir / "trace.jsonl";
    Child game({TAPHEAP_BINARY, "--data-dir", data.string(), "--level", kFirstLevel.string(), "--stats", "--record",
                s.record.string(), "--dump", (s.dir / "dump.json").string(), "--trace", s.trace.string(), "--screenshot",
                (kShots / "window-level1.png").string(), "--at", "1.5"},
               {{"DISPLAY", x.name()}, {"SDL_AUDIODRIVER", "disk"}, {"SDL_DISKAUDIOFILE", s.sound.string()},
                {"SDL_VIDEODRIVER", "x11"}},
               s.dir / "out.txt", s.dir / "err.txt");
    // The window by its title; xdotool waits for it (bounded by its own timeout).
    std::string window;
    for (int i = 0; i < 100 && window.empty() && game.running(); ++i) {
      std::string cmd = "DISPLAY=" + x.name() + " " + tapheap_test::Which("xdotool") + " search --pid " + std::to_string(game.pid()) + " --name 'Tap Heap' 2>/dev/null";
      if (FILE* p = popen(cmd.c_str(), "r")) {
        char buf[64] = {};
        if (fgets(buf, sizeof buf, p)) window = std::string(buf).substr(0, std::string(buf).find('\n'));
        pclose(p);
      }
      if (window.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    if (window.empty()) {
      s.status = game.Wait(1).value_or(-1);
      s.err = ReadFile(s.dir / "err.txt");
      s.skipped = "the window did not appear: " + s.err;
      return s;
    }
    // The session steps 1/60 s per frame while it records, so on a slow machine its clock
    // runs behind the wall's; every step waits for game time, read from the --stats lines.
    auto gameTime = [&] {
      std::string out = ReadFile(s.dir / "out.txt");
      long frames = 0;
      for (size_t at = out.find(" frames)"); at != std::string::npos; at = out.find(" frames)", at + 1)) {
        size_t open = out.rfind('(', at);
        if (open != std::string::npos) frames += std::atol(out.c_str() + open + 1);
      }
      return frames / 60.0;
    };
    auto waitFor = [&](double t) {
      auto end = std::chrono::steady_clock::now() + std::chrono::seconds(300);  // a guard against a hung game
      while (gameTime() < t && game.running() && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    };
    auto at = [&](engine::Vec2 p) {  // screen pixels (origin bottom left) to the window's X coordinates
      return fmt::format("mousemove --window {} {} {}", window, std::lround(p.x), std::lround(960 - p.y));
    };
    // How many events of a kind the recording holds: it is written as the frames take them.
    auto recorded = [&](const std::string& kind) {
      std::string rec = ReadFile(s.record);
      size_t n = 0;
      for (size_t p = rec.find(kind); p != std::string::npos; p = rec.find(kind, p + 1)) ++n;
      return n;
    };
    // Each event is sent once the one before it is recorded and the wait of the frame that
    // took it is over (the window waits at most one frame period, 1/60 s, before a step), so
    // every move reaches a frame of its own. How far the heap turns depends on the frames the
    // moves reached, and a busy machine spaces them out: the plan is made from the recording.
    auto sendAndWait = [&](const std::string& command, const std::string& kind) {
      const size_t before = recorded(kind);
      x.Xdotool(command);
      auto end = std::chrono::steady_clock::now() + std::chrono::seconds(120);  // a guard against a hung game
      while (recorded(kind) == before && game.running() && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    };
    waitFor(1);
    // A drag over empty sky, to the right and back: the heap turns, no block leaves.
    sendAndWait(at({150, 850}) + " mousedown 1", " down 0 ");
    for (int i = 1; i <= 6; ++i) sendAndWait(at({150.0f + 30 * i, 850}), " drag 0 ");
    for (int i = 5; i >= 0; --i) sendAndWait(at({150.0f + 30 * i, 850}), " drag 0 ");
    sendAndWait("mouseup 1", " up 0 ");
    const std::vector<DragEvent> drag = RecordedDrag(ReadFile(s.record));
    // The plan is played in this process while the game runs: in a store of its own, so its
    // win does not land in the game's.
    engine::Paths::SetDataDir(s.dir / "plan-data");
    Plan plan = MakePlan(drag);
    engine::Store::Close();
    if (plan.taps.empty() || drag.empty() || drag.back().kind != 'u') {
      game.Signal(SIGTERM);
      game.Wait(120);
      s.skipped = "no plan";
      return s;
    }
    // The heap at rest first, as in the plan.
    const double firstTap = std::max(3.0, ReleaseTime(ReadFile(s.record)) + kSettle + 0.5);
    for (size_t i = 0; i < plan.taps.size(); ++i) {
      waitFor(firstTap + i);
      x.Xdotool(at(plan.taps[i]) + " click 1");
    }
    const double lastTap = firstTap + static_cast<double>(plan.taps.size()) - 1;
    waitFor(lastTap + 3);
    x.Xdotool(at(plan.continueAt) + " click 1");
    waitFor(lastTap + 7);
    s.taps = plan.taps.size();
    // SDL turns SIGTERM into a quit, as closing the window does.
    game.Signal(SIGTERM);
    s.status = game.Wait(120).value_or(-1);
    s.err = ReadFile(s.dir / "err.txt");
    if (fs::exists(s.dir / "dump.json")) s.dump = json::parse(ReadFile(s.dir / "dump.json"));
    return s;
  }
};

TEST_F(WindowSessionTest, TheFirstLevelIsPlayedToItsEndWithTheMouseAloneAndContinueGoesOn) {
  const Session& s = Run();
  if (!s.skipped.empty()) GTEST_SKIP() << s.skipped;
  ASSERT_EQ(s.status, 0) << s.err;
  ASSERT_TRUE(s.dump.is_object()) << s.err;
  // Won (the index moved on), paid (three hearts, three coins) and reloaded for the next level.
  EXPECT_EQ(s.dump["store"]["LevelKey"], 1) << s.dump["store"] << "\nthe recording:\n" << ReadFile(s.record);
  EXPECT_EQ(s.dump["store"]["MoneyCountKey"], 3) << s.dump["store"];
  EXPECT_EQ(s.dump["ui"]["successPanel"], false);
  EXPECT_EQ(s.dump["tray"], json::array({nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr}));
  // The drag was a drag: it is in the recording and sent no block (only the taps did).
  std::string rec = ReadFile(s.record);
  EXPECT_NE(rec.find(" drag 0 "), std::string::npos);
  // Each move in a frame of its own, as the plan made them.
  std::vector<std::string> dragTimes;
  std::istringstream lines(rec);
  for (std::string line; std::getline(lines, line);)
    if (line.find(" drag 0 ") != std::string::npos) dragTimes.push_back(line.substr(0, line.find(' ')));
  EXPECT_EQ(std::set<std::string>(dragTimes.begin(), dragTimes.end()).size(), dragTimes.size()) << rec;
  engine::Image8 shot = engine::ReadPng(kShots / "window-level1.png");
  EXPECT_EQ(shot.width, 540);
  EXPECT_EQ(shot.height, 960);
}

// Where the device's output begins each voice of a clip, in samples at kRate: the trace's
// "audio" lines give the device frame at which the game started it, in the frame that
// played it. The device runs on the wall clock and the session on its frames, so a slow
// machine spreads the cues apart in the output; what is heard is measured against where
// the frames put it, never against the wall clock.
std::vector<double> DeviceStarts(const fs::path& trace, const std::string& clip) {
  std::vector<double> at;
  for (const json& line : tapheap_test::ReadJsonLines(trace))
    if (line["kind"] == "audio" && line["clip"] == clip)
      at.push_back(line["deviceFrame"].get<double>() / line["rate"].get<double>() * kRate);
  return at;
}

TEST_F(WindowSessionTest, TheDiskAudioDriverHearsTheTapAndTheCompletedCue) {
  const Session& s = Run();
  if (!s.skipped.empty()) GTEST_SKIP() << s.skipped;
  ASSERT_TRUE(fs::exists(s.sound)) << s.err;
  // The cues below are those of a won level: a session that missed its taps says so here.
  ASSERT_EQ(s.dump["store"]["LevelKey"], 1) << "the session did not win; its recording:\n" << ReadFile(s.record);
  // SDL2_mixer's default device: 44.1 kHz, 16-bit, stereo.
  std::vector<float> played = Resample(StereoS16ToMono(ReadFile(s.sound), 2), 44100);
  ASSERT_GT(played.size(), static_cast<size_t>(kRate * 5)) << "the device played for the whole session";
  const fs::path sounds = kBuildDir / "assets" / "sounds";
  // A voice begins in the first buffer the device mixes after its start (1024 frames, 23 ms);
  // the resampling and the search blur that by a few samples.
  const double early = 0.01 * kRate, late = 0.06 * kRate;
  auto heardAt = [&](double heard, double started) { return heard >= started - early && heard <= started + late; };

  // Every tap's click, each heard once (where the Tap cue matches, at least 0.3 s apart),
  // and each where the frame that sent the block started it.
  const std::vector<float> click = ReadCue(sounds / "Tap.wav");
  std::vector<size_t> taps = FindEach(played, click, 0.08, 0.9, 0.3);
  const std::vector<double> tapStarts = DeviceStarts(s.trace, "Tap");
  EXPECT_EQ(taps.size(), s.taps) << "a click for every tap";
  ASSERT_EQ(tapStarts.size(), s.taps) << "every tap started on the device";
  for (size_t i = 0; i < taps.size(); ++i)
    EXPECT_TRUE(heardAt(taps[i], tapStarts[i])) << "click " << i << " heard at " << taps[i] / kRate << " s, started at "
                                                << tapStarts[i] / kRate << " s of the device's output";
  // The win plays three match chimes (0.4 s) and the finish cue (1 s) with the completed
  // cue (1.5 s); its last half second sounds alone. The failed cue is looked for the same way.
  auto [won, wonAt] = FindCue(played, ReadCue(sounds / "LevelCompleted.wav"), 1.0, 1.5);
  auto [lost, lostAt] = FindCue(played, ReadCue(sounds / "LevelFail.wav"), 0.6, 1.2);
  std::cout << fmt::format("correlation: completed {:.3f} at {:.3f} s, failed {:.3f} at {:.3f} s\n", won, wonAt / kRate,
                           lost, lostAt / kRate);
  EXPECT_GT(won, 0.9) << "the completed cue";
  const std::vector<double> wonStarts = DeviceStarts(s.trace, "LevelCompleted");
  ASSERT_EQ(wonStarts.size(), 1u) << "one completed cue started on the device";
  EXPECT_TRUE(heardAt(wonAt, wonStarts[0])) << "the completed cue heard at " << wonAt / kRate << " s, started at "
                                            << wonStarts[0] / kRate << " s";
  EXPECT_TRUE(DeviceStarts(s.trace, "LevelFail").empty()) << "no failed cue started in a won level";
  // Heard alone (as on a slow machine, where the cues drift apart) the nearest other cue
  // reaches about 0.45.
  EXPECT_LT(lost, 0.5) << "no failed cue heard in a won level";
  if (!taps.empty()) {
    EXPECT_GT(wonAt, taps.back()) << "the win after the last tap";
  }
}

TEST_F(WindowSessionTest, TheRecordedSessionReplayedHeadlessEndsInTheSameDump) {
  const Session& s = Run();
  if (!s.skipped.empty()) GTEST_SKIP() << s.skipped;
  ASSERT_TRUE(s.dump.is_object()) << s.err;
  std::string rec = ReadFile(s.record);
  ASSERT_EQ(rec.rfind("# replay: tapheap --headless --script ", 0), 0u) << rec.substr(0, 200);
  std::string cmd = fmt::format("{} --headless --script {} --seed 0 --screen 540x960 --data-dir {} --level {} --frames {} --dump {} >{} 2>&1",
                                TAPHEAP_BINARY, tapheap_test::Quote(s.record.string()),
                                tapheap_test::Quote((s.dir / "replay-data").string()), tapheap_test::Quote(kFirstLevel.string()),
                                s.dump["frame"].get<int>(), tapheap_test::Quote((s.dir / "replay.json").string()),
                                tapheap_test::Quote((s.dir / "replay.txt").string()));
  ASSERT_EQ(std::system(cmd.c_str()), 0) << ReadFile(s.dir / "replay.txt");
  json replay = json::parse(ReadFile(s.dir / "replay.json"));
  for (const char* field : {"tray", "blocks", "store", "frame", "income", "objectives"})
    EXPECT_EQ(replay[field], s.dump[field]) << field;
}

}  // namespace

namespace {

using tapheap_test::RowLevel;

// Each screen after a level in the real window, saved for a person to look at; the dump,
// taken on the frame after the screenshot, says which panel was open on it.
TEST(WindowScreensTest, EachResultPanelAndTheSettingsPanelAreShownInTheWindow) {
  std::string missing = XDisplay::Missing();
  if (!missing.empty()) GTEST_SKIP() << missing;
  struct Case {
    const char* shot;
    std::vector<std::string> row;
    std::string script;
    const char* at;
    int frames;
    const char* panel;       // the dump's ui field that is true on the shot
    const char* needsControl;  // a control the shipped scene must have, or null
  };
  const Case cases[] = {
      {"window-success.png", {"Heart", "Heart", "Heart"}, "0.5 tapcell 0 0 0\n0.8 tapcell 1 0 0\n1.1 tapcell 2 0 0\n", "3.5", 212,
       "successPanel", nullptr},
      {"window-failure.png", {"Heart", "Star", "Moon", "Sun", "Leaf", "Fire", "Paw"},
       "0.5 tapcell 0 0 0\n0.8 tapcell 1 0 0\n1.1 tapcell 2 0 0\n1.4 tapcell 3 0 0\n1.7 tapcell 4 0 0\n2.0 tapcell 5 0 0\n"
       "2.3 tapcell 6 0 0\n",
       "4.0", 242, "failedPanel", nullptr},
      {"window-settings.png", {"Heart", "Star", "Moon"}, "0.5 click SettingsButton\n", "1.5", 92, "settingsPanel",
       "SettingsButton"},
  };
  fs::path dir = tapheap_test::MakeTempDir("screens");
  fs::create_directories(kShots);
  XDisplay x(dir);
  ASSERT_TRUE(x.ok()) << ReadFile(dir / "xvfb.err");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shot);
    if (c.needsControl && ReadFile(fs::path(TAPHEAP_CONTENT_DIR) / "scene.json").find(c.needsControl) == std::string::npos) {
      std::cout << "not shown: the scene has no " << c.needsControl << " yet\n";
      continue;
    }
    std::ofstream(dir / "level.json") << RowLevel(c.row);
    std::ofstream(dir / "script.txt") << c.script;
    Child game({TAPHEAP_BINARY, "--data-dir", (dir / c.shot).string() + ".data", "--level", (dir / "level.json").string(),
                "--script", (dir / "script.txt").string(), "--frames", std::to_string(c.frames), "--screenshot",
                (kShots / c.shot).string(), "--at", c.at, "--dump", (dir / "dump.json").string()},
               {{"DISPLAY", x.name()}, {"SDL_VIDEODRIVER", "x11"}, {"SDL_AUDIODRIVER", "dummy"}}, dir / "out.txt",
               dir / "err.txt");
    auto status = game.Wait(300);  // a guard against a hung game, not a measure of its speed
    ASSERT_EQ(status, 0) << ReadFile(dir / "err.txt");
    json dump = json::parse(ReadFile(dir / "dump.json"));
    EXPECT_EQ(dump["ui"][c.panel], true) << dump["ui"];
    engine::Image8 shot = engine::ReadPng(kShots / c.shot);
    EXPECT_EQ(shot.width, 540);
    EXPECT_EQ(shot.height, 960);
  }
  fs::remove_all(dir);
}

}  // namespace

namespace {

// Frames the window session has run, from its --stats lines ("(N frames)" each second).
long FramesRun(const fs::path& out) {
  const std::string text = ReadFile(out);
  long frames = 0;
  for (size_t at = text.find(" frames)"); at != std::string::npos; at = text.find(" frames)", at + 1)) {
    size_t open = text.rfind('(', at);
    if (open != std::string::npos) frames += std::atol(text.c_str() + open + 1);
  }
  return frames;
}

// The X window of a game process, by its title; empty when it does not appear.
std::string WindowOf(const XDisplay& x, Child& game) {
  for (int i = 0; i < 300 && game.running(); ++i) {
    std::string cmd = "DISPLAY=" + x.name() + " " + tapheap_test::Which("xdotool") + " search --pid " +
                      std::to_string(game.pid()) + " --name 'Tap Heap' 2>/dev/null";
    std::string window;
    if (FILE* p = popen(cmd.c_str(), "r")) {
      char buf[64] = {};
      if (fgets(buf, sizeof buf, p)) window = std::string(buf).substr(0, std::string(buf).find('\n'));
      pclose(p);
    }
    if (!window.empty()) return window;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return {};
}

// Waits until the session has run `frames` frames more than `since` (counted by its own
// --stats lines, so a slow machine only takes longer); the wall-clock bound is a guard
// against a hung game only.
void WaitForFrames(Child& game, const fs::path& out, long since, long frames) {
  auto end = std::chrono::steady_clock::now() + std::chrono::seconds(300);
  while (FramesRun(out) < since + frames && game.running() && std::chrono::steady_clock::now() < end)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
}

// The window server without a window manager: SDL asks for full screen, nothing grants it,
// and the window keeps its size. The picture must keep to the window, and come back from
// the second toggle the same.
TEST(WindowToggleTest, WithoutAWindowManagerTheDrawableKeepsTheWindowsRealSizeAfterEachF11) {
  std::string missing = XDisplay::Missing();
  if (!missing.empty()) GTEST_SKIP() << missing;
  fs::path dir = tapheap_test::MakeTempDir("toggle");
  XDisplay x(dir);  // 720x1280, larger than the window
  ASSERT_TRUE(x.ok()) << ReadFile(dir / "xvfb.err");
  for (int presses : {1, 2}) {
    SCOPED_TRACE(std::to_string(presses) + " F11");
    const fs::path out = dir / "out.txt";
    Child game({TAPHEAP_BINARY, "--data-dir", (dir / "data").string(), "--level", kFirstLevel.string(), "--stats",
                "--dump", (dir / "dump.json").string()},
               {{"DISPLAY", x.name()}, {"SDL_VIDEODRIVER", "x11"}, {"SDL_AUDIODRIVER", "dummy"}}, out, dir / "err.txt");
    const std::string window = WindowOf(x, game);
    ASSERT_FALSE(window.empty()) << ReadFile(dir / "err.txt");
    WaitForFrames(game, out, 0, 1);
    for (int i = 0; i < presses; ++i) {
      const long before = FramesRun(out);
      x.Xdotool("key --window " + window + " F11");
      // Two more --stats lines: the later one counts only frames begun after the key.
      WaitForFrames(game, out, before, 2);
      const long after = FramesRun(out);
      WaitForFrames(game, out, after, 1);
    }
    // The window's size as the server has it ("Geometry: 540x960").
    std::string geometry;
    const std::string cmd = "DISPLAY=" + x.name() + " " + tapheap_test::Which("xdotool") + " getwindowgeometry " + window;
    if (FILE* p = popen(cmd.c_str(), "r")) {
      char buf[256];
      while (fgets(buf, sizeof buf, p))
        if (std::string line = buf; line.find("Geometry: ") != std::string::npos)
          geometry = line.substr(line.find("Geometry: ") + 10, line.find('\n') - line.find("Geometry: ") - 10);
      pclose(p);
    }
    EXPECT_EQ(geometry, "540x960") << "no window manager resized it";
    game.Signal(SIGTERM);
    ASSERT_EQ(game.Wait(60), 0) << ReadFile(dir / "err.txt");
    const json render = json::parse(ReadFile(dir / "dump.json"))["render"];
    EXPECT_EQ(render["size"], json::array({540, 960})) << render;
  }
  fs::remove_all(dir);
}

// Another client destroys the window, or cuts the game's connection to the server: the run
// ends as a close does, with exit 0, the dump written and the won level kept.
TEST(WindowGoneTest, AWindowDestroyedFromOutsideEndsTheRunAsAClose) {
  std::string missing = XDisplay::Missing();
  if (!missing.empty()) GTEST_SKIP() << missing;
  const struct {
    const char* what;
    const char* xdotool;
  } cases[] = {{"destroyed by another client", "windowclose"}, {"its client killed", "windowkill"}};
  fs::path dir = tapheap_test::MakeTempDir("gone");
  XDisplay x(dir);
  ASSERT_TRUE(x.ok()) << ReadFile(dir / "xvfb.err");
  std::ofstream(dir / "level.json") << RowLevel({"Heart", "Heart", "Heart"});
  std::ofstream(dir / "win.txt") << "0.5 tapcell 0 0 0\n0.8 tapcell 1 0 0\n1.1 tapcell 2 0 0\n";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path data = dir / (std::string(c.xdotool) + ".data"), out = dir / "out.txt";
    fs::remove(dir / "dump.json");
    // Recording steps 1/60 s a frame, so the win comes at a frame, whatever the machine's pace.
    Child game({TAPHEAP_BINARY, "--data-dir", data.string(), "--level", (dir / "level.json").string(), "--script",
                (dir / "win.txt").string(), "--stats", "--record", (dir / "rec.txt").string(), "--dump",
                (dir / "dump.json").string()},
               {{"DISPLAY", x.name()}, {"SDL_VIDEODRIVER", "x11"}, {"SDL_AUDIODRIVER", "dummy"}}, out, dir / "err.txt");
    const std::string window = WindowOf(x, game);
    ASSERT_FALSE(window.empty()) << ReadFile(dir / "err.txt");
    WaitForFrames(game, out, 0, 150);  // 2.5 s of game time: the level is won
    EXPECT_EQ(x.Xdotool(std::string(c.xdotool) + " " + window), 0);
    ASSERT_EQ(game.Wait(60), 0) << ReadFile(dir / "err.txt");
    ASSERT_TRUE(fs::exists(dir / "dump.json")) << ReadFile(dir / "err.txt");
    EXPECT_EQ(json::parse(ReadFile(dir / "dump.json"))["store"]["LevelKey"], 1);
    // Kept on disk: the next run starts from it.
    std::string cmd = tapheap_test::Quote(TAPHEAP_BINARY) + " --headless --frames 1 --data-dir " +
                      tapheap_test::Quote(data.string()) + " --dump " + tapheap_test::Quote((dir / "next.json").string()) +
                      " >/dev/null 2>&1";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    EXPECT_EQ(json::parse(ReadFile(dir / "next.json"))["store"]["LevelKey"], 1);
  }
  fs::remove_all(dir);
}

// The figures themselves come from scripts/window-frame-time.sh; this pins that the window
// build reports them and keeps the largest level within its draw calls.
TEST(WindowStatsTest, TheLargestShippedLevelInTheWindowReportsFrameTimesAndFewDrawCalls) {
  std::string missing = XDisplay::Missing();
  if (!missing.empty()) GTEST_SKIP() << missing;
  fs::path dir = tapheap_test::MakeTempDir("stats");
  XDisplay x(dir);
  ASSERT_TRUE(x.ok()) << ReadFile(dir / "xvfb.err");
  Child game({TAPHEAP_BINARY, "--data-dir", (dir / "data").string(), "--level",
              (fs::path(TAPHEAP_CONTENT_DIR) / "levels" / "096.json").string(), "--stats", "--frames", "150", "--dump",
              (dir / "dump.json").string()},
             {{"DISPLAY", x.name()}, {"SDL_VIDEODRIVER", "x11"}, {"SDL_AUDIODRIVER", "dummy"}}, dir / "out.txt",
             dir / "err.txt");
  ASSERT_EQ(game.Wait(300), 0) << ReadFile(dir / "err.txt");  // a guard against a hung game only
  std::string out = ReadFile(dir / "out.txt");
  std::cout << out;
  EXPECT_NE(out.find("stats: "), std::string::npos) << out;
  EXPECT_NE(out.find(" ms mean, "), std::string::npos) << out;
  json render = json::parse(ReadFile(dir / "dump.json"))["render"];
  EXPECT_LE(render["worldDrawCalls"].get<int>(), 12) << render;
  EXPECT_LE(render["drawCalls"].get<int>(), 40) << render;
  EXPECT_GT(render["triangles"].get<int>(), 201 * 100) << "every block is drawn";
  fs::remove_all(dir);
}

}  // namespace

namespace {

// A shipped level in the window with every hint already seen, counted in frames drawn:
// runs of the same session cut at different frames (each steps 1/60 s a frame, as while
// recording, so frame n is the same moment in each whatever the machine's speed).
TEST(WindowIdleTest, NothingIsDrawnWhileNothingMovesAndATapDrawsItsFlightFrameByFrame) {
  std::string missing = XDisplay::Missing();
  if (!missing.empty()) GTEST_SKIP() << missing;
  fs::path dir = tapheap_test::MakeTempDir("idle");
  XDisplay x(dir);
  ASSERT_TRUE(x.ok()) << ReadFile(dir / "xvfb.err");
  engine::Paths::SetDataDir(dir / "data");
  for (const char* key : {"TutorialShownKey", "Tutorial2ShownKey", "Tutorial3ShownKey"}) engine::Store::SetInt(key, 1);
  engine::Store::SetInt("LevelKey", 5);  // the sixth level
  engine::Store::Close();
  engine::Paths::SetDataDir({});
  // The tap goes down on frame 660 (11 s) and up on 661, when the block takes off on its
  // 0.5 s (30 frame) flight into the tray.
  std::ofstream(dir / "tap.txt") << "11.0 tapcell 1 0 0\n";
  struct Cut {
    int frames;
    bool tap;
  };
  const Cut cuts[] = {{60, false}, {660, false}, {675, true}, {780, true}, {900, true}};
  std::vector<std::unique_ptr<Child>> games;
  for (const Cut& c : cuts) {
    const std::string name = std::to_string(c.frames);
    fs::copy(dir / "data", dir / ("data" + name), fs::copy_options::recursive);
    std::vector<std::string> argv = {TAPHEAP_BINARY, "--data-dir", (dir / ("data" + name)).string(), "--frames", name,
                                     "--record", (dir / (name + ".rec")).string(), "--dump",
                                     (dir / (name + ".json")).string()};
    if (c.tap) argv.insert(argv.end(), {"--script", (dir / "tap.txt").string()});
    games.push_back(std::make_unique<Child>(argv,
                                            std::map<std::string, std::string>{{"DISPLAY", x.name()},
                                                                               {"SDL_VIDEODRIVER", "x11"},
                                                                               {"SDL_AUDIODRIVER", "dummy"}},
                                            dir / (name + ".out"), dir / (name + ".err")));
  }
  std::map<int, long long> drawn;
  for (size_t i = 0; i < games.size(); ++i) {
    const std::string name = std::to_string(cuts[i].frames);
    ASSERT_EQ(games[i]->Wait(180), 0) << name << ": " << ReadFile(dir / (name + ".err"));
    json render = json::parse(ReadFile(dir / (name + ".json")))["render"];
    ASSERT_TRUE(render.is_object()) << name;
    drawn[cuts[i].frames] = render["framesDrawn"].get<long long>();
  }
  std::cout << "frames drawn by frame 60, 660, 675, 780, 900: " << drawn[60] << ", " << drawn[660] << ", "
            << drawn[675] << ", " << drawn[780] << ", " << drawn[900] << "\n";
  EXPECT_GE(drawn[60], 1);
  EXPECT_LE(drawn[660] - drawn[60], 3) << "ten seconds left alone after the first";
  EXPECT_GE(drawn[675] - drawn[660], 15) << "the press and every frame of the flight so far (661 to 675)";
  EXPECT_LE(drawn[900] - drawn[780], 3) << "once the tray has settled";
  fs::remove_all(dir);
}

}  // namespace
