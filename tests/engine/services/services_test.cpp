/*
 * Checks seeded random numbers, the trace file, the analytics log and haptic pulses. These
 * services keep process-wide state, so the random tests seed before drawing, and the fixtures
 * reset what they touch and work in a temporary directory that they delete. Log lines, analytics
 * events and pulses also reach the trace, which tests read back from the file or through a
 * TraceCapture. The failure cases use real system limits, /dev/full and a forked child with a
 * file-size limit, so they need a Linux-like system.
 */
#include <gtest/gtest.h>

#include "support/files.h"
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <limits>
#include <set>
#include <sstream>

#include "engine/core/scene.h"
#include "engine/platform/frame_loop.h"
#include "engine/services/analytics.h"
#include "engine/services/haptics.h"
#include "engine/services/log.h"
#include "engine/services/random.h"
#include "engine/services/trace.h"
#include "engine/storage/paths.h"
#include "engine/time/time.h"

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

using tapheap_test::MakeTempDir;
using tapheap_test::ReadJsonLines;

// --- random ---

TEST(RandomTest, SameSeedSameSequence) {
  // Alternates whole numbers and floats, so the test also covers both kinds of draw advancing one
  // common sequence.
  auto draw = [] {
    std::vector<float> v;
    for (int i = 0; i < 20; ++i) v.push_back(i % 2 ? engine::Random::Value() : float(engine::Random::Range(0, 1000)));
    return v;
  };
  engine::Random::Seed(7);
  auto a = draw();
  engine::Random::Seed(7);
  EXPECT_EQ(draw(), a);
  // Still 7 after twenty draws: this is the seed that was given, not the generator's moving state.
  EXPECT_EQ(engine::Random::CurrentSeed(), 7u);
  engine::Random::Seed(8);
  EXPECT_NE(draw(), a);
}

TEST(RandomTest, IntRangeExcludesTheUpperEnd) {
  engine::Random::Seed(1);
  std::set<int> seen;
  // With five possible values, 2000 draws miss one with a chance near 5 * 0.8^2000, practically
  // zero, and the fixed seed makes the outcome repeatable.
  for (int i = 0; i < 2000; ++i) seen.insert(engine::Random::Range(-2, 3));
  EXPECT_EQ(seen, (std::set<int>{-2, -1, 0, 1, 2}));
  // An empty or reversed whole-number range gives its first argument: (4, 4) gives 4 and (5, 1)
  // gives 5.
  EXPECT_EQ(engine::Random::Range(4, 4), 4);
  EXPECT_EQ(engine::Random::Range(5, 1), 5);
}

TEST(RandomTest, FloatRangesStayInsideBothEnds) {
  engine::Random::Seed(2);
  for (int i = 0; i < 5000; ++i) {
    float v = engine::Random::Value();
    ASSERT_GE(v, 0.0f);
    ASSERT_LE(v, 1.0f);
    float r = engine::Random::Range(-0.1f, 0.3f);
    ASSERT_GE(r, -0.1f);
    ASSERT_LE(r, 0.3f);
    // Unlike whole-number ranges, float ranges may be given in reverse and still spread between
    // the two ends, both of which are allowed results.
    float rev = engine::Random::Range(2.0f, -2.0f);
    ASSERT_GE(rev, -2.0f);
    ASSERT_LE(rev, 2.0f);
  }
  EXPECT_EQ(engine::Random::Range(1.5f, 1.5f), 1.5f);
}

