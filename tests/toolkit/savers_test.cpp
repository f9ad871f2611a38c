/*
 * Runs the same tests against the binary and the JSON saver, with separate tests for what only one
 * of them does. The typed fixture gives each test a data folder, a saver and a log capture, and a
 * Kind supplies the file name and the points where the two savers differ. Tests save, load or
 * delete through the saver, then look at the folder, the file's bytes and the captured log lines.
 * The recurring rule is that a failed operation raises and leaves the stored file as it was.
 */
#include "toolkit/core/savers.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <stdexcept>
#include <string>

#include "engine/services/log.h"
#include "tests/toolkit/core_test_data.h"

namespace {

namespace fs = std::filesystem;
using core_test::Profile;
using engine::LogLevel;

struct BinaryKind {
  using Saver = Trevalin::BinarySaver<Profile>;
  static constexpr const char* kFile = "data.bin";
  static constexpr const char* kGarbage = "\x00\x01garbage";
  // Whether a failure to open the file for reading or to create it for writing is logged before it
  // is raised. A failure to replace the file is logged by both savers, but with different
  // prefixes.
  static constexpr bool kLogsOpenAndWriteFailures = false;
};

struct JsonKind {
  using Saver = Trevalin::JsonSaver<Profile>;
  static constexpr const char* kFile = "data.json";
  static constexpr const char* kGarbage = "{\"level\": oops";
  static constexpr bool kLogsOpenAndWriteFailures = true;
};

template <class Kind>
class ToolkitSaver : public ::testing::Test {
 protected:
  fs::path File() const { return dataDir.path() / Kind::kFile; }
  // Counts direct entries only, and a folder counts as one, whatever it contains.
  std::size_t FilesInDataDir() const {
    return static_cast<std::size_t>(std::distance(fs::directory_iterator(dataDir.path()), fs::directory_iterator()));
  }

  // Members are constructed in this order, so the data folder is set up before the saver exists,
  // and they are destroyed in reverse.
  core_test::DataDirScope dataDir;
  typename Kind::Saver saver;
  engine::LogCapture capture;
};

using Kinds = ::testing::Types<BinaryKind, JsonKind>;
TYPED_TEST_SUITE(ToolkitSaver, Kinds);

TYPED_TEST(ToolkitSaver, LoadWithoutFileInitialisesAndStoresANewObject) {
  // With no file present, Load runs Init once and writes the result, which is why the second Load
  // finds something to read.
  Profile first = this->saver.Load();
  EXPECT_EQ(first.initCalls, 1);
  EXPECT_EQ(first.level, 1);
  ASSERT_TRUE(fs::exists(this->File()));

  Profile second = this->saver.Load();
  EXPECT_EQ(second.initCalls, 0) << "read from the file, Init not called again";
  EXPECT_TRUE(first.SameFields(second));
  EXPECT_TRUE(this->capture.Lines().empty());
}

TYPED_TEST(ToolkitSaver, SavedObjectComesBackWithEveryField) {
  const Profile sample = core_test::SampleProfile();
  this->saver.Save(sample);
  EXPECT_TRUE(sample.SameFields(this->saver.Load()));
  EXPECT_EQ(this->FilesInDataDir(), 1u) << "no temporary file left behind";
}

TYPED_TEST(ToolkitSaver, SavingNullRaisesAndTouchesNothing) {
  this->saver.Save(core_test::SampleProfile());
  const std::string before = core_test::ReadBytes(this->File());
  // A typed pointer selects the Save overload that takes one. The file saved just before makes it
  // possible to see that the refusal leaves its bytes alone.
  const Profile* none = nullptr;
  try {
    this->saver.Save(none);
    FAIL();
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "Data cannot be null");
  }
  EXPECT_EQ(core_test::ReadBytes(this->File()), before);
  EXPECT_TRUE(this->capture.Lines().empty());
}

TYPED_TEST(ToolkitSaver, DeleteRemovesTheFileAndIsQuietWithoutOne) {
  // Nothing has been saved yet, so this call shows that deleting a missing file doesn't throw.
  this->saver.Delete();
  this->saver.Save(core_test::SampleProfile());
  this->saver.Delete();
  EXPECT_FALSE(fs::exists(this->File()));
  EXPECT_EQ(this->saver.Load().initCalls, 1);
}

