/*
 * Checks how KeyFile keeps integers under string keys in a small text file, from the exact bytes
 * it writes to what it does when a file is damaged, unreadable or cannot be replaced. The tests
 * work in a temporary folder that the fixture makes and removes. Changes made through Set, Erase
 * and Clear stay in memory until Save, so most results are checked by looking at the disk or by
 * loading a second object. Two parameterized suites run one body over a table of damaged texts and
 * a table of blocked folders, and the last test kills a child process while it saves.
 */
#include "engine/storage/key_file.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <fstream>

#include "engine/storage/store.h"
#include "support/files.h"

namespace fs = std::filesystem;
using engine::KeyFile;

namespace {

using tapheap_test::MakeTempDir;
using tapheap_test::ReadFile;

// The temporary stream is destroyed at the end of the statement, which flushes and closes it, so
// the text is on disk before the caller's next line. Binary mode keeps bytes such as "\r\n" and
// NUL as given.
void WriteFile(const fs::path& p, const std::string& text) { std::ofstream(p, std::ios::binary) << text; }

std::vector<fs::path> BrokenFiles(const fs::path& dir) {
  std::vector<fs::path> out;
  // rfind with position 0 can match only at the start, which makes it a prefix test. Directory
  // iteration has no fixed order, hence the sort before returning.
  for (auto& e : fs::directory_iterator(dir))
    if (e.path().filename().string().rfind("store.keys.broken-", 0) == 0) out.push_back(e.path());
  std::sort(out.begin(), out.end());
  return out;
}

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

class KeyFileTest : public ::testing::Test {
 protected:
  void SetUp() override { dir = MakeTempDir("keyfile"); }
  void TearDown() override {
    // A test may leave the folder without write permission, and then remove_all could not delete
    // its contents. The error code overload keeps a failed permission change from throwing here.
    std::error_code ec;
    fs::permissions(dir, fs::perms::owner_all, ec);
    fs::remove_all(dir);
  }
  fs::path file() const { return dir / "store.keys"; }
  // A fresh object reading what is on disk now.
  KeyFile Reread() const {
    // The result of Load is dropped: a damaged file would be moved aside and give an empty object,
    // which callers notice because they compare the entries they expect.
    KeyFile f(file());
    f.Load();
    return f;
  }
  fs::path dir;
};

TEST_F(KeyFileTest, FileHoldsTheDocumentedText) {
  KeyFile f(file());
  EXPECT_FALSE(f.Load());  // no file yet: empty, nothing moved
  f.Set("MoneyCountKey", 40);
  f.Set("LevelKey", -3);
  ASSERT_TRUE(f.Save());
  // LevelKey is set last but written first, because lines follow key order and not the order of
  // the Set calls. The end line carries the number of keys, here 2.
  EXPECT_EQ(ReadFile(file()), "tapheap-keys 1\nLevelKey\t-3\nMoneyCountKey\t40\nend 2\n");
  // Saving an empty set still writes both framing lines, so a store that was cleared differs from
  // a file of zero bytes, which Load treats as damaged.
  f.Clear();
  ASSERT_TRUE(f.Save());
  EXPECT_EQ(ReadFile(file()), "tapheap-keys 1\nend 0\n");
}

TEST_F(KeyFileTest, OddKeysAndExtremeValuesComeBackAsGiven) {
  // Keys that could be confused with the format itself: tabs and newlines separate fields and
  // lines, a backslash starts an escape, and two keys look like the framing lines. The explicit
  // length 10 is 3 + 1 + 6 characters, needed because a plain literal would end at the NUL.
  const std::vector<std::pair<std::string, int>> cases = {
      {"it's", 1},
      {"tab\there", 2},
      {"line\nbreak", 3},
      {"cr\rlf", 4},
      {"back\\slash\\t", 5},  // a literal backslash before a 't' is no tab
      {"", 6},
      {"with space", 7},
      {"\xd0\x9a\xd0\xbb\xd1\x8e\xd1\x87", 8},  // UTF-8
      {std::string("nul\0inside", 10), 9},
      {"\x01\x1f\x7f", 10},
      {"end 3", 11},  // looks like the end line
      {"tapheap-keys 1", 12},
      {"Min", INT_MIN},
      {"Max", INT_MAX},
  };
  KeyFile f(file());
  f.Load();
  for (auto& [key, value] : cases) f.Set(key, value);
  ASSERT_TRUE(f.Save());
  KeyFile back = Reread();
  EXPECT_EQ(back.Entries(), f.Entries());
  // The sizes match only if no two odd keys were merged into one on the way.
  EXPECT_EQ(back.Entries().size(), cases.size());
  EXPECT_FALSE(back.Get("nul").has_value());  // the key is not cut at the NUL
  EXPECT_TRUE(BrokenFiles(dir).empty());
  // One line per key and the two framing lines: nothing in a key breaks a line.
  const std::string text = ReadFile(file());
  // The 14 cases must give exactly 16 newlines; a raw newline from "line\nbreak" would make it 17.
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), static_cast<long>(cases.size() + 2));
}

