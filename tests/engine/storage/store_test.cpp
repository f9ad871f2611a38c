/*
 * Checks the process-wide Store, which keeps integer settings in an SQLite file inside the folder
 * given to Paths::SetDataDir. There is no store object: a call opens the file when needed, and
 * Close followed by a read shows what really reached the disk. The tests cover plain use, files
 * that are moved aside as broken, files that must stay because they cannot be opened, and writes
 * that fail and are kept for later. Crashes and full disks are played out in forked children,
 * which report through a pipe or their exit code, and the parent then reads the same file.
 */
#include "engine/storage/store.h"

#include <gtest/gtest.h>

#include "support/files.h"
#include <sqlite3.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <ctime>
#include <fstream>
#include <sstream>

#include "engine/services/log.h"
#include "engine/storage/paths.h"

namespace fs = std::filesystem;
using engine::Store;

namespace {

using tapheap_test::MakeTempDir;
using tapheap_test::ReadFile;

void WriteFile(const fs::path& p, const std::string& text) { std::ofstream(p, std::ios::binary) << text; }

void MakeDatabase(const fs::path& p, const char* sql) {
  sqlite3* db = nullptr;
  // Opening creates the file if it is absent and otherwise uses it as it is, so this helper can
  // also run SQL on a store made earlier. A failed ASSERT returns from this function only, not
  // from the calling test.
  ASSERT_EQ(sqlite3_open(p.c_str(), &db), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_close(db);
}

// The prefix also matches the moved "-wal" and "-shm" companions, so a count of these paths can
// exceed the number of broken stores.
std::vector<fs::path> BrokenFiles(const fs::path& dir) {
  std::vector<fs::path> out;
  for (auto& e : fs::directory_iterator(dir))
    if (e.path().filename().string().rfind("store.sqlite.broken-", 0) == 0) out.push_back(e.path());
  std::sort(out.begin(), out.end());
  return out;
}

class StoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = MakeTempDir("store");
    engine::Paths::SetDataDir(dir);
    // Store state outlives a test. Closing here makes the first call of the new test open the file
    // in the new folder.
    Store::Close();
  }
  void TearDown() override {
    // The connection is closed while its folder still exists and is still the configured one.
    Store::Close();
    engine::Paths::SetDataDir({});
    fs::remove_all(dir);
  }
  fs::path file() const { return dir / "store.sqlite"; }
  fs::path dir;
};

TEST_F(StoreTest, AbsentKeyReadsTheGivenDefault) {
  EXPECT_EQ(Store::GetInt("LevelKey"), 0);
  EXPECT_EQ(Store::GetInt("LevelKey", -7), -7);
  // Reading with a default does not create the key.
  EXPECT_FALSE(Store::HasKey("LevelKey"));
  EXPECT_TRUE(Store::Keys().empty());
}

