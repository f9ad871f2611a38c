// The front end drawing through SDL's offscreen driver: screenshots and --stats.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <sstream>

#include <nlohmann/json.hpp>

#include "engine/render/gl/image_file.h"
#include "support/binary.h"

namespace fs = std::filesystem;
using nlohmann::json;
using tapheap_test::BinaryTest;
using tapheap_test::ReadFile;

namespace {

// Drawing needs EGL through SDL's offscreen driver; without it these skip.
class OffscreenTest : public BinaryTest {
 protected:
  void SetUp() override {
    BinaryTest::SetUp();
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    // The GL driver keeps small allocations to the end and is unloaded before the leak
    // check runs, so its leaks show without a module to suppress them by: in sanitizer
    // builds the drawn runs check for everything but leaks.
    const char* asan = std::getenv("ASAN_OPTIONS");
    setenv("ASAN_OPTIONS", ((asan && *asan ? std::string(asan) + ":" : std::string()) + "detect_leaks=0").c_str(), 1);
  }
  tapheap_test::Result RunDrawn(std::vector<std::string> args) {
    auto r = Run(args);
    if (r.status != 0 && (r.err.find("OpenGL ES") != std::string::npos || r.err.find("SDL video") != std::string::npos ||
                          r.err.find("cannot open a window") != std::string::npos))
      skip = r.err;
    return r;
  }
  std::string skip;
};

TEST_F(OffscreenTest, AHeadlessScreenshotIsAPngOfTheScreenSize) {
  auto r = RunDrawn({"--headless", "--data-dir", P("data"), "--frames", "30", "--screen", "360x640", "--screenshot",
                     P("shot.png"), "--at", "0.25"});
  if (!skip.empty()) GTEST_SKIP() << skip;
  ASSERT_EQ(r.status, 0) << r.err;
  engine::Image8 png = engine::ReadPng(dir / "shot.png");
  EXPECT_EQ(png.width, 360);
  EXPECT_EQ(png.height, 640);
  // Not a blank frame: the top and the bottom of the background differ (the gradient).
  auto at = [&](int x, int y) { return png.rgba[(static_cast<size_t>(y) * png.width + x) * 4 + 2]; };
  EXPECT_NE(at(5, 5), at(5, 635));
}

TEST_F(OffscreenTest, TheShotShowsItsOwnFrameHoweverLongTheRunGoesOn) {
  std::string pictures[2];
  const char* frames[2] = {"31", "200"};
  for (int i = 0; i < 2; ++i) {
    const std::string shot = P(std::string("shot") + frames[i] + ".png");
    auto r = RunDrawn({"--headless", "--data-dir", P(std::string("data") + frames[i]), "--autoplay", "--frames",
                       frames[i], "--screenshot", shot, "--at", "0.5", "--dump", P("dump.json")});
    if (!skip.empty()) GTEST_SKIP() << skip;
    ASSERT_EQ(r.status, 0) << r.err;
    pictures[i] = ReadFile(shot);
    EXPECT_TRUE(json::parse(ReadFile(dir / "dump.json"))["render"].is_object()) << "the dump has the shot's figures";
  }
  ASSERT_FALSE(pictures[0].empty());
  EXPECT_EQ(pictures[0], pictures[1]);
}

TEST_F(OffscreenTest, AShotTheRunNeverReachesIsAnErrorAndWithoutFramesTheRunWaitsForIt) {
  const struct {
    const char* what;
    std::vector<std::string> length;
    int status;
    bool written;
  } cases[] = {
      {"--frames ends the run first", {"--frames", "30", "--at", "2"}, 1, false},
      {"no --frames: the run lasts to the shot", {"--at", "7"}, 0, true},
      {"no --frames, a slowed clock: the run waits for the shot", {"--at", "3", "--script", "slow.txt", "--dev"}, 0, true},
  };
  // A quarter of the normal pace from 0.6 s on: game time 3 comes at 10.2 s of frames, after
  // the script's last event and its 5 s tail.
  Write("slow.txt", "0.3 click DebugButton\n0.6 slider TimeScaleSlider 0.25\n");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove(dir / "shot.png");
    std::vector<std::string> args{"--headless", "--data-dir", P("data"), "--screenshot", P("shot.png")};
    for (const std::string& a : c.length) args.push_back(a == "slow.txt" ? P("slow.txt") : a);
    auto r = RunDrawn(args);
    if (!skip.empty()) GTEST_SKIP() << skip;
    EXPECT_EQ(r.status, c.status) << r.err;
    EXPECT_EQ(fs::exists(dir / "shot.png"), c.written);
    if (!c.written) {
      EXPECT_NE(r.err.find("before --at 2 s; no picture was written"), std::string::npos) << r.err;
    }
  }
}