TEST_F(KeyFileTest, EraseAndClearReachTheFile) {
  KeyFile f(file());
  f.Load();
  f.Set("Sounds", 1);
  f.Set("Musics", 0);
  f.Erase("Sounds");
  // Erasing a key that does not exist is allowed and leaves the other entries as they were.
  f.Erase("NeverThere");
  ASSERT_TRUE(f.Save());
  EXPECT_EQ(Reread().Entries(), (std::map<std::string, int, std::less<>>{{"Musics", 0}}));
  f.Clear();
  f.Set("Vibrations", 1);
  // A Clear is recorded as "*", which also covers Musics from the earlier save; a key set after
  // the Clear is listed by its own name behind it.
  EXPECT_EQ(f.UnsavedKeys(), (std::vector<std::string>{"*", "Vibrations"}));
  ASSERT_TRUE(f.Save());
  EXPECT_FALSE(f.HasUnsaved());
  EXPECT_EQ(Reread().Entries(), (std::map<std::string, int, std::less<>>{{"Vibrations", 1}}));
}

struct DamagedCase {
  // Becomes the suffix of the generated test name, so it must be unique and made of letters,
  // digits and underscores.
  const char* name;
  std::string text;
  const char* reason;  // part of the warning
};

// Every text breaks one rule of the format, and the reason is matched as a part of the warning.
// Bytes quoted from the file appear there in escaped form, so a NUL shows as \x00 and a backslash
// is doubled. The value in "too_big" is one above INT_MAX, and "wrong_count" announces 2 keys
// while holding 1, which is how a lost line is noticed even when the remaining lines are well
// formed.
const DamagedCase kDamaged[] = {
    {"empty", "", "it is empty"},
    {"json", "{\"LevelKey\": 3}\n", "its first line is '{\"LevelKey\": 3}', not 'tapheap-keys 1'"},
    {"newer_version", "tapheap-keys 2\nend 0\n", "its first line is 'tapheap-keys 2'"},
    {"binary", std::string("SQLite format 3\0\x01\x02", 18) + "\n", "its first line is 'SQLite format 3\\x00"},
    {"cut_line", "tapheap-keys 1\nLevelKey\t4", "its last line is cut off"},
    {"no_end_line", "tapheap-keys 1\nLevelKey\t4\n", "it ends after line 2 without its end line"},
    {"wrong_count", "tapheap-keys 1\nLevelKey\t4\nend 2\n", "line 3: the end line counts 2 key(s), the file holds 1"},
    {"end_not_number", "tapheap-keys 1\nend two\n", "line 2: the end line 'end two' does not give a number"},
    {"after_end", "tapheap-keys 1\nend 0\nLevelKey\t4\n", "line 2: there is more after the end line"},
    {"no_tab", "tapheap-keys 1\nLevelKey 4\nend 1\n", "line 2: 'LevelKey 4' has no tab"},
    {"not_a_number", "tapheap-keys 1\nLevelKey\tfour\nend 1\n", "line 2: the value 'four' of 'LevelKey' is not a whole number"},
    {"number_and_more", "tapheap-keys 1\nLevelKey\t4x\nend 1\n", "is not a whole number"},
    {"plus_sign", "tapheap-keys 1\nLevelKey\t+4\nend 1\n", "is not a whole number"},
    {"empty_value", "tapheap-keys 1\nLevelKey\t\nend 1\n", "is not a whole number"},
    {"crlf", "tapheap-keys 1\nLevelKey\t4\r\nend 1\n", "the value '4\\r' of 'LevelKey' is not a whole number"},
    {"too_big", "tapheap-keys 1\nMoneyCountKey\t2147483648\nend 1\n", "does not fit in 32 bits"},
    {"twice", "tapheap-keys 1\nLevelKey\t4\nLevelKey\t5\nend 2\n", "line 3: the key 'LevelKey' comes twice"},
    {"bad_escape", "tapheap-keys 1\nLevel\\qKey\t4\nend 1\n", "line 2: the key 'Level\\\\qKey' holds a raw control byte or a bad escape"},
    {"short_hex", "tapheap-keys 1\nKey\\x0\t4\nend 1\n", "bad escape"},
    {"printable_as_hex", "tapheap-keys 1\nKey\\x41\t4\nend 1\n", "bad escape"},  // one spelling per key
    {"raw_control_byte", "tapheap-keys 1\nKey\x01\t4\nend 1\n", "raw control byte"},
    {"trailing_backslash", "tapheap-keys 1\nKey\\\t4\nend 1\n", "bad escape"},
};

