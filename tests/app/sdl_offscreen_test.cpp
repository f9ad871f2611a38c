// The front end drawing through SDL's offscreen driver: screenshots and --stats.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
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
      {"no --frames, a slowed clock: the run waits for the shot", {"--at", "3", "--script", "slow.txt"}, 0, true},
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
                     std::string(TAPHEAP_SOURCE_DIR) + "/content/levels/100.json", "--stats", "--dump", P("dump.json")});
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
  const std::string level = std::string(TAPHEAP_SOURCE_DIR) + "/content/levels/100.json";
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
