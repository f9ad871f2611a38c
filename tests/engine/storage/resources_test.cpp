/*
 * Checks that content files are found by relative name under the folder given to
 * Paths::SetContentDir, and that names or files which do not qualify are refused. The fixture
 * builds a small content tree with one extra file outside it and points the process-wide setting
 * there. Names are judged first, before the disk matters; a well-formed name then leads to text,
 * to "absent" or to an exception, depending on the call. The last test goes below the names and
 * gives engine::ReadRegularFile several kinds of file system entry under a size limit.
 */
#include "engine/storage/resources.h"

#include <gtest/gtest.h>

#include "support/files.h"
#include <stdlib.h>

#include <sys/stat.h>

#include <fstream>

#include "engine/storage/paths.h"

namespace fs = std::filesystem;
using engine::Resources;

namespace {

class ResourcesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = tapheap_test::MakeTempDir("content");
    fs::create_directories(dir / "content" / "levels");
    std::ofstream(dir / "content" / "names.txt") << "Ada\nBo\n";
    std::ofstream(dir / "content" / "levels" / "level_01.json") << "{}";
    // Really exists beside the content folder, so a refusal of "../secret.txt" cannot be mistaken
    // for a missing file.
    std::ofstream(dir / "secret.txt") << "outside";
    engine::Paths::SetContentDir(dir / "content");
  }
  void TearDown() override {
    // The setting outlives the fixture, so it is reset before the folder it names is deleted.
    engine::Paths::SetContentDir({});
    fs::remove_all(dir);
  }
  fs::path dir;
};

TEST_F(ResourcesTest, LoadsByRelativeName) {
  EXPECT_EQ(Resources::Path("levels/level_01.json"), dir / "content" / "levels" / "level_01.json");
  EXPECT_TRUE(Resources::Exists("names.txt"));
  // A leading "./" is accepted, unlike "..", because it cannot lead out of the folder.
  EXPECT_TRUE(Resources::Exists("./levels/level_01.json"));
  EXPECT_EQ(Resources::LoadText("names.txt"), "Ada\nBo\n");
  EXPECT_EQ(Resources::ReadText("levels/level_01.json"), "{}");
}

TEST_F(ResourcesTest, MissingResource) {
  EXPECT_FALSE(Resources::Exists("nothing.txt"));
  EXPECT_FALSE(Resources::Exists("levels"));  // a folder is not a resource
  // LoadText answers an absent file with nullopt, while ReadText throws and names the full path it
  // tried. A folder is neither: Exists denies it, but LoadText throws.
  EXPECT_EQ(Resources::LoadText("nothing.txt"), std::nullopt);
  try {
    Resources::ReadText("nothing.txt");
    FAIL() << "no exception";
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string(e.what()).find((dir / "content" / "nothing.txt").string()), std::string::npos) << e.what();
  }
  EXPECT_THROW(Resources::LoadText("levels"), std::runtime_error);
}

TEST_F(ResourcesTest, NamesThatCouldLeaveContentAreRejected) {
  // The rule looks at the parts of the name and not at where it ends up: "levels/../names.txt"
  // would stay inside content and is refused all the same. The last name has 11 characters, 9
  // before the NUL and 1 after it; system calls stop at the NUL and would open the existing
  // names.txt.
  const std::string bad[] = {"", "/etc/passwd", "../secret.txt", "levels/../../secret.txt", "levels/..",
                             "..", "levels/../names.txt", std::string("names.txt\0x", 11)};
  for (const auto& name : bad) {
    SCOPED_TRACE(name);
    // CheckName returns the objection as text, so an empty result means that the name is accepted.
    EXPECT_FALSE(Resources::CheckName(name).empty());
    EXPECT_FALSE(Resources::Exists(name));
    EXPECT_THROW(Resources::Path(name), engine::BadResourceName);
    EXPECT_THROW(Resources::LoadText(name), engine::BadResourceName);
  }
  try {
    Resources::Path("../secret.txt");
  } catch (const engine::BadResourceName& e) {
    EXPECT_NE(std::string(e.what()).find("'../secret.txt'"), std::string::npos) << e.what();
  }
}

TEST_F(ResourcesTest, DotsInsideANameAreFine) {
  std::ofstream(dir / "content" / "a..b.txt") << "x";
  // Two dots are a step upwards only when they make up a whole part of the path.
  EXPECT_TRUE(Resources::CheckName("a..b.txt").empty());
  EXPECT_EQ(Resources::LoadText("a..b.txt"), "x");
}

}  // namespace

// Whatever stands at the path, the reader answers at once: it never waits on a pipe and
// never reads a device without end.
TEST_F(ResourcesTest, OnlyARegularFileWithinItsBoundIsRead) {
  const fs::path c = dir / "content";
  // One byte more than the limit of 100 used below.
  std::ofstream(c / "big.txt") << std::string(101, 'x');
  // Opening a FIFO for reading normally blocks until a writer appears, and there is none here, so
  // a reader that opened it plainly would hang the test.
  ASSERT_EQ(mkfifo((c / "pipe.txt").c_str(), 0600), 0);
  fs::create_symlink("/dev/zero", c / "zero.txt");
  fs::create_symlink(c / "names.txt", c / "link.txt");
  fs::create_symlink(c / "gone.txt", c / "dangling.txt");
  struct Case {
    const char* name;
    const char* reason;  // empty: read
  };
  const Case cases[] = {
      {"names.txt", ""},
      {"link.txt", ""},
      {"levels", "is a directory, not a test file"},
      {"pipe.txt", "is a named pipe (FIFO), not a test file"},
      {"zero.txt", "is a link to /dev/zero, a character device, not a test file"},
      {"big.txt", "the test file is 101 bytes, more than the limit of 100"},
      {"nothing.txt", "cannot open the test file: No such file or directory"},
      {"dangling.txt", "cannot open the test file: No such file or directory"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    try {
      const std::string text = engine::ReadRegularFile(c / k.name, 100, "test file");
      // Fails when a case that names a reason was read after all. Only names.txt and the link to
      // it get here as expected, which is why one text fits both.
      EXPECT_STREQ(k.reason, "") << "read " << text.size() << " bytes";
      EXPECT_EQ(text, "Ada\nBo\n");
    } catch (const engine::FileReadError& e) {
      EXPECT_EQ(e.reason(), k.reason);
      EXPECT_EQ(std::string(e.what()), (c / k.name).string() + ": " + k.reason);
    }
  }
  // By name: only an absent file is "nothing"; a dangling link is something that fails.
  EXPECT_EQ(Resources::LoadText("nothing.txt"), std::nullopt);
  EXPECT_THROW(Resources::LoadText("dangling.txt"), engine::FileReadError);
  EXPECT_THROW(Resources::LoadText("pipe.txt"), engine::FileReadError);
  // The file holds 7 bytes, so a limit of 3 refuses it instead of returning its beginning.
  EXPECT_THROW(Resources::LoadText("names.txt", 3), engine::FileReadError);
}