class DamagedKeyFileTest : public KeyFileTest, public ::testing::WithParamInterface<DamagedCase> {};

// The file is kept aside byte for byte, the warning says which file and what is wrong, and
// the store starts empty and takes writes again.
TEST_P(DamagedKeyFileTest, IsMovedAsideWithAWarningAndAFreshStoreStarts) {
  const DamagedCase& c = GetParam();
  WriteFile(file(), c.text);
  KeyFile f(file());
  // Load returns true when it has moved a damaged file aside, and false for a good or an absent
  // file.
  EXPECT_TRUE(f.Load());
  EXPECT_TRUE(f.Entries().empty());
  const auto broken = BrokenFiles(dir);
  // An ASSERT and not an EXPECT, since broken[0] is used below and must exist.
  ASSERT_EQ(broken.size(), 1u);
  EXPECT_EQ(ReadFile(broken[0]), c.text);
  EXPECT_FALSE(fs::exists(file()));
  // One damaged file gives one warning, which names the old path, the reason and the new path, so
  // a user can find the data again.
  const auto warnings = f.TakeWarnings();
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_TRUE(Has(warnings[0], file().string())) << warnings[0];
  EXPECT_TRUE(Has(warnings[0], c.reason)) << warnings[0];
  EXPECT_TRUE(Has(warnings[0], broken[0].string())) << warnings[0];

  // The object that met the damage is used on, without a second Load: its next Save has to create
  // the file anew.
  f.Set("LevelKey", 1);
  ASSERT_TRUE(f.Save());
  EXPECT_EQ(Reread().Get("LevelKey"), 1);
}

INSTANTIATE_TEST_SUITE_P(Files, DamagedKeyFileTest, ::testing::ValuesIn(kDamaged),
                         [](const auto& info) { return std::string(info.param.name); });

// The loop usually ends within one second, so a name built from the time alone would repeat and a
// later move would replace an earlier file.
TEST_F(KeyFileTest, ASecondDamagedFileInTheSameSecondGetsItsOwnName) {
  for (int i = 0; i < 3; ++i) {
    WriteFile(file(), "garbage " + std::to_string(i) + "\n");
    KeyFile f(file());
    EXPECT_TRUE(f.Load());
  }
  const auto broken = BrokenFiles(dir);
  ASSERT_EQ(broken.size(), 3u);
  std::vector<std::string> texts;
  for (auto& b : broken) texts.push_back(ReadFile(b));
  // The contents are sorted because the order of the names need not be the order in which the
  // files were moved.
  std::sort(texts.begin(), texts.end());
  EXPECT_EQ(texts, (std::vector<std::string>{"garbage 0\n", "garbage 1\n", "garbage 2\n"}));
}

// A folder at the path is no damaged key file, so Load throws and moves nothing; the file inside
// it proves that the folder was left alone.
TEST_F(KeyFileTest, AFolderInPlaceOfTheFileIsAnErrorAndStays) {
  fs::create_directory(file());
  WriteFile(file() / "inside.txt", "x");
  KeyFile f(file());
  try {
    f.Load();
    // Reached only if Load did not throw. ADD_FAILURE does not end the test, so the checks after
    // the catch block still run.
    ADD_FAILURE() << "loaded";
  } catch (const engine::StoreError& e) {
    EXPECT_TRUE(Has(e.what(), file().string())) << e.what();
    EXPECT_TRUE(Has(e.what(), "not a plain file")) << e.what();
  }
  EXPECT_TRUE(fs::exists(file() / "inside.txt"));
  EXPECT_TRUE(BrokenFiles(dir).empty());
}