// Ends more than the largest float apart overflow a plain lo + t * (hi - lo).
TEST(RandomTest, FloatRangesWiderThanTheLargestFloatSpreadOverTheWholeRange) {
  constexpr float kMax = std::numeric_limits<float>::max();
  struct Case {
    float a, b;
  };
  // Even the narrowest pair, -3e38 to 1e38, lies 4e38 apart, above the float limit of about
  // 3.4e38. One pair is reversed to cover that order as well.
  const Case cases[] = {{-kMax, kMax}, {kMax, -kMax}, {-kMax, kMax / 2}, {-3e38f, 1e38f}};
  engine::Random::Seed(4);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.a << ".." << c.b);
    const float lo = std::min(c.a, c.b), hi = std::max(c.a, c.b);
    int quarters[4] = {0, 0, 0, 0};
    constexpr int kDraws = 4000;
    for (int i = 0; i < kDraws; ++i) {
      const float v = engine::Random::Range(c.a, c.b);
      ASSERT_TRUE(std::isfinite(v)) << v;
      ASSERT_GE(v, lo);
      ASSERT_LE(v, hi);
      // Worked out in double, since hi - lo would be infinite in float and the share would be
      // useless.
      const double share = (static_cast<double>(v) - lo) / (static_cast<double>(hi) - lo);
      // A draw equal to hi has share 1 and would land in quarter 4, past the array, so min puts it
      // in quarter 3.
      ++quarters[std::min(3, static_cast<int>(share * 4))];
    }
    // An even spread puts about 1000 of the 4000 draws in a quarter. The bound of 500 leaves room
    // for chance but catches draws bunched at one end.
    for (int q : quarters) EXPECT_GT(q, kDraws / 8) << "each quarter of the range is drawn from";
  }
}

// --- trace ---

class TraceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = MakeTempDir("services");
    engine::Time::Reset();
  }
  void TearDown() override {
    // Closed before the directory is deleted, and also when a test stops early, so no trace stays
    // open into the next one. Tests that closed it themselves make this a second call, which must
    // do no harm.
    engine::Trace::Close();
    fs::remove_all(dir);
  }
  fs::path dir;
};

TEST_F(TraceTest, RecordsLogLinesAndSceneLoadsWithFrameAndTime) {
  fs::path path = dir / "trace.jsonl";
  engine::Trace::Open(path);
  EXPECT_TRUE(engine::Trace::IsOpen());
  engine::LogCapture quiet;  // keeps the console clean; the trace still gets the lines
  engine::SceneManager::Register(90, "TraceProbe", [](engine::Scene&) { engine::Log::Info("built"); });
  // Loads at once, before any step, so both lines carry frame 0. The builder runs first, which
  // puts its log line ahead of the scene line.
  engine::SceneManager::LoadNow(90);
  engine::FrameLoop::Step(1.0 / 60);
  engine::FrameLoop::Step(1.0 / 60);
  engine::Log::Warning("careful \"now\"");
  engine::Trace::Sound("Tap");

  // Each line is on disk before Close: a crash keeps the trace.
  auto lines = ReadJsonLines(path);
  engine::Trace::Close();
  EXPECT_FALSE(engine::Trace::IsOpen());
  // Must leave no mark: the file is read again below and still has four lines.
  engine::Log::Info("after close");

  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0], (json{{"frame", 0}, {"time", 0.0}, {"kind", "log"}, {"level", "info"}, {"text", "built"}}));
  EXPECT_EQ(lines[1], (json{{"frame", 0}, {"time", 0.0}, {"kind", "scene"}, {"index", 90}, {"name", "TraceProbe"}}));
  EXPECT_EQ(lines[2]["frame"], 2);
  // Two steps of 1/60 make 0.0333..., which the trace holds to six decimals.
  EXPECT_DOUBLE_EQ(lines[2]["time"].get<double>(), 0.033333);
  EXPECT_EQ(lines[2]["level"], "warning");
  EXPECT_EQ(lines[2]["text"], "careful \"now\"");
  EXPECT_EQ(lines[3]["kind"], "sound");
  EXPECT_EQ(lines[3]["sound"], "Tap");
  EXPECT_EQ(ReadJsonLines(path).size(), 4u);
  // Fields come in a fixed order: frame, time, kind, then the kind's own.
  std::ifstream in(path);
  // Parsed objects compare equal whatever the order of their keys, so the order has to be checked
  // on the raw text.
  std::string first;
  std::getline(in, first);
  EXPECT_EQ(first.rfind("{\"frame\":0,\"time\":0.0,\"kind\":\"log\"", 0), 0u) << first;
}

TEST_F(TraceTest, OpenFailsNamingThePath) {
  // The "missing" directory is never made, so the file can't be created. The error must name the
  // path, and the trace must not count as open afterwards.
  fs::path path = dir / "missing" / "trace.jsonl";
  try {
    engine::Trace::Open(path);
    FAIL() << "no exception";
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string(e.what()).find(path.string()), std::string::npos) << e.what();
  }
  EXPECT_FALSE(engine::Trace::IsOpen());
}

