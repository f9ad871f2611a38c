// One durable write of the integer store (Store::SetInt), against SQLite through its
// plain C API with the same file layout and one statement prepared once: with the plain
// pragmas (journal mode, synchronous FULL), and with the store's kept write-ahead log.
// All run on the same disk; each reports its p50 and p99 write.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/storage/paths.h"
#include "engine/storage/store.h"

namespace {

using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

fs::path FreshDir(const char* name) {
  fs::path dir = fs::temp_directory_path() / name;
  fs::remove_all(dir);
  fs::create_directories(dir);
  return dir;
}

void ReportWrites(benchmark::State& state, std::vector<double>& us) {
  std::sort(us.begin(), us.end());
  state.counters["p50_us"] = us[us.size() / 2];
  state.counters["p99_us"] = us[std::min(us.size() - 1, us.size() * 99 / 100)];
}

// With `reopen`, the game's pattern of a few writes per session: each iteration closes and
// reopens the store (not timed) and times the first write after the reopen.
void StoreSetInt(benchmark::State& state, bool reopen) {
  fs::path dir = FreshDir(reopen ? "tapheap_bench_store_reopen" : "tapheap_bench_store");
  engine::Paths::SetDataDir(dir);
  engine::Store::Close();
  engine::Store::Open();
  std::vector<double> us;
  int value = 0;
  for (auto _ : state) {
    if (reopen) {
      engine::Store::Close();
      engine::Store::Open();
    }
    auto t0 = Clock::now();
    engine::Store::SetInt("MoneyCountKey", ++value);
    double d = std::chrono::duration<double, std::micro>(Clock::now() - t0).count();
    state.SetIterationTime(d * 1e-6);
    us.push_back(d);
  }
  ReportWrites(state, us);
  engine::Store::Close();
  engine::Paths::SetDataDir({});
  fs::remove_all(dir);
}
void BM_StoreSetInt(benchmark::State& state) { StoreSetInt(state, false); }
void BM_StoreSetInt_AfterReopen(benchmark::State& state) { StoreSetInt(state, true); }
BENCHMARK(BM_StoreSetInt)->UseManualTime()->Iterations(1000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StoreSetInt_AfterReopen)->UseManualTime()->Iterations(300)->Unit(benchmark::kMicrosecond);

// The peer: journal mode as given, synchronous FULL, the upsert prepared once; with
// `keepLog`, the write-ahead log kept at its length as the store keeps it.
void SqliteSetInt(benchmark::State& state, const char* journalMode, bool keepLog = false) {
  fs::path dir = FreshDir("tapheap_bench_sqlite");
  sqlite3* db = nullptr;
  sqlite3_open((dir / "store.sqlite").c_str(), &db);
  if (keepLog) {
    int keep = 1;
    sqlite3_file_control(db, "main", SQLITE_FCNTL_PERSIST_WAL, &keep);
    sqlite3_exec(db, "PRAGMA wal_autocheckpoint = 256", nullptr, nullptr, nullptr);
  }
  sqlite3_exec(db, (std::string("PRAGMA journal_mode = ") + journalMode).c_str(), nullptr, nullptr, nullptr);
  sqlite3_exec(db, "PRAGMA synchronous = FULL", nullptr, nullptr, nullptr);
  sqlite3_exec(db, "CREATE TABLE entries (key TEXT PRIMARY KEY NOT NULL, value INTEGER NOT NULL) WITHOUT ROWID",
               nullptr, nullptr, nullptr);
  sqlite3_stmt* stmt = nullptr;
  sqlite3_prepare_v2(db,
                     "INSERT INTO entries (key, value) VALUES (?1, ?2) "
                     "ON CONFLICT (key) DO UPDATE SET value = excluded.value",
                     -1, &stmt, nullptr);
  std::vector<double> us;
  int value = 0;
  for (auto _ : state) {
    auto t0 = Clock::now();
    sqlite3_bind_text(stmt, 1, "MoneyCountKey", -1, SQLITE_STATIC);
    sqlite3_bind_int(stmt, 2, ++value);
    if (sqlite3_step(stmt) != SQLITE_DONE) state.SkipWithError(sqlite3_errmsg(db));
    sqlite3_reset(stmt);
    double d = std::chrono::duration<double, std::micro>(Clock::now() - t0).count();
    state.SetIterationTime(d * 1e-6);
    us.push_back(d);
  }
  ReportWrites(state, us);
  sqlite3_finalize(stmt);
  sqlite3_close(db);
  fs::remove_all(dir);
}
void BM_SqliteSetInt_Wal(benchmark::State& state) { SqliteSetInt(state, "WAL"); }
void BM_SqliteSetInt_WalKept(benchmark::State& state) { SqliteSetInt(state, "WAL", true); }
void BM_SqliteSetInt_Delete(benchmark::State& state) { SqliteSetInt(state, "DELETE"); }
BENCHMARK(BM_SqliteSetInt_Wal)->UseManualTime()->Iterations(1000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SqliteSetInt_WalKept)->UseManualTime()->Iterations(1000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SqliteSetInt_Delete)->UseManualTime()->Iterations(1000)->Unit(benchmark::kMicrosecond);

}  // namespace
