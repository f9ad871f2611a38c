// Through the binary: the coins of a win are stored with it, one game per data directory,
// output files that would write over the store, the store file alone after a clean exit,
// and a disk that refuses the writes.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unistd.h>

#include "engine/storage/data_lock.h"
#include "engine/storage/paths.h"
#include "engine/storage/store.h"
#include "support/binary.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using tapheap_test::ReadFile;
using tapheap_test::ReadJsonLines;
using tapheap_test::RowLevel;

constexpr const char* kWin = "0.5 tapcell 0 0 0\n0.8 tapcell 1 0 0\n1.1 tapcell 2 0 0\n";

class StoreBinaryTest : public tapheap_test::BinaryTest {
 protected:
  fs::path data() const { return dir / "data"; }
  fs::path store() const { return data() / "store.sqlite"; }
  // Three Hearts won by the script; `more` follows the three taps.
  tapheap_test::Result Win(const std::string& more, std::vector<std::string> extra = {}) {
    Write("level.json", RowLevel({"Heart", "Heart", "Heart"}));
    Write("script.txt", std::string(kWin) + more);
    std::vector<std::string> args{"--headless", "--level", P("level.json"), "--script",    P("script.txt"),
                                  "--data-dir", data().string(), "--dump", P("dump.json"), "--trace",
                                  P("trace.jsonl")};
    args.insert(args.end(), extra.begin(), extra.end());
    return Run(args);
  }
  json Dump() { return json::parse(ReadFile(dir / "dump.json")); }
  void Plant(const std::map<std::string, int>& values) {
    engine::Paths::SetDataDir(data());
    for (auto& [key, value] : values) engine::Store::SetInt(key, value);
    engine::Store::Close();
    engine::Paths::SetDataDir({});
  }
};

TEST_F(StoreBinaryTest, CoinsOfAWinAreStoredWithItAndNeverTwice) {
  // The run ends while the success panel shows, before anyone presses Continue.
  auto r = Win("");
  ASSERT_EQ(r.status, 0) << r.err;
  json d = Dump();
  ASSERT_TRUE(d["ui"]["successPanel"].get<bool>());
  EXPECT_EQ(d["income"], 3);
  EXPECT_EQ(d["store"]["LevelKey"], 1);
  EXPECT_EQ(d["store"]["MoneyCountKey"], 3);
  EXPECT_FALSE(d.contains("storeUnsaved"));
  EXPECT_EQ(d["ui"]["saveNotice"], nullptr);  // shown only while a write waits

  // The next run wins again and presses Continue twice: each win adds its coins once.
  r = Win("3.0 click ContinueButton\n3.05 click ContinueButton\n");
  ASSERT_EQ(r.status, 0) << r.err;
  d = Dump();
  EXPECT_FALSE(d["ui"]["successPanel"].get<bool>());  // the next scene is loaded
  EXPECT_EQ(d["store"]["LevelKey"], 2);
  EXPECT_EQ(d["store"]["MoneyCountKey"], 6);
  EXPECT_EQ(d["ui"]["totalCoinText"], "6");
}

TEST_F(StoreBinaryTest, SecondGameOnADataDirectoryRefusesToStartAndTheStoreStaysWhole) {
  Plant({{"LevelKey", 7}, {"MoneyCountKey", 40}});
  const std::string before = ReadFile(store());
  // This process stands for the first game: it holds the data directory.
  engine::DataDirLock::Acquire(data());
  auto r = Win("");
  EXPECT_EQ(r.status, 1) << r.err;
  EXPECT_NE(r.err.find("another game holds the data directory " + data().string()), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("process " + std::to_string(getpid())), std::string::npos) << r.err;
  EXPECT_FALSE(fs::exists(dir / "dump.json"));
  EXPECT_EQ(ReadFile(store()), before);
  EXPECT_FALSE(fs::exists(store().string() + "-wal"));

  // Once the first game has ended, the directory is free.
  engine::DataDirLock::Release();
  r = Win("");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(Dump()["store"]["LevelKey"], 8);
  EXPECT_EQ(Dump()["store"]["MoneyCountKey"], 43);
}