TEST_F(TraceTest, AWriteThatFailedIsToldAtTheEnd) {
  // This device opens normally but refuses writes with "no space left", so the failure comes from
  // writing and not from Open.
  engine::Trace::Open("/dev/full");
  EXPECT_EQ(engine::Trace::Failure(), "");
  engine::Log::Info("a line the disk has no room for");
  engine::Trace::Close();
  EXPECT_EQ(engine::Trace::Failure(), "cannot write trace /dev/full: No space left on device");
  // A new Open clears the failure kept from the last trace; otherwise the final check would still
  // see the old message.
  engine::Trace::Open(dir / "trace.jsonl");
  engine::Log::Info("this one fits");
  engine::Trace::Close();
  EXPECT_EQ(engine::Trace::Failure(), "");
}

TEST_F(TraceTest, CaptureSeesLinesWithoutAFile) {
  engine::TraceCapture capture;
  engine::LogCapture quiet;
  engine::Log::Error("boom");
  engine::Trace::Analytics("failed", 5);
  engine::Trace::Write("custom", {{"n", 1}});
  ASSERT_EQ(capture.Lines().size(), 3u);
  EXPECT_EQ(capture.OfKind("log")[0]["level"], "error");
  EXPECT_EQ(capture.OfKind("analytics")[0]["event"], "failed");
  EXPECT_EQ(capture.OfKind("analytics")[0]["level"], 5);
  EXPECT_EQ(capture.Count("custom"), 1);
}

// --- analytics and haptics ---

class BackendTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = MakeTempDir("services");
    engine::Paths::SetDataDir(dir);
    engine::Time::Reset();
    engine::Haptics::Reset();
  }
  void TearDown() override {
    // An empty handler brings back the default. A handler set by a test may refer to that test's
    // locals, so it must not outlive the test.
    engine::AnalyticsBackend::SetHandler({});
    engine::Haptics::Reset();
    engine::Paths::SetEditor(false);
    engine::Paths::SetDataDir({});
    fs::remove_all(dir);
  }
  fs::path dir;
};

TEST_F(BackendTest, AnalyticsAppendsOneLinePerEventAndTracesIt) {
  engine::TraceCapture capture;
  engine::AnalyticsBackend::LevelStarted(3);
  engine::AnalyticsBackend::LevelCompleted(3);
  engine::AnalyticsBackend::LevelFailed(4);
  auto lines = ReadJsonLines(dir / "analytics.jsonl");
  ASSERT_EQ(lines.size(), 3u);
  const std::pair<const char*, int> expected[] = {{"started", 3}, {"completed", 3}, {"failed", 4}};
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(lines[i]["event"], expected[i].first);
    EXPECT_EQ(lines[i]["level"], expected[i].second);
    EXPECT_TRUE(lines[i]["time"].is_number());
    auto traced = capture.OfKind("analytics");
    ASSERT_EQ(traced.size(), 3u);
    EXPECT_EQ(traced[i]["event"], expected[i].first);
    EXPECT_EQ(traced[i]["level"], expected[i].second);
  }
  engine::AnalyticsBackend::LevelStarted(4);  // appends, never rewrites
  EXPECT_EQ(ReadJsonLines(dir / "analytics.jsonl").size(), 4u);
}

