// The include check of the engine's inner order, run on the real tree and on small trees
// that carry the real engine/README.md and one file each.
#include <gtest/gtest.h>
#include <stdio.h>
#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "support/files.h"

namespace fs = std::filesystem;

namespace {

// TAPHEAP_SOURCE_DIR is a macro the build has to define as the root of the source tree; the script
// and the README copied below are both found from it.
const fs::path kSource = TAPHEAP_SOURCE_DIR;

// A status of -1 means that no exit code was obtained: the pipe did not open, or the shell did not
// end normally. The expected codes here are 0 and 1, so such a run cannot pass for either.
struct CheckResult {
  int status;
  std::string out;
};

CheckResult RunCheck(const fs::path& root) {
  // The quotes keep a path with spaces in one argument. Standard error joins the pipe, so a test
  // for empty output covers both streams.
  std::string command = "bash '" + (kSource / "scripts" / "check-engine-order.sh").string() + "' '" + root.string() + "' 2>&1";
  FILE* pipe = popen(command.c_str(), "r");
  CheckResult r{-1, {}};
  if (!pipe) return r;
  // A line longer than 511 characters arrives in pieces, which the appending joins again.
  char buf[512];
  while (fgets(buf, sizeof buf, pipe)) r.out += buf;
  int raw = pclose(pipe);
  // pclose gives a wait status, not the exit code, and WEXITSTATUS has a meaning only after a
  // normal exit.
  r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  return r;
}

TEST(EngineOrderTest, TheEngineAsItIsKeepsItsOrder) {
  CheckResult r = RunCheck(kSource);
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(r.out, "");
}

TEST(EngineOrderTest, AnIncludeFromALowerLayerUpwardsOrAnUnplacedFileFails) {
  struct Case {
    const char* what;
    const char* file;      // under engine/
    const char* includes;  // an engine header
    int status;
    const char* message;  // a part of the output; empty when it passes
  };
  // A file may include its own layer's number or lower: core (1) to ui (4) fails, ui to core
  // passes. The layer does not simply follow the directory, as services/log.cpp counts as base (0)
  // while the store counts as services (2).
  const Case cases[] = {
      {"core including ui", "core/thing.cpp", "engine/ui/canvas.h", 1,
       "engine/core/thing.cpp:3: includes engine/ui/canvas.h (layer 4 ui) from layer 1 core"},
      {"the log including the store", "services/log.cpp", "engine/storage/store.h", 1,
       "(layer 2 services) from layer 0 base"},
      {"ui including input", "ui/widget.h", "engine/input/input.h", 1, "(layer 5 input) from layer 4 ui"},
      {"a file no layer places", "gadgets/gadget.h", "engine/core/scene.h", 1, "engine/gadgets/gadget.h: no layer"},
      {"an include of a path no layer places", "ui/widget.h", "engine/gadgets/gadget.h", 1,
       "includes engine/gadgets/gadget.h, which no layer"},
      {"ui including core", "ui/widget.h", "engine/core/scene.h", 0, ""},
      {"the event system including ui", "input/event_system.cpp", "engine/ui/canvas.h", 0, ""},
      {"the screen from the base layer", "core/thing.cpp", "engine/platform/screen.h", 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh tree for each case keeps the file of one case from failing the next.
    const fs::path root = tapheap_test::MakeTempDir("order");
    fs::create_directories(root / "engine");
    fs::copy_file(kSource / "engine" / "README.md", root / "engine" / "README.md");
    const fs::path file = root / "engine" / c.file;
    fs::create_directories(file.parent_path());
    // The include lands on the third line, which is why the first message expects ":3:". The
    // unnamed stream closes at the end of the statement, so the text is on disk before the script
    // starts.
    std::ofstream(file) << "// a file\n\n#include \"" << c.includes << "\"\n";
    CheckResult r = RunCheck(root);
    EXPECT_EQ(r.status, c.status) << r.out;
    // Searching for an empty text succeeds in any output, so a passing case needs its own,
    // stricter comparison.
    if (*c.message) {
      EXPECT_NE(r.out.find(c.message), std::string::npos) << r.out;
    } else {
      EXPECT_EQ(r.out, "");
    }
    fs::remove_all(root);
  }
}

TEST(EngineOrderTest, ALineThatNamesAThingOfTheGameFailsAndEverydayWordsPass) {
  struct Case {
    const char* what;
    const char* file;  // under engine/
    const char* line;
    int status;
    const char* message;  // a part of the output; empty when it passes
  };
  // Whole words count, and some everyday phrases are let through. A phrase excuses only itself: in
  // "hand over the goo" the "hand" passes and "goo" is still reported.
  const Case cases[] = {
      {"a feature mesh in code", "render/mesh.cpp", "auto m = MakeMesh(\"Barrel\");", 1,
       "engine/render/mesh.cpp:2: names the game's \"Barrel\""},
      {"a picture name", "render/gl/paint.cpp", "atlas.Add(\"coin\", n, n, px);", 1, "names the game's \"coin\""},
      {"the hand as a picture", "render/gl/paint.cpp", "// the hand points at the block", 1,
       "names the game's \"hand\""},
      {"a block name in a comment", "ui/widget.h", "// e.g. a Seashell symbol", 1, "names the game's \"Seashell\""},
      {"the board in a README", "README.md", "The heap turns.", 1, "engine/README.md:2: names the game's \"heap\""},
      {"a word of the game after an everyday phrase", "core/thing.h", "// hand over the goo", 1,
       "names the game's \"goo\""},
      {"handles and handlers", "core/thing.h", "// a handle, its handler; it hands events on", 0, ""},
      {"to hand over", "input/input.h", "// Hand over the events, hand out copies.", 0, ""},
      {"left-handed axes and shorthands", "math/math.h", "// left-handed; shorthands", 0, ""},
      {"a heap block of memory", "tween/fn.h", "// no heap block", 0, ""},
      {"words that merely begin alike", "core/thing.h", "// good, starting, sunk, woodwork, coinciding", 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path root = tapheap_test::MakeTempDir("order");
    fs::create_directories(root / "engine");
    fs::copy_file(kSource / "engine" / "README.md", root / "engine" / "README.md");
    const fs::path file = root / "engine" / c.file;
    fs::create_directories(file.parent_path());
    if (std::string(c.file) == "README.md") {
      // The README's own lines stay; one more line is checked like any other.
      std::string readme;
      {
        // With a NUL as the delimiter, getline reads the whole text file at once. The inner scope
        // closes the file before it is written again.
        std::ifstream in(file);
        std::getline(in, readme, '\0');
      }
      // The first line is replaced and the tested line becomes the second, matching ":2:" in the
      // message.
      std::ofstream(file) << "# engine/\n" << c.line << "\n" << readme.substr(readme.find('\n') + 1);
    } else {
      std::ofstream(file) << "// a file\n" << c.line << "\n";
    }
    CheckResult r = RunCheck(root);
    EXPECT_EQ(r.status, c.status) << r.out;
    if (*c.message) {
      EXPECT_NE(r.out.find(c.message), std::string::npos) << r.out;
    } else {
      EXPECT_EQ(r.out, "");
    }
    // The checks in the loop are EXPECTs, so a mismatch still reaches this clean-up.
    fs::remove_all(root);
  }
}

}  // namespace