TEST_F(OffscreenTest, TheLargestShippedLevelDrawsItsBlocksInFewDrawCalls) {
  auto r = RunDrawn({"--headless", "--data-dir", P("data"), "--frames", "5", "--level",
                     std::string(TAPHEAP_SOURCE_DIR) + "/content/levels/096.json", "--stats", "--dump", P("dump.json")});
  if (!skip.empty()) GTEST_SKIP() << skip;
  ASSERT_EQ(r.status, 0) << r.err;
  json render = json::parse(ReadFile(dir / "dump.json"))["render"];
  ASSERT_TRUE(render.is_object()) << render;
  // The world (every block, barrel and gum, the shadow, the tray, particles) in at most 12
  // calls whatever the block count; the whole frame with the background and the UI in 40.
  EXPECT_LE(render["worldDrawCalls"].get<int>(), 12) << render;
  EXPECT_LE(render["drawCalls"].get<int>(), 40) << render;
  EXPECT_GT(render["triangles"].get<int>(), 201 * 100) << "every block is drawn";
}

// A picture that could not be written whole is no picture: the run fails and leaves none.
TEST_F(OffscreenTest, AScreenshotOnAFullDiskExitsWith1) {
  auto r = RunDrawn({"--headless", "--data-dir", P("data"), "--frames", "3", "--screenshot", "/dev/full"});
  if (!skip.empty()) GTEST_SKIP() << skip;
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("/dev/full: cannot write PNG: No space left on device"), std::string::npos) << r.err;
}

// On the largest shipped level, with a block in the tray: the tray looks the same after the
// heap has turned or the camera has come as near as the zoom allows, and the nearest zoom
// leaves the camera outside the heap.
TEST_F(OffscreenTest, TheTrayLooksTheSameWhateverTheTurnAndZoomOfTheHeap) {
  const std::string level = std::string(TAPHEAP_SOURCE_DIR) + "/content/levels/096.json";
  // A top block to the tray first; from 1.5 s a 200 px drag, or the widest spread.
  const std::string tap = "0.3 tapcell 0 5 0\n";
  Write("drag.txt", tap +
                        "1.5 down 0 170 600\n1.55 drag 0 220 600\n1.6 drag 0 270 600\n1.65 drag 0 320 600\n"
                        "1.7 drag 0 370 600\n1.75 up 0 370 600\n");
  Write("spread.txt", tap +
                          "1.5 down 0 270 400\n1.5 down 1 270 500\n1.6 drag 1 270 700\n1.7 drag 1 270 950\n"
                          "1.8 up 1 270 950\n1.8 up 0 270 400\n");
  struct Shot {
    engine::Image8 png;
    json dump;
  };
  auto shoot = [&](const std::string& script, const std::string& at) -> std::optional<Shot> {
    const std::string name = script + "-" + at;
    auto r = RunDrawn({"--headless", "--data-dir", P("data-" + name), "--level", level, "--script", P(script),
                       "--frames", "200", "--screenshot", P(name + ".png"), "--at", at, "--dump", P(name + ".json")});
    if (!skip.empty()) return std::nullopt;
    EXPECT_EQ(r.status, 0) << r.err;
    if (r.status != 0) return std::nullopt;
    return Shot{engine::ReadPng(dir / (name + ".png")), json::parse(ReadFile(dir / (name + ".json")))};
  };
  // Inside the tray's bar (540 x 960, rows from the top): its frames, slots and the block.
  auto trayBand = [](const engine::Image8& png, int x0, int x1) {
    std::vector<uint8_t> band;
    for (int y = 815; y < 875; ++y)
      for (int x = x0; x < x1; ++x)
        for (int c = 0; c < 3; ++c) band.push_back(png.rgba[(static_cast<size_t>(y) * png.width + x) * 4 + c]);
    return band;
  };
  const std::optional<Shot> before = shoot("drag.txt", "1.4");
  if (!skip.empty()) GTEST_SKIP() << skip;
  ASSERT_TRUE(before);
  ASSERT_EQ(before->dump["tray"][0], "Shield") << "a block sits in the tray";

  const struct {
    const char* what;
    const char* script;
    int x0, x1;  // the whole band's width for the turn; inside the bar's rounded ends for the zoom
  } cases[] = {{"after a 200 px drag", "drag.txt", 0, 540}, {"at the widest spread", "spread.txt", 100, 440}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::optional<Shot> after = shoot(c.script, "3");
    ASSERT_TRUE(after);
    ASSERT_EQ(after->dump["tray"][0], "Shield");
    const std::vector<uint8_t> a = trayBand(before->png, c.x0, c.x1), b = trayBand(after->png, c.x0, c.x1);
    int differing = 0;
    for (size_t i = 0; i < a.size(); ++i) differing += std::abs(a[i] - b[i]) > 2;
    EXPECT_EQ(differing, 0) << "of " << a.size() << " channels in the tray's band";
  }

  const json camera = shoot("spread.txt", "3")->dump["camera"];
  const json grid = before->dump["level"]["gridLength"];
  const float halfDiagonal =
      0.5f * std::sqrt(grid[0].get<float>() * grid[0].get<float>() + grid[1].get<float>() * grid[1].get<float>() +
                       grid[2].get<float>() * grid[2].get<float>());
  EXPECT_FLOAT_EQ(camera["zoomFactor"].get<float>(), camera["zoomLimits"][0].get<float>()) << "as near as it goes";
  EXPECT_GT(camera["distance"].get<float>(), halfDiagonal) << camera;
}