// A line left torn by a full disk or a crash is closed before the next one is appended, so
// that every line after it still reads.
TEST_F(BackendTest, AnalyticsClosesATornLastLineBeforeAppending) {
  const struct {
    const char* what;
    std::string before;
    size_t lines;  // whole lines read back after one more event
  } cases[] = {
      {"no file", "", 1},
      {"whole lines", "{\"event\":\"started\",\"level\":1}\n", 2},
      {"a torn line", "{\"event\":\"started\",\"level\":1}\n{\"event\":\"compl", 2},
      {"only a torn line", "{\"ev", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path file = dir / "analytics.jsonl";
    fs::remove(file);
    // The stream is a temporary that closes at the end of this statement, so the bytes are in the
    // file before the event is appended.
    if (!c.before.empty()) std::ofstream(file, std::ios::binary) << c.before;
    engine::AnalyticsBackend::LevelFailed(7);
    const std::string text = tapheap_test::ReadFile(file);
    ASSERT_EQ(text.rfind(c.before, 0), 0u) << "what was there is kept";
    std::vector<json> whole;
    // Looks at just what was added. After a torn line that begins with the newline closing it,
    // which reads as an empty line and is skipped, leaving the one new event.
    std::istringstream in(text.substr(c.before.size()));
    for (std::string line; std::getline(in, line);) {
      if (!line.empty()) whole.push_back(json::parse(line));
    }
    ASSERT_EQ(whole.size(), 1u) << text;
    EXPECT_EQ(whole[0]["event"], "failed");
    EXPECT_EQ(text.back(), '\n');
    size_t complete = 0;
    std::istringstream all(text);
    // Counts lines that parse. For "a torn line" these are the started event and the new one,
    // while the cut-off piece between them is refused, giving 2.
    for (std::string line; std::getline(all, line);) complete += json::accept(line);
    EXPECT_EQ(complete, c.lines);
  }
}

// Under a file-size limit the write stops part way: the part is cut back off, so the file
// holds only whole lines.
TEST_F(BackendTest, AnalyticsLeavesNoPartOfALineItCouldNotWrite) {
  const fs::path file = dir / "analytics.jsonl";
  std::ofstream(file, std::ios::binary) << "{\"event\":\"started\",\"level\":1}\n";
  const auto size = fs::file_size(file);
  // The limit is set in a child process because a lowered hard limit can't normally be raised
  // again, and the parent still has to write below.
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // By default this signal would kill the child when it hits the limit. Ignored, it lets the
    // write return short or with an error, which is the case under test.
    signal(SIGXFSZ, SIG_IGN);
    // Ten bytes past the present size: enough for the start of a line but not for a whole one.
    const rlimit limit{size + 10, size + 10};
    setrlimit(RLIMIT_FSIZE, &limit);
    engine::AnalyticsBackend::LevelCompleted(1);
    // Leaves without running exit handlers or flushing buffers inherited from the parent, so the
    // child neither repeats test output nor goes on to other tests.
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status));
  EXPECT_EQ(fs::file_size(file), size);
  // The parent has no such limit, and its line must follow the first one directly, with no remains
  // in between.
  engine::AnalyticsBackend::LevelCompleted(1);
  EXPECT_EQ(ReadJsonLines(file).size(), 2u);
}

TEST_F(BackendTest, AnalyticsHandlerReplacesTheDefault) {
  std::vector<std::pair<std::string, int>> got;
  engine::AnalyticsBackend::SetHandler([&](std::string_view e, int level) { got.emplace_back(e, level); });
  engine::AnalyticsBackend::LevelFailed(5);
  EXPECT_EQ(got, (std::vector<std::pair<std::string, int>>{{"failed", 5}}));
  EXPECT_FALSE(fs::exists(dir / "analytics.jsonl"));
}

TEST_F(BackendTest, HapticsPulseOnlyWhileOnAndOutsideTheEditor) {
  engine::TraceCapture capture;
  EXPECT_TRUE(engine::Haptics::Enabled());
  engine::Haptics::Light();
  engine::Haptics::Medium();
  engine::Haptics::Success();
  engine::Haptics::Failure();
  engine::Haptics::Light();
  EXPECT_EQ(engine::Haptics::Count(engine::HapticPulse::Light), 2);
  EXPECT_EQ(engine::Haptics::Count(engine::HapticPulse::Failure), 1);
  std::vector<std::string> pulses;
  for (auto& l : capture.OfKind("haptic")) pulses.push_back(l["pulse"]);
  EXPECT_EQ(pulses, (std::vector<std::string>{"light", "medium", "success", "failure", "light"}));

  engine::Haptics::SetEnabled(false);
  engine::Haptics::Success();
  // Turned on again before the editor check, so that the editor setting alone can be what holds
  // back the Medium pulse. The total stays at the five from before.
  engine::Haptics::SetEnabled(true);
  engine::Paths::SetEditor(true);
  engine::Haptics::Medium();
  EXPECT_EQ(engine::Haptics::TotalCount(), 5);
  EXPECT_EQ(capture.Count("haptic"), 5);
}

}  // namespace