TEST_F(KeyFileTest, AnUnreadableFileIsAnErrorAndStays) {
  if (geteuid() == 0) GTEST_SKIP() << "permissions do not stop root";
  // The text is valid and merely cannot be read. Treating that as damage would move good values
  // aside, so Load has to throw, and once the permissions return the value 5 is still found.
  WriteFile(file(), KeyFile::Encode({{"LevelKey", 5}}));
  fs::permissions(file(), fs::perms::none);
  KeyFile f(file());
  EXPECT_THROW(f.Load(), engine::StoreError);
  fs::permissions(file(), fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_EQ(Reread().Get("LevelKey"), 5);
}

// Ways the folder stops taking writes after the file was read; the first works for root too.
struct UnwritableCase {
  const char* name;
  bool needsUnprivileged;
  // Plain function pointers suffice because the lambdas in the table capture nothing; they get the
  // folder as an argument.
  void (*block)(const fs::path& dir);
  void (*unblock)(const fs::path& dir);
  const char* reason;
};

// In the first case the path of the folder leads to a plain file, so opening anything below it
// fails with "Not a directory" whatever the user's rights. In the second the folder can be listed
// and entered, but no new name can be created in it.
const UnwritableCase kUnwritable[] = {
    {"folder_replaced_by_a_file", false,
     [](const fs::path& d) {
       fs::rename(d, d.string() + ".away");
       WriteFile(d, "a file where the folder was");
     },
     [](const fs::path& d) {
       fs::remove(d);
       fs::rename(d.string() + ".away", d);
     },
     "Not a directory"},
    {"read_only_folder", true, [](const fs::path& d) { fs::permissions(d, fs::perms::owner_read | fs::perms::owner_exec); },
     [](const fs::path& d) { fs::permissions(d, fs::perms::owner_all); }, "Permission denied"},
};

class UnwritableKeyFileTest : public KeyFileTest, public ::testing::WithParamInterface<UnwritableCase> {};

TEST_P(UnwritableKeyFileTest, AFailedSaveKeepsTheChangesAndSavesThemLater) {
  const UnwritableCase& c = GetParam();
  if (c.needsUnprivileged && geteuid() == 0) GTEST_SKIP() << "permissions do not stop root";
  KeyFile f(file());
  f.Load();
  f.Set("LevelKey", 1);
  ASSERT_TRUE(f.Save());
  // Kept to show later that failed saves did not touch the bytes of the last good file.
  const std::string before = ReadFile(file());

  c.block(dir);
  try {
    // CheckWritable reports the blocked folder by throwing, whereas Save returns false and keeps
    // the changes in memory.
    f.CheckWritable();
    ADD_FAILURE() << "writable";
  } catch (const engine::StoreError& e) {
    EXPECT_TRUE(Has(e.what(), "cannot be written")) << e.what();
  }
  f.Set("LevelKey", 2);
  f.Set("MoneyCountKey", 30);
  EXPECT_FALSE(f.Save());
  // Sounds was never stored, yet its removal counts as a change waiting to be saved and appears in
  // UnsavedKeys.
  f.Erase("Sounds");
  EXPECT_FALSE(f.Save());  // the same reason: told once
  EXPECT_EQ(f.Get("LevelKey"), 2);
  EXPECT_EQ(f.UnsavedKeys(), (std::vector<std::string>{"LevelKey", "MoneyCountKey", "Sounds"}));
  // The trouble text names the temporary file, as a save first writes its text there and not into
  // store.keys.
  EXPECT_TRUE(Has(f.Trouble(), ".store.keys.tmp.")) << f.Trouble();
  EXPECT_TRUE(Has(f.Trouble(), c.reason)) << f.Trouble();
  auto warnings = f.TakeWarnings();
  ASSERT_EQ(warnings.size(), 1u);
  // The count is 2 although three keys are unsaved by now: the warning dates from the first
  // failure, before the Erase, and the second failure added none.
  EXPECT_TRUE(Has(warnings[0], file().string() + ": cannot save 2 change(s), keeping them to try again")) << warnings[0];

  c.unblock(dir);
  EXPECT_EQ(ReadFile(file()), before);  // the failed saves left the old file whole
  // Nothing is set again before this call, so the values must come from the changes kept since the
  // failures. Success also ends the trouble and leaves one message about it.
  ASSERT_TRUE(f.Save());
  EXPECT_FALSE(f.HasUnsaved());
  EXPECT_TRUE(f.Trouble().empty());
  warnings = f.TakeWarnings();
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_TRUE(Has(warnings[0], "the kept changes are saved now")) << warnings[0];
  EXPECT_EQ(Reread().Entries(), (std::map<std::string, int, std::less<>>{{"LevelKey", 2}, {"MoneyCountKey", 30}}));
  // Neither the failed saves nor the good one may leave a temporary file behind.
  for (auto& e : fs::directory_iterator(dir))
    EXPECT_EQ(e.path().filename().string().find(".tmp."), std::string::npos) << e.path();
}

INSTANTIATE_TEST_SUITE_P(Folders, UnwritableKeyFileTest, ::testing::ValuesIn(kUnwritable),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(KeyFileTest, LoadRemovesTemporariesOfGoneWritersOnly) {
  // A writer that has ended: fork a child and wait for it, so its id is free.
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  // _exit ends the child without running exit handlers or flushing buffers copied from the test
  // process.
  if (child == 0) _exit(0);
  // Until it is waited for, an ended child still occupies its process id and would look like a
  // live writer.
  waitpid(child, nullptr, 0);
  const fs::path gone = dir / (".store.keys.tmp." + std::to_string(child));
  const fs::path live = dir / (".store.keys.tmp." + std::to_string(getppid()));  // our parent still runs
  // The suffix is not a process id, so no writer can be looked up for it and the file has to stay.
  const fs::path other = dir / ".store.keys.tmp.notapid";
  for (auto& p : {gone, live, other}) WriteFile(p, "half a file");
  WriteFile(file(), KeyFile::Encode({{"LevelKey", 7}}));
  KeyFile f(file());
  // Removing a left-over temporary file is not damage: Load returns false and the entries come
  // from store.keys as usual.
  EXPECT_FALSE(f.Load());
  EXPECT_EQ(f.Get("LevelKey"), 7);
  EXPECT_FALSE(fs::exists(gone));
  EXPECT_TRUE(fs::exists(live));
  EXPECT_TRUE(fs::exists(other));
}

// A writer killed at any point of its saves leaves a whole file holding at least every
// save that had returned.
TEST_F(KeyFileTest, SavesThatReturnedSurviveAKillAndTheFileStaysWhole) {
  // The child reports through this pipe: it writes v after the Save holding v has returned, so a
  // number read by the parent stands for a finished save.
  int pipeFds[2];
  ASSERT_EQ(pipe(pipeFds), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    close(pipeFds[0]);
    KeyFile f(dir / "store.keys");
    f.Load();
    for (int i = 0; i < 200; ++i) f.Set("Padding" + std::to_string(i), i);  // a file of some size
    for (int v = 1;; ++v) {
      f.Set("LevelKey", v);
      f.Set("MoneyCountKey", v);
      // Codes 2 and 1 mark a failed save and a failed pipe write. Either would make the child exit
      // normally, and the WIFSIGNALED check in the parent then fails.
      if (!f.Save()) _exit(2);
      if (write(pipeFds[1], &v, sizeof v) != sizeof v) _exit(1);
    }
  }
  // The parent must close its own copy of the write end, or the read loop after the kill would
  // wait forever for an end of file. That second loop collects numbers still in the pipe, which
  // count as returned saves too.
  close(pipeFds[1]);
  int acknowledged = 0, v = 0;
  while (acknowledged < 25 && read(pipeFds[0], &v, sizeof v) == sizeof v) acknowledged = v;
  kill(child, SIGKILL);
  int status = 0;
  waitpid(child, &status, 0);
  ASSERT_TRUE(WIFSIGNALED(status));
  while (read(pipeFds[0], &v, sizeof v) == sizeof v) acknowledged = v;
  close(pipeFds[0]);

  KeyFile f(file());
  EXPECT_FALSE(f.Load());  // not damaged
  EXPECT_TRUE(BrokenFiles(dir).empty());
  ASSERT_TRUE(f.Get("LevelKey").has_value());
  // The file may be ahead of the pipe: if the kill falls after the save of 31 but before 31 is
  // reported, acknowledged is 30 and the file holds 31.
  EXPECT_GE(*f.Get("LevelKey"), acknowledged);
  EXPECT_EQ(f.Get("MoneyCountKey"), f.Get("LevelKey"));  // one save holds both
  // 200 padding keys plus the two counters; a file cut short would hold fewer.
  EXPECT_EQ(f.Entries().size(), 202u);
}

}  // namespace