TEST_F(StoreBinaryTest, OutputFileThatIsTheStoreIsRefusedAndTheStoreIsUntouched) {
  Plant({{"LevelKey", 3}});
  fs::create_directories(dir / "sub");
  fs::create_symlink(store(), dir / "link");
  fs::create_symlink(store().string() + "-wal", dir / "to-log");
  const fs::path relative = fs::relative(store(), fs::current_path());
  const std::string before = ReadFile(store());
  struct Case {
    std::string option;
    std::string path;
  };
  const Case cases[] = {
      {"--dump", store().string()},
      {"--dump", relative.string()},
      {"--trace", (dir / "sub" / ".." / "data" / "store.sqlite").string()},
      {"--dump", (dir / "link").string()},
      {"--trace", (dir / "to-log").string()},
      {"--screenshot", store().string() + "-wal"},
      {"--screenshot", (data() / "." / "store.sqlite-shm").string()},
      {"--record", store().string() + "-journal"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.option + " " + c.path);
    auto r = Run({"--headless", "--frames", "2", "--data-dir", data().string(), c.option, c.path});
    EXPECT_EQ(r.status, 2) << r.err;
    EXPECT_NE(r.err.find(c.option + ": " + c.path + " is the game's store"), std::string::npos) << r.err;
    EXPECT_EQ(ReadFile(store()), before);
    for (const char* companion : {"-wal", "-shm", "-journal"})
      EXPECT_FALSE(fs::exists(store().string() + companion)) << companion;
  }
  // The other files the game keeps there are refused alike, with what they are, and kept.
  const struct {
    const char* option;
    const char* file;
  } kept[] = {{"--dump", "analytics.jsonl"}, {"--trace", "tapheap.lock"}, {"--screenshot", "data.bin"},
              {"--record", "data.json"}};
  for (const auto& c : kept) {
    SCOPED_TRACE(c.file);
    std::ofstream(data() / c.file) << "kept\n";
    auto r = Run({"--headless", "--frames", "2", "--data-dir", data().string(), c.option, (dir / "sub" / ".." / "data" / c.file).string()});
    EXPECT_EQ(r.status, 2) << r.err;
    EXPECT_NE(r.err.find(std::string(" is ") + c.file + ", a file the game keeps in its data directory"), std::string::npos)
        << r.err;
    EXPECT_EQ(ReadFile(data() / c.file), "kept\n");
  }
  // A file beside the store with another name is an ordinary output.
  auto r = Run({"--headless", "--frames", "2", "--data-dir", data().string(), "--dump", (data() / "dump.json").string()});
  EXPECT_EQ(r.status, 0) << r.err;
}

// After a clean exit the store file alone holds everything: a copy of it is a backup.
TEST_F(StoreBinaryTest, CleanExitLeavesTheStoreFileAloneHoldingTheProgress) {
  auto r = Win("");
  ASSERT_EQ(r.status, 0) << r.err;
  for (const char* companion : {"-wal", "-shm", "-journal"})
    EXPECT_FALSE(fs::exists(store().string() + companion)) << companion;
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open_v2(store().c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr), SQLITE_OK);
  int money = -1;
  sqlite3_exec(db, "SELECT value FROM entries WHERE key = 'MoneyCountKey'",
               [](void* out, int, char** values, char**) { return *static_cast<int*>(out) = std::atoi(values[0]), 0; },
               &money, nullptr);
  sqlite3_close(db);
  EXPECT_EQ(money, 3);
}

// A file-size limit that lets the store open but not take a write: each write fails, the
// game goes on and says so on screen, and the exit says that the progress was not saved.
// The store has big pages, so that one frame of its log is beyond the limit while its
// index file (32 KiB) is not.
TEST_F(StoreBinaryTest, DiskThatRefusesTheWritesIsShownAndTheRunGoesOnToAnExitThatSaysSo) {
  fs::create_directories(data());
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(store().c_str(), &db), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(db,
                         "PRAGMA page_size = 65536; PRAGMA journal_mode = WAL;"
                         "CREATE TABLE entries (key TEXT PRIMARY KEY NOT NULL, value INTEGER NOT NULL) WITHOUT ROWID;"
                         "INSERT INTO entries VALUES ('LevelKey', 4);",
                         nullptr, nullptr, nullptr),
            SQLITE_OK);
  sqlite3_close(db);
  launcher = {"/bin/bash", "-c", "ulimit -f 48 && exec \"$0\" \"$@\""};
  auto r = Win("");
  launcher.clear();
  EXPECT_EQ(r.status, 1) << r.err;  // not killed by the size limit's signal
  EXPECT_NE(r.err.find("could not be saved"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find(store().string()), std::string::npos) << r.err;
  json d = Dump();
  EXPECT_TRUE(d["ui"]["successPanel"].get<bool>());  // the run went on to the win
  EXPECT_EQ(d["ui"]["saveNotice"], "Progress not saved, retrying");
  EXPECT_EQ(d["store"]["LevelKey"], 5);
  EXPECT_EQ(d["store"]["MoneyCountKey"], 3);
  EXPECT_EQ(d["storeUnsaved"], json({"LevelKey", "MoneyCountKey", "TutorialShownKey"}));
  bool warned = false;
  for (auto& line : ReadJsonLines(dir / "trace.jsonl"))
    warned = warned || (line["kind"] == "log" && line["level"] == "warning" &&
                        line["text"].get<std::string>().find("keeping them to try again") != std::string::npos);
  EXPECT_TRUE(warned);
  // The file is as it was: nothing half written.
  engine::Paths::SetDataDir(data());
  EXPECT_EQ(engine::Store::All(), (std::map<std::string, int>{{"LevelKey", 4}}));
  engine::Store::Close();
  engine::Paths::SetDataDir({});
}

}  // namespace