TEST_F(StoreTest, WriteIsCommittedWhenTheCallReturns) {
  Store::SetInt("MoneyCountKey", 42);
  // A second connection sees the value while the store is still open.
  sqlite3* db = nullptr;
  // A separate read-only connection sees committed data only, so finding 42 here proves that
  // SetInt had committed, not just remembered the value.
  ASSERT_EQ(sqlite3_open_v2(file().c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
  sqlite3_stmt* st = nullptr;
  ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT value FROM entries WHERE key = 'MoneyCountKey'", -1, &st, nullptr),
            SQLITE_OK);
  ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
  EXPECT_EQ(sqlite3_column_int(st, 0), 42);
  sqlite3_finalize(st);
  sqlite3_close(db);

  Store::Close();
  EXPECT_EQ(Store::GetInt("MoneyCountKey"), 42);
}

TEST_F(StoreTest, OverwriteDeleteAndDeleteAll) {
  Store::SetInt("Sounds", 1);
  Store::SetInt("Sounds", 0);
  Store::SetInt("Musics", 1);
  Store::SetInt("Vibrations", 1);
  // The default 5 tells a stored 0 from a missing key.
  EXPECT_EQ(Store::GetInt("Sounds", 5), 0);
  EXPECT_EQ(Store::Keys(), (std::vector<std::string>{"Musics", "Sounds", "Vibrations"}));

  Store::DeleteKey("Musics");
  Store::DeleteKey("NeverThere");
  EXPECT_FALSE(Store::HasKey("Musics"));
  EXPECT_EQ(Store::All(), (std::map<std::string, int>{{"Sounds", 0}, {"Vibrations", 1}}));

  Store::DeleteAll();
  // Closing first makes the empty result come from the file and not from anything held in memory.
  Store::Close();
  EXPECT_TRUE(Store::All().empty());
  EXPECT_EQ(Store::GetInt("Vibrations", 1), 1);
}

TEST_F(StoreTest, KeysAndValuesAreStoredAsGiven) {
  const std::vector<std::pair<std::string, int>> cases = {
      {"it's", 1},
      {"a;b", 2},
      {"x'); DROP TABLE entries; --", 3},
      {"say \"hi\"", 4},
      {"", 5},
      {"with space", 6},
      {"\xd0\x9a\xd0\xbb\xd1\x8e\xd1\x87", 7},  // UTF-8
      {std::string("nul\0inside", 10), 8},
      {"Min", INT_MIN},
      {"Max", INT_MAX},
  };
  for (auto& [key, value] : cases) Store::SetInt(key, value);
  Store::Close();
  for (auto& [key, value] : cases) {
    EXPECT_TRUE(Store::HasKey(key)) << key;
    // No case uses -1, so a lost key cannot pass by returning the default.
    EXPECT_EQ(Store::GetInt(key, -1), value) << key;
  }
  EXPECT_EQ(Store::Keys().size(), cases.size());
  EXPECT_FALSE(Store::HasKey("nul"));  // the key is not cut at the NUL
}

TEST_F(StoreTest, FollowsTheDataDirectory) {
  Store::SetInt("LevelKey", 3);
  fs::path other = MakeTempDir("store");
  engine::Paths::SetDataDir(other);
  // There is no Close between the change of folder and this read: the store has to notice the new
  // path itself and must not answer 3 from the old file.
  EXPECT_EQ(Store::GetInt("LevelKey"), 0);
  Store::SetInt("LevelKey", 9);
  engine::Paths::SetDataDir(dir);
  EXPECT_EQ(Store::GetInt("LevelKey"), 3);
  Store::Close();
  fs::remove_all(other);
}

struct BrokenCase {
  const char* name;
  // Puts the unusable file in place before the store is opened for the first time in the test.
  void (*make)(const fs::path& file);
};

// The first two are no databases, though the second begins with the 16-byte SQLite signature and
// breaks only after it. The last two are valid databases of the wrong shape, one without the
// entries table and one whose columns differ, so being readable by SQLite is not enough.
const BrokenCase kBrokenCases[] = {
    {"garbage", [](const fs::path& f) { WriteFile(f, "this is not a database, just some text\n"); }},
    {"garbage_after_header",
     [](const fs::path& f) { WriteFile(f, std::string("SQLite format 3\0", 16) + std::string(4000, 'x')); }},
    {"other_tables", [](const fs::path& f) { MakeDatabase(f, "CREATE TABLE users (name TEXT); INSERT INTO users VALUES ('a');"); }},
    {"wrong_columns", [](const fs::path& f) { MakeDatabase(f, "CREATE TABLE entries (key TEXT, amount REAL);"); }},
};

class BrokenStoreTest : public StoreTest, public ::testing::WithParamInterface<BrokenCase> {};

TEST_P(BrokenStoreTest, IsMovedAsideWithAWarningAndAFreshStoreStarts) {
  GetParam().make(file());
  bool wasDirectory = fs::is_directory(file());
  std::string before = wasDirectory ? std::string() : ReadFile(file());

  engine::LogCapture log;
  // The default is returned as if the store were new; the damage shows in the log and in the moved
  // file, not as an exception.
  EXPECT_EQ(Store::GetInt("LevelKey", 11), 11);

  auto broken = BrokenFiles(dir);
  ASSERT_EQ(broken.size(), 1u);
  if (wasDirectory)
    EXPECT_TRUE(fs::exists(broken[0] / "inside.txt"));
  else
    EXPECT_EQ(ReadFile(broken[0]), before);

  // Exactly one line, a warning, naming both the old and the new path.
  ASSERT_EQ(log.Lines().size(), 1u);
  EXPECT_EQ(log.Lines()[0].level, engine::LogLevel::Warning);
  EXPECT_NE(log.Lines()[0].text.find(file().string()), std::string::npos) << log.Lines()[0].text;
  EXPECT_NE(log.Lines()[0].text.find(broken[0].string()), std::string::npos) << log.Lines()[0].text;

  Store::SetInt("LevelKey", 2);
  Store::Close();
  EXPECT_EQ(Store::GetInt("LevelKey"), 2);
  // After the reopen there is still one moved file, so the fresh store is recognised as good.
  EXPECT_EQ(BrokenFiles(dir).size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Files, BrokenStoreTest, ::testing::ValuesIn(kBrokenCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(StoreTest, MovingAsideNeverOverwritesAnEarlierBrokenFile) {
  // Occupy the names of the surrounding seconds, so the store must pick another one.
  auto now = std::chrono::system_clock::now();
  std::vector<fs::path> taken;
  // Five stamps from one second back to three ahead leave room for the clock to move on before the
  // store picks its name.
  for (int s = -1; s <= 3; ++s) {
    std::time_t t = std::chrono::system_clock::to_time_t(now + std::chrono::seconds(s));
    std::tm tm{};
    localtime_r(&t, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y%m%d-%H%M%S", &tm);
    fs::path p = file().string() + ".broken-" + buf;
    WriteFile(p, "earlier " + std::to_string(s));
    taken.push_back(p);
  }
  WriteFile(file(), "garbage");
  engine::LogCapture log;
  Store::SetInt("LevelKey", 1);
  // s starts at -1 while the vector starts at 0, hence the shift: s = 3 is taken[4].
  for (int s = -1; s <= 3; ++s) EXPECT_EQ(ReadFile(taken[s + 1]), "earlier " + std::to_string(s));
  auto broken = BrokenFiles(dir);
  ASSERT_EQ(broken.size(), taken.size() + 1);
  bool found = false;
  // The chosen name is not known beforehand, so the moved file is found by its content.
  for (auto& p : broken) found = found || ReadFile(p) == "garbage";
  EXPECT_TRUE(found);
}

// A log left by a game that did not close (a crash) holds frames of the old file; moved
// aside with it, it never lends those frames to the fresh store that takes its place.
TEST_F(StoreTest, LogOfAStoreFoundBrokenMovesAsideWithItAndTheFreshStoreStartsEmpty) {
  // An SQLite connection must not be carried across fork, so the parent closes first and the child
  // opens its own.
  Store::Close();
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    for (int v = 1; v <= 5; ++v) Store::SetInt("LevelKey", v);
    _exit(0);  // without closing: the log stays, as after a crash
  }
  int status = 0;
  waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  ASSERT_TRUE(fs::exists(file().string() + "-wal"));
  // Replaces the main file alone; the "-wal" and "-shm" files of the ended child stay beside it.
  WriteFile(file(), "garbage");

  engine::LogCapture log;
  // Frames taken from the old log would give a value up to 5 here in place of the default -1.
  EXPECT_EQ(Store::GetInt("LevelKey", -1), -1);
  EXPECT_TRUE(Store::Keys().empty());
  // The moved file and its companions, sorted: the file's name comes first.
  auto broken = BrokenFiles(dir);
  ASSERT_FALSE(broken.empty());
  // Opening the file together with its old log could have written frames into it, so its bytes are
  // compared too.
  EXPECT_TRUE(ReadFile(broken[0]) == "garbage") << "the file was changed before it was moved aside";
  EXPECT_EQ(broken, (std::vector<fs::path>{broken[0], broken[0].string() + "-shm", broken[0].string() + "-wal"}));
}

// While the store is open the log keeps its length, but a checkpoint bounds it however
// many writes go by; every clean close leaves the store file alone, holding every key's
// last value.
TEST_F(StoreTest, LogStaysBoundedOverManyWritesAndReopens) {
  // Closes fall after writes 250 and 500 and once more after the loop. Odd values go to LevelKey
  // and even ones to MoneyCountKey, so the last values are 699 and 700.
  constexpr int kWrites = 700;
  for (int v = 1; v <= kWrites; ++v) {
    Store::SetInt(v % 2 ? "LevelKey" : "MoneyCountKey", v);
    if (v % 250 == 0) {
      // 2u << 20 is 2,097,152 bytes, or 2 MiB.
      EXPECT_LT(fs::file_size(file().string() + "-wal"), 2u << 20);
      Store::Close();
      EXPECT_FALSE(fs::exists(file().string() + "-wal")) << "after " << v << " writes";
      EXPECT_FALSE(fs::exists(file().string() + "-shm")) << "after " << v << " writes";
    }
  }
  Store::Close();
  EXPECT_EQ(Store::GetInt("LevelKey"), kWrites - 1);
  EXPECT_EQ(Store::GetInt("MoneyCountKey"), kWrites);
}

// A backup is the store file alone, copied while the game is closed: put back (beside a
// log of later writes, or without one) it reads as it was copied.
TEST_F(StoreTest, FileCopiedAfterACleanCloseIsACompleteBackup) {
  for (int v = 1; v <= 40; ++v) Store::SetInt("LevelKey", v);
  Store::SetInt("MoneyCountKey", 77);
  Store::Close();
  const fs::path backup = dir / "backup.sqlite";
  fs::copy_file(file(), backup);

  fs::path other = MakeTempDir("store");
  // The copy goes into an empty folder under the name the store expects, so everything read from
  // there comes from this one file.
  fs::copy_file(backup, other / "store.sqlite");
  engine::Paths::SetDataDir(other);
  EXPECT_EQ(Store::All(), (std::map<std::string, int>{{"LevelKey", 40}, {"MoneyCountKey", 77}}));
  Store::Close();
  fs::remove_all(other);

  engine::Paths::SetDataDir(dir);
  Store::SetInt("LevelKey", 41);
  Store::Close();
  fs::copy_file(backup, file(), fs::copy_options::overwrite_existing);
  // 40 and not 41: the later write went with the file that was overwritten, and no log remained to
  // bring it back.
  EXPECT_EQ(Store::GetInt("LevelKey"), 40);
}

// Files the store may not open or write are left where they are: they may hold the
// player's progress, and only the player can put the cause right.
struct UnopenableCase {
  const char* name;
  bool needsUnprivileged;  // permissions do not stop root
  void (*make)(const fs::path& dir, const fs::path& file);
  // Part of the error message, matched beside the full path of the file.
  const char* reason;
};

// The read-only folder fails even though the file itself may be written, because SQLite has to
// create its log files next to it.
const UnopenableCase kUnopenableCases[] = {
    {"folder_in_place", false,
     [](const fs::path&, const fs::path& f) {
       fs::create_directory(f);
       WriteFile(f / "inside.txt", "x");
     },
     "directory"},
    {"unreadable_file", true, [](const fs::path&, const fs::path& f) { fs::permissions(f, fs::perms::none); },
     "unable to open"},
    {"read_only_file", true,
     [](const fs::path&, const fs::path& f) { fs::permissions(f, fs::perms::owner_read); }, "cannot be written"},
    {"read_only_folder", true,
     [](const fs::path& d, const fs::path&) {
       fs::permissions(d, fs::perms::owner_read | fs::perms::owner_exec);
     },
     "cannot be written"},
};

class UnopenableStoreTest : public StoreTest, public ::testing::WithParamInterface<UnopenableCase> {};

TEST_P(UnopenableStoreTest, IsAnErrorNamingTheFileAndTheFileStays) {
  const UnopenableCase& c = GetParam();
  if (c.needsUnprivileged && geteuid() == 0) GTEST_SKIP() << "permissions do not stop root (the binary test drops them)";
  const bool folder = std::string(c.name) == "folder_in_place";
  // The permission cases need a real store with a known value to show that it survives. The folder
  // case needs the path free, as it creates a directory there.
  if (!folder) {
    Store::SetInt("LevelKey", 5);
    Store::Close();
  }
  c.make(dir, file());
  engine::LogCapture log;
  try {
    Store::Open();
    ADD_FAILURE() << "opened";
  } catch (const engine::StoreError& e) {
    EXPECT_NE(std::string(e.what()).find(file().string()), std::string::npos) << e.what();
    EXPECT_NE(std::string(e.what()).find(c.reason), std::string::npos) << e.what();
  }
  // A plain read throws as well. Returning the default would look as if the progress were gone,
  // and a later write could then build on it.
  EXPECT_THROW(Store::GetInt("LevelKey"), engine::StoreError);
  EXPECT_TRUE(BrokenFiles(dir).empty());
  EXPECT_TRUE(log.Lines().empty());
  // The folder comes first: without the right to enter it, the permissions of the file inside
  // could not be changed.
  fs::permissions(dir, fs::perms::owner_all);
  if (folder) {
    EXPECT_TRUE(fs::exists(file() / "inside.txt"));
  } else {
    fs::permissions(file(), fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(Store::GetInt("LevelKey"), 5);  // nothing was lost
  }
}

INSTANTIATE_TEST_SUITE_P(Files, UnopenableStoreTest, ::testing::ValuesIn(kUnopenableCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Another program may put any value there; the store writes only whole numbers.
TEST_F(StoreTest, AValueThatIsNoNumberReadsAsTheDefaultWithAWarningNamingTheKey) {
  // Creates the file and its table, which the raw INSERT below relies on.
  Store::SetInt("Vibrations", 1);
  Store::Close();
  MakeDatabase(file(), "INSERT INTO entries VALUES ('Sounds', 'loud'), ('MoneyCountKey', x'00ff'),"
                       " ('LevelKey', '12'), ('Musics', 2.5)");
  engine::LogCapture log;
  struct Case {
    const char* key;
    int fallback;
    int reads;
    const char* warning;  // empty: none
  };
  const Case cases[] = {
      {"Sounds", 1, 1, "the value of 'Sounds' is text, not a whole number; it reads as 1"},
      {"MoneyCountKey", 0, 0, "the value of 'MoneyCountKey' is a blob, not a whole number; it reads as 0"},
      {"LevelKey", 0, 12, ""},  // text that is a number is stored as one
      {"Musics", 1, 2, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    // Emptied for each case, so the count of one line belongs to this key alone.
    log.Clear();
    // 2.5 reads as 2, with the fraction dropped and no warning, whereas text and blobs that are no
    // numbers give the fallback passed to the call.
    EXPECT_EQ(Store::GetInt(c.key, c.fallback), c.reads);
    if (*c.warning) {
      ASSERT_EQ(log.Lines().size(), 1u);
      EXPECT_NE(log.Lines()[0].text.find(file().string() + ": " + c.warning), std::string::npos) << log.Lines()[0].text;
    } else {
      EXPECT_TRUE(log.Lines().empty());
    }
  }
  log.Clear();
  // The warning for Sounds was already given in the loop, so reading it again stays silent.
  EXPECT_EQ(Store::GetInt("Sounds", 1), 1);
  EXPECT_TRUE(log.Lines().empty()) << "told once";
  // All has no fallback argument, and the unreadable value appears in it as 0.
  EXPECT_EQ(Store::All().at("MoneyCountKey"), 0);
}

TEST_F(StoreTest, OpenCreatesAFreshStoreAndLeavesNoTraceOfItsWriteCheck) {
  Store::Open();
  EXPECT_TRUE(fs::exists(file()));
  Store::SetInt("LevelKey", 1);
  Store::Close();
  Store::Open();
  // Both calls to Open have tested that the file can be written, and neither may leave a key of
  // its own behind.
  EXPECT_EQ(Store::Keys(), std::vector<std::string>{"LevelKey"});
  Store::Close();
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(file().c_str(), &db), SQLITE_OK);
  int tables = 0;
  sqlite3_exec(db, "SELECT name FROM sqlite_master WHERE type = 'table'",
               [](void* n, int, char**, char**) { return ++*static_cast<int*>(n), 0; }, &tables, nullptr);
  sqlite3_close(db);
  EXPECT_EQ(tables, 1);
  EXPECT_FALSE(fs::exists(file().string() + "-journal"));
}

// A writer killed with SIGKILL at a random point of its writes leaves a sound file, and
// every write whose call had returned before the kill is still there. Each round goes on
// from the value the last one left, so no value may go backwards.
TEST_F(StoreTest, WritesThatReturnedSurviveAKillAndTheFileStaysSound) {
  // The level found after the previous round. A later round has to get beyond it, which also shows
  // that the file still took writes after a kill.
  int floor = 0;
  for (int round = 0; round < 3; ++round) {
    int pipeFds[2];
    ASSERT_EQ(pipe(pipeFds), 0);
    Store::Close();
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      close(pipeFds[0]);
      // The child opens the store itself and goes on from the saved value, so after a round that
      // ended at 25 it starts with 26.
      for (int v = Store::GetInt("LevelKey") + 1;; ++v) {
        Store::SetInt("LevelKey", v);
        Store::SetInt("MoneyCountKey", v);
        // Sent after both writes have returned, so a number in the pipe vouches for both keys.
        if (write(pipeFds[1], &v, sizeof v) != sizeof v) _exit(1);
      }
    }
    // With this copy open the parent would never see the end of the pipe after the child is gone.
    close(pipeFds[1]);
    // Let the writer get going, then kill it between or inside its writes.
    int acknowledged = 0, v = 0;
    // The rounds wait for 20, 27 and 34 new values and then pause for 0, 300 and 600 microseconds,
    // so the kills fall at different points.
    const int wanted = 20 + round * 7;
    while (acknowledged - floor < wanted && read(pipeFds[0], &v, sizeof v) == sizeof v) acknowledged = v;
    usleep(static_cast<useconds_t>(300 * round));
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status));
    while (read(pipeFds[0], &v, sizeof v) == sizeof v) acknowledged = v;
    close(pipeFds[0]);
    ASSERT_GT(acknowledged, floor);

    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file().c_str(), &db), SQLITE_OK);
    std::string check;
    // The check gives a single row "ok" for a sound file and otherwise rows describing problems,
    // which would replace the text in check.
    sqlite3_exec(db, "PRAGMA integrity_check",
                 [](void* out, int, char** values, char**) { return *static_cast<std::string*>(out) = values[0], 0; },
                 &check, nullptr);
    sqlite3_close(db);
    EXPECT_EQ(check, "ok") << "round " << round;

    const int level = Store::GetInt("LevelKey");
    const int money = Store::GetInt("MoneyCountKey");
    // The level may be higher than the last number sent, because a write can return just before
    // the kill keeps it from being reported.
    EXPECT_GE(level, acknowledged) << "round " << round;
    EXPECT_GE(money, acknowledged) << "round " << round;
    // The two keys are written in turn: the kill may fall between them, never further.
    EXPECT_TRUE(money == level || money == level - 1) << "level " << level << ", money " << money;
    EXPECT_TRUE(BrokenFiles(dir).empty());
    floor = level;
  }
}

// Both keys of one Update land together, or neither does, wherever the kill falls.
TEST_F(StoreTest, UpdateIsOneStepThatAKillNeverSplits) {
  int pipeFds[2];
  ASSERT_EQ(pipe(pipeFds), 0);
  Store::Close();
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    close(pipeFds[0]);
    for (int v = 1;; ++v) {
      // The steps of 1 and 3 keep money at three times the level after each Update. Had only the
      // first key of step 31 been saved, the file would show 31 and 90 instead of 31 and 93.
      Store::Update({{"LevelKey", [](std::optional<int> old) { return old.value_or(0) + 1; }},
                     {"MoneyCountKey", [](std::optional<int> old) { return old.value_or(0) + 3; }}});
      if (write(pipeFds[1], &v, sizeof v) != sizeof v) _exit(1);
    }
  }
  close(pipeFds[1]);
  int acknowledged = 0, v = 0;
  while (acknowledged < 30 && read(pipeFds[0], &v, sizeof v) == sizeof v) acknowledged = v;
  kill(child, SIGKILL);
  int status = 0;
  waitpid(child, &status, 0);
  while (read(pipeFds[0], &v, sizeof v) == sizeof v) acknowledged = v;
  close(pipeFds[0]);
  const int level = Store::GetInt("LevelKey");
  EXPECT_GE(level, acknowledged);
  EXPECT_EQ(Store::GetInt("MoneyCountKey"), 3 * level);
}

TEST_F(StoreTest, UpdateSeesAbsentKeysAsNoneAndWritesTheResult) {
  Store::SetInt("MoneyCountKey", 10);
  // seenLevel starts at -1 and seenMoney empty, each different from what is expected, so both
  // checks fail if a callback is not run.
  std::optional<int> seenLevel = -1, seenMoney;
  Store::Update({{"LevelKey",
                  [&](std::optional<int> old) {
                    seenLevel = old;
                    return 1;
                  }},
                 {"MoneyCountKey", [&](std::optional<int> old) {
                    seenMoney = old;
                    return *old + 5;
                  }}});
  EXPECT_EQ(seenLevel, std::nullopt);
  EXPECT_EQ(seenMoney, 10);
  Store::Close();
  EXPECT_EQ(Store::All(), (std::map<std::string, int>{{"LevelKey", 1}, {"MoneyCountKey", 15}}));
}

// Output files of a run are checked against these before anything is written.
TEST_F(StoreTest, StoreFileIsRecognisedHoweverItIsSpelled) {
  Store::SetInt("LevelKey", 1);  // the store and its log exist; the journal does not
  fs::create_directories(dir / "sub");
  fs::create_symlink(file(), dir / "link");
  // Points to a journal that does not exist, so resolving the link must work without its target:
  // writing through it would create that file.
  fs::create_symlink(file().string() + "-journal", dir / "dangling");
  fs::create_symlink(dir, dir / "sub" / "up");
  // A hard link has its own name and leads nowhere by path; only the identity of the file itself
  // gives it away.
  fs::create_hard_link(file(), dir / "hard");
  const fs::path cwd = fs::current_path();
  // Makes the relative cases meaningful: from sub, "../store.sqlite" and "up/store.sqlite" both
  // reach the store.
  fs::current_path(dir / "sub");
  struct Case {
    fs::path path;
    bool store;
  };
  const Case cases[] = {
      {file(), true},
      {"../store.sqlite", true},
      {dir / "sub" / ".." / "store.sqlite", true},
      {dir / "." / "store.sqlite-wal", true},
      {dir / "store.sqlite-shm", true},
      {dir / "store.sqlite-journal", true},  // not there: it would be made
      {dir / "link", true},
      {dir / "dangling", true},
      {"up/store.sqlite", true},
      {dir / "hard", true},
      {dir / "store.sqlite.bak", false},
      {dir / "sub" / "store.sqlite", false},
      {dir / "dump.json", false},
      {"", false},
  };
  for (const Case& c : cases) EXPECT_EQ(Store::IsStoreFile(c.path), c.store) << c.path;
  // Restored before TearDown deletes the folder that was the working directory.
  fs::current_path(cwd);
}

// A write that fails is kept: reads see it, the run is not stopped, and the next write
// saves it with its own. Under a file-size limit that the store's log has reached, in a
// child process that can raise the limit again.
TEST_F(StoreTest, FailedWriteIsKeptAndSavedByTheNextWriteOnceTheDiskTakesIt) {
  Store::Close();
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // By default SIGXFSZ ends a process that writes beyond its size limit. When it is ignored, the
    // write fails with an error the store can handle.
    signal(SIGXFSZ, SIG_IGN);
    // Test assertions made in the child would not reach the parent, so each check has its own exit
    // code, which the parent prints on failure.
    auto check = [](bool ok, int code) {
      if (!ok) _exit(code);
    };
    Store::SetInt("LevelKey", 1);
    const auto logSize = fs::file_size(file().string() + "-wal");
    rlimit limit{};
    getrlimit(RLIMIT_FSIZE, &limit);
    const rlimit full = limit;
    // Only the soft limit is lowered, so the child can raise it again without privileges. At the
    // current log size, any write that has to lengthen the log fails.
    limit.rlim_cur = static_cast<rlim_t>(logSize);
    check(setrlimit(RLIMIT_FSIZE, &limit) == 0, 10);
    // Neither this call nor the next two throw: the changes are kept in memory, and the reads
    // below have to show them.
    Store::SetInt("LevelKey", 2);
    Store::Update({{"MoneyCountKey", [](std::optional<int> old) { return old.value_or(0) + 7; }}});
    Store::DeleteKey("Sounds");
    check(Store::GetInt("LevelKey") == 2, 11);
    check(Store::GetInt("MoneyCountKey") == 7, 12);
    check(Store::All() == std::map<std::string, int>{{"LevelKey", 2}, {"MoneyCountKey", 7}}, 13);
    check(!Store::UnsavedReason().empty(), 14);
    // Sounds never existed, yet its deletion waits in the list like the two values.
    check(Store::UnsavedKeys() == std::vector<std::string>{"LevelKey", "MoneyCountKey", "Sounds"}, 15);
    bool raised = false;
    try {
      // Unlike the single writes, an explicit Save throws while the changes still cannot be
      // stored, and it names the file.
      Store::Save();
    } catch (const engine::StoreError& e) {
      raised = std::string(e.what()).find(file().string()) != std::string::npos;
    }
    check(raised, 16);
    check(setrlimit(RLIMIT_FSIZE, &full) == 0, 17);
    // Writes an unrelated key; its success has to carry the three waiting changes with it and
    // empty the list.
    Store::SetInt("Musics", 0);
    check(Store::UnsavedReason().empty() && Store::UnsavedKeys().empty(), 18);
    _exit(0);  // no close: what is on disk came from the writes alone
  }
  int status = 0;
  waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status)) << "killed by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
  ASSERT_EQ(WEXITSTATUS(status), 0) << "failed check " << WEXITSTATUS(status);
  // Read by the parent in a fresh connection, so none of this can come from the child's memory.
  // Sounds is absent, as its deletion asked.
  EXPECT_EQ(Store::All(), (std::map<std::string, int>{{"LevelKey", 2}, {"MoneyCountKey", 7}, {"Musics", 0}}));
}

TEST_F(StoreTest, ChangesThatCannotBeSavedAtTheCloseAreReportedAsLost) {
  Store::Close();
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    signal(SIGXFSZ, SIG_IGN);
    Store::SetInt("LevelKey", 1);
    rlimit limit{};
    getrlimit(RLIMIT_FSIZE, &limit);
    limit.rlim_cur = static_cast<rlim_t>(fs::file_size(file().string() + "-wal"));
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(10);
    // Exceeds the limit set just before, so the value 2 exists only in the child's memory.
    Store::SetInt("LevelKey", 2);
    // Started after the failed write, so the line searched for below has to come from Close.
    engine::LogCapture log;
    Store::Close();
    bool said = false;
    for (auto& line : log.Lines()) said = said || line.text.find("are lost") != std::string::npos;
    _exit(said ? 0 : 11);
  }
  int status = 0;
  waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  ASSERT_EQ(WEXITSTATUS(status), 0);
  // The file still holds the last value that was saved, 1, and not the 2 that was reported as
  // lost.
  EXPECT_EQ(Store::GetInt("LevelKey"), 1);
}

}  // namespace