// A control shows pressed only under the press it took: a drag that turns the heap and
// ends over the debug button (bottom right) leaves it as it was.
TEST_F(OffscreenTest, OnlyThePressAControlTookShowsItPressed) {
  const struct {
    const char* what;
    const char* script;  // the pointer is held at (498, 68) when the shot is taken
    bool pressed;
  } cases[] = {
      {"nothing held", "0.1 mouse 498 68\n", false},
      {"a drag from the heap onto the button", "0.5 down 0 300 300\n0.55 drag 0 400 200\n0.6 drag 0 498 68\n", false},
      {"a press on the button, held", "0.5 down 0 498 68\n", true},
  };
  // Upper left of the button, clear of the pointer hand (rows from the top).
  auto at = [](const engine::Image8& png) {
    const size_t i = (static_cast<size_t>(874) * png.width + 481) * 4;
    return std::array<int, 3>{png.rgba[i], png.rgba[i + 1], png.rgba[i + 2]};
  };
  std::optional<std::array<int, 3>> idle;
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string name = "case" + std::to_string(n++);
    Write(name + ".txt", c.script);
    auto r = RunDrawn({"--headless", "--data-dir", P("data-" + name), "--script", P(name + ".txt"), "--frames", "60",
                       "--screenshot", P(name + ".png"), "--at", "0.8", "--dev"});
    if (!skip.empty()) GTEST_SKIP() << skip;
    ASSERT_EQ(r.status, 0) << r.err;
    const std::array<int, 3> px = at(engine::ReadPng(dir / (name + ".png")));
    if (!idle) idle = px;
    if (c.pressed)
      EXPECT_NE(px, *idle);
    else
      EXPECT_EQ(px, *idle);
  }
}

// Buried, out-of-view and scaled-away models are left out and small blocks take the light
// mesh; the heap must still be there in the picture.
TEST_F(OffscreenTest, TheLargestLevelsScreenshotStaysWithinItsDrawingBudget) {
  auto r = RunDrawn({"--headless", "--data-dir", P("data"), "--level",
                     std::string(TAPHEAP_SOURCE_DIR) + "/content/levels/096.json", "--screenshot", P("shot.png"), "--at",
                     "1", "--dump", P("dump.json")});
  if (!skip.empty()) GTEST_SKIP() << skip;
  ASSERT_EQ(r.status, 0) << r.err;
  json render = json::parse(ReadFile(dir / "dump.json"))["render"];
  ASSERT_TRUE(render.is_object()) << render;
  EXPECT_LE(render["triangles"].get<int>(), 60000) << render;
  EXPECT_LE(render["worldDrawCalls"].get<int>(), 12) << render;
  // 165 blocks show a face, each at least the light mesh's 108 triangles.
  EXPECT_GE(render["triangles"].get<int>(), 165 * 108) << render;
  const engine::Image8 shot = engine::ReadPng(dir / "shot.png");
  ASSERT_EQ(shot.width, 540);
  auto pixel = [&](int x, int y) {
    const size_t at = (static_cast<size_t>(y) * shot.width + x) * 4;
    return std::array<int, 3>{shot.rgba[at], shot.rgba[at + 1], shot.rgba[at + 2]};
  };
  // Across the heap's middle row at least half the pixels are not the background's.
  const std::array<int, 3> background = pixel(2, 480);
  int covered = 0;
  for (int x = 150; x < 390; ++x) {
    const auto p = pixel(x, 480);
    int d = 0;
    for (int k = 0; k < 3; ++k) d = std::max(d, std::abs(p[k] - background[k]));
    if (d > 24) ++covered;
  }
  EXPECT_GT(covered, 120);
}