TYPED_TEST(ToolkitSaver, CorruptFileIsReportedAndLeftAsItWas) {
  core_test::WriteBytes(this->File(), TypeParam::kGarbage);
  EXPECT_THROW(this->saver.Load(), std::runtime_error);
  // One line exactly: the failure must not be logged again on its way out to the caller.
  ASSERT_EQ(this->capture.Lines().size(), 1u);
  EXPECT_EQ(this->capture.Lines()[0].level, LogLevel::Error);
  EXPECT_TRUE(this->capture.Lines()[0].text.starts_with("Deserialization failed due to: ")) << this->capture.Lines()[0].text;
  EXPECT_EQ(core_test::ReadBytes(this->File()), TypeParam::kGarbage);
}

TYPED_TEST(ToolkitSaver, EditorModeUsesTheAssetsFolderOfTheWorkingDirectory) {
  const std::string build = (this->dataDir.path() / TypeParam::kFile).string();
  EXPECT_EQ(this->saver.BuildSavePath(), build);
  EXPECT_EQ(this->saver.EditorSavePath(), std::string("Assets/") + TypeParam::kFile);
  EXPECT_EQ(this->saver.GetPath(), build);

  core_test::TempDir project;
  const fs::path cwd = fs::current_path();
  // The editor path is relative, so the working directory decides where it lands. Moving to a
  // temporary folder keeps the save out of the real one; nothing here creates "Assets", so Save
  // has to.
  fs::current_path(project.path());
  engine::Paths::SetEditor(true);
  EXPECT_EQ(this->saver.GetPath(), this->saver.EditorSavePath()) << "decided on every call";
  this->saver.Save(core_test::SampleProfile());
  engine::Paths::SetEditor(false);
  // Restored before the checks and before project goes out of scope, so later tests don't run from
  // the temporary folder.
  fs::current_path(cwd);
  EXPECT_TRUE(fs::exists(project.path() / "Assets" / TypeParam::kFile));
  EXPECT_FALSE(fs::exists(this->File()));
}

TYPED_TEST(ToolkitSaver, UnwritableFolderRaises) {
  // The data folder's place is taken by a file, so nothing can be created in it.
  const fs::path blocked = this->dataDir.path() / "blocked";
  core_test::WriteBytes(blocked, "x");
  engine::Paths::SetDataDir(blocked / "sub");
  // The fixture's saver was constructed under the original folder, so this test builds its own
  // after the redirect.
  typename TypeParam::Saver saver;
  EXPECT_THROW(saver.Save(core_test::SampleProfile()), std::runtime_error);
  if (TypeParam::kLogsOpenAndWriteFailures) {
    ASSERT_EQ(this->capture.Lines().size(), 1u);
    EXPECT_TRUE(this->capture.Lines()[0].text.starts_with("File save failed due to: cannot create "))
        << this->capture.Lines()[0].text;
  } else {
    EXPECT_TRUE(this->capture.Lines().empty());
  }
}

TYPED_TEST(ToolkitSaver, FolderInPlaceOfTheFile) {
  // Creates a folder named like the data file and puts another inside it. A folder can't be read
  // as a file, nor can a file be renamed over it.
  fs::create_directories(this->File() / "inside");
  EXPECT_THROW(this->saver.Load(), std::runtime_error);
  const std::string path = this->File().string();
  if (TypeParam::kLogsOpenAndWriteFailures) {
    EXPECT_TRUE(this->capture.Contains(LogLevel::Error, "Couldn't read data from " + path + " due to: cannot open " +
                                                            path + ": Is a directory"));
  } else {
    EXPECT_TRUE(this->capture.Lines().empty()) << "opening failures are raised without a log line";
  }

  // Drops the lines from Load so that the count below covers Save alone.
  this->capture.Clear();
  EXPECT_THROW(this->saver.Save(core_test::SampleProfile()), std::runtime_error);
  ASSERT_EQ(this->capture.Lines().size(), 1u);
  // Here the temporary file can be created and only the final replacement fails, so the binary
  // saver logs too, under its serialization prefix.
  const std::string prefix = TypeParam::kLogsOpenAndWriteFailures ? "File save failed due to: cannot replace "
                                                                   : "Serialization failed due to: cannot replace ";
  EXPECT_EQ(this->capture.Lines()[0].text.rfind(prefix, 0), 0u) << this->capture.Lines()[0].text;
  // The one entry left is the folder standing in the file's place.
  EXPECT_EQ(this->FilesInDataDir(), 1u) << "the temporary file is removed";
}

TEST(ToolkitJsonSaver, FailedConversionKeepsTheStoredFile) {
  core_test::DataDirScope dir;
  Trevalin::JsonSaver<Profile> saver;
  saver.Save(core_test::SampleProfile());
  const std::string before = core_test::ReadBytes(dir.path() / "data.json");
  Profile bad;
  // The first byte of a two-byte UTF-8 sequence without its second, which the JSON library refuses
  // to write. The conversion must therefore fail before the stored file is replaced.
  bad.name = "\xc3";
  engine::LogCapture capture;
  EXPECT_THROW(saver.Save(bad), Trevalin::SerializationError);
  ASSERT_EQ(capture.Lines().size(), 1u);
  EXPECT_TRUE(capture.Lines()[0].text.starts_with("Serialization failed due to: [json.exception.type_error.316]"))
      << capture.Lines()[0].text;
  EXPECT_EQ(core_test::ReadBytes(dir.path() / "data.json"), before);
}

TEST(ToolkitBinarySaver, SmallerSaveReplacesTheWholeFile) {
  core_test::DataDirScope dir;
  Trevalin::BinarySaver<Profile> saver;
  Profile big = core_test::SampleProfile();
  // Makes the first file far longer than the second, so leftover bytes would show up in the size
  // check.
  big.tags.assign(100, std::string(50, 'y'));
  saver.Save(big);
  Profile small;
  small.level = 3;
  saver.Save(small);
  const fs::path file = dir.path() / "data.bin";
  EXPECT_EQ(fs::file_size(file), Trevalin::nrbf::Write(small).size()) << "the file ends at the message end";

  // A file with bytes after its message end still reads.
  core_test::WriteBytes(file, Trevalin::nrbf::Write(small) + core_test::ReadBytes(file) + "tail");
  // The file now holds one complete message followed by a second copy and a tail; reading stops at
  // the first message end.
  EXPECT_EQ(saver.Load().level, 3);
}

// The id of a process that has ended.
pid_t EndedProcess() {
  // The id has to belong to no process. Waiting for the child matters, because an ended child that
  // hasn't been waited for still occupies its id.
  const pid_t child = ::fork();
  // _exit skips the exit handlers and stream flushing that the child inherited from the test
  // process.
  if (child == 0) ::_exit(0);
  ::waitpid(child, nullptr, 0);
  return child;
}

TYPED_TEST(ToolkitSaver, SaveAndLoadRemoveTheTemporaryFilesOfEndedSaves) {
  const std::string own = std::string(".") + TypeParam::kFile + ".tmp.";
  const std::string other = std::string(".") + (std::string(TypeParam::kFile) == "data.bin" ? "data.json" : "data.bin") + ".tmp.";
  const std::string ended = std::to_string(EndedProcess());
  const std::string self = std::to_string(::getpid());
  // The parent is alive while the test runs, so it stands for another process in the middle of a
  // save.
  const std::string parent = std::to_string(::getppid());
  struct Planted {
    std::string name;
    bool removed;
  };
  const std::vector<Planted> planted = {
      {own + ended + ".0", true},        // killed mid-save
      {own + ended + ".41", true},       //
      {own + self + ".999999", true},    // this process's, not open any more
      {own + parent + ".0", false},      // a save still running in another process
      {other + ended + ".0", false},     // the other saver's file
      {own + ended + ".x", false},       // not the pattern
      {own + "0.0", false},              // no process has id 0
      {own + "-1.0", false},             //
      {std::string(TypeParam::kFile) + ".tmp." + ended + ".0", false},
      {"notes.txt", false},
  };
  // Files are planted again for each operation, since the first one removes some. Saving comes
  // first so that the load finds a stored object.
  for (const char* operation : {"save", "load"}) {
    SCOPED_TRACE(operation);
    for (const Planted& p : planted) core_test::WriteBytes(this->dataDir.path() / p.name, "partial");
    {
      // A save of this process that is under way keeps its file.
      Trevalin::AtomicFile running(this->File().string());
      if (std::string(operation) == "save")
        this->saver.Save(core_test::SampleProfile());
      else
        this->saver.Load();
      // Counts this process's temporary files apart from the planted .999999, which should leave
      // just the one held by running.
      std::size_t kept = 0;
      for (const auto& e : fs::directory_iterator(this->dataDir.path()))
        kept += e.path().filename().string().starts_with(own + self + ".") &&
                e.path().filename().string() != own + self + ".999999";
      EXPECT_EQ(kept, 1u) << "the running save's temporary file";
    }
    for (const Planted& p : planted)
      EXPECT_EQ(fs::exists(this->dataDir.path() / p.name), !p.removed) << p.name;
    EXPECT_TRUE(this->saver.Load().SameFields(core_test::SampleProfile()));  // the stored object is untouched
  }
}

}  // namespace