// The peak resident memory of one run of the game, in MiB, and its exit status.
std::pair<long, int> PeakMemoryOf(const std::vector<std::string>& args, const fs::path& err) {
  pid_t pid = fork();
  if (pid == 0) {
    freopen("/dev/null", "w", stdout);
    freopen(err.c_str(), "w", stderr);
    std::vector<char*> argv{const_cast<char*>(TAPHEAP_BINARY)};
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    _exit(127);
  }
  int raw = 0;
  rusage usage{};
  if (pid < 0 || wait4(pid, &raw, 0, &usage) != pid) return {0, -1};
  return {usage.ru_maxrss / 1024, WIFEXITED(raw) ? WEXITSTATUS(raw) : -1};
}

// Every frame of a --stats run is drawn; none of them may stay behind in memory.
TEST_F(OffscreenTest, HeadlessStatsOnTheLargestLevelKeepsItsMemoryFlat) {
  if (TAPHEAP_EMULATED) GTEST_SKIP() << "the emulator's own memory would be measured";
  const std::string level = std::string(TAPHEAP_SOURCE_DIR) + "/content/levels/096.json";
  long peak[2] = {0, 0};
  const char* frames[2] = {"120", "1200"};
  for (int i = 0; i < 2; ++i) {
    auto [mib, status] = PeakMemoryOf({"--headless", "--stats", "--level", level, "--frames", frames[i], "--data-dir",
                                       P(std::string("data") + frames[i])},
                                      dir / "err.txt");
    const std::string err = ReadFile(dir / "err.txt");
    if (status != 0 && (err.find("OpenGL ES") != std::string::npos || err.find("SDL video") != std::string::npos))
      GTEST_SKIP() << err;
    ASSERT_EQ(status, 0) << err;
    peak[i] = mib;
  }
  std::cout << "peak memory: " << peak[0] << " MiB after 120 frames, " << peak[1] << " MiB after 1200\n";
  // Ten times the frames, the same memory (a frame of this screen is 2 MiB).
  EXPECT_LT(peak[1] - peak[0], 40) << peak[0] << " MiB, then " << peak[1] << " MiB";
#if !defined(__SANITIZE_ADDRESS__)
  EXPECT_LT(peak[1], 400);
#endif
}

// scripts/screens.sh writes every screen it lists (at one size here, to be quick): a level
// it names that no longer exists stops it with the name instead of a half-written set.
TEST_F(OffscreenTest, TheScreensScriptWritesEveryScreen) {
  const std::string cmd = "TAPHEAP_BIN=" + tapheap_test::Quote(TAPHEAP_BINARY) + " TAPHEAP_SCREEN_SIZES=360x640 bash " +
                          tapheap_test::Quote(std::string(TAPHEAP_SOURCE_DIR) + "/scripts/screens.sh") + " " +
                          tapheap_test::Quote(P("screens")) + " >" + tapheap_test::Quote(P("out.txt")) + " 2>" +
                          tapheap_test::Quote(P("err.txt"));
  const int raw = std::system(cmd.c_str());
  const std::string err = ReadFile(dir / "err.txt");
  if (err.find("OpenGL ES") != std::string::npos || err.find("SDL video") != std::string::npos) GTEST_SKIP() << err;
  ASSERT_TRUE(WIFEXITED(raw) && WEXITSTATUS(raw) == 0) << err;
  std::vector<std::string> written;
  std::istringstream lines(ReadFile(dir / "out.txt"));
  for (std::string line; std::getline(lines, line);) written.push_back(line);
  for (const char* name : {"level01", "hint-turn", "level12-deep", "level13-barrels", "level16-gum", "level20-both",
                           "success", "failure"}) {
    const fs::path shot = dir / "screens" / (std::string(name) + "-360x640.png");
    SCOPED_TRACE(shot.string());
    EXPECT_NE(std::find(written.begin(), written.end(), shot.string()), written.end()) << "listed";
    ASSERT_TRUE(fs::exists(shot));
    engine::Image8 png = engine::ReadPng(shot);
    EXPECT_EQ(png.width, 360);
    EXPECT_EQ(png.height, 640);
  }
}

TEST_F(OffscreenTest, AScreenshotIntoAMissingFolderIsRefusedBeforeTheRun) {
  auto r = Run({"--headless", "--data-dir", P("data"), "--screenshot", P("nowhere/shot.png")});
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("nowhere"), std::string::npos) << r.err;
}

}  // namespace
