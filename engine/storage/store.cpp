#include "engine/storage/store.h"

#include <sqlite3.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <cstdint>
#include <ctime>
#include <functional>
#include <limits>
#include <mutex>
#include <optional>
#include <set>
#include <system_error>

#include "engine/services/log.h"
#include "engine/storage/broken_file.h"
#include "engine/storage/store_messages.h"
#include "engine/storage/paths.h"

namespace engine {
namespace {

namespace fs = std::filesystem;

constexpr const char* kCreateTable =
    "CREATE TABLE entries (key TEXT PRIMARY KEY NOT NULL, value INTEGER NOT NULL) WITHOUT ROWID";

// Frames of the write-ahead log after which a commit checkpoints it into the database.
constexpr int kCheckpointPages = 256;

// Files SQLite may keep beside the database; they belong to it and move with it.
constexpr const char* kCompanions[] = {"-journal", "-wal", "-shm"};

// Thrown while opening when the file is not a usable store (it is then moved aside).
struct Unusable {
  std::string reason;
};

struct SqliteFailure {
  int code;
  std::string message;
};

std::string Describe(sqlite3* db, int code);

// A statement for one use: prepared here and finalised at the end of the scope, or one
// borrowed from the store's cache, which is reset and unbound at the end instead.
class Statement {
 public:
  Statement(sqlite3* db, const char* sql) : db_(db), owned_(true) {
    if (sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr) != SQLITE_OK) Fail();
  }
  Statement(sqlite3* db, sqlite3_stmt* cached) : db_(db), stmt_(cached), owned_(false) {}
  ~Statement() {
    if (owned_) {
      sqlite3_finalize(stmt_);
    } else {
      sqlite3_reset(stmt_);
      sqlite3_clear_bindings(stmt_);
    }
  }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  void BindText(int index, std::string_view text) {
    if (sqlite3_bind_text(stmt_, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT) != SQLITE_OK)
      Fail();
  }
  void BindInt(int index, int value) {
    if (sqlite3_bind_int(stmt_, index, value) != SQLITE_OK) Fail();
  }
  // True while there is a row.
  bool Step() {
    int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    Fail();
    return false;
  }
  std::string Text(int column) const {
    auto* p = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, column));
    int n = sqlite3_column_bytes(stmt_, column);
    return p ? std::string(p, static_cast<size_t>(n)) : std::string();
  }
  // A value the store never writes (text, a blob), put there by another program.
  bool IsNumber(int column) const {
    const int type = sqlite3_column_type(stmt_, column);
    return type == SQLITE_INTEGER || type == SQLITE_FLOAT;
  }
  const char* TypeName(int column) const { return sqlite3_column_type(stmt_, column) == SQLITE_BLOB ? "a blob" : "text"; }
  int Int(int column) const {
    // A value written by another program may not fit; clamp rather than wrap.
    sqlite3_int64 v = sqlite3_column_int64(stmt_, column);
    if (v > std::numeric_limits<int>::max()) return std::numeric_limits<int>::max();
    if (v < std::numeric_limits<int>::min()) return std::numeric_limits<int>::min();
    return static_cast<int>(v);
  }

 private:
  // The reason alone: which step of a statement failed means nothing to the player.
  [[noreturn]] void Fail() {
    int code = sqlite3_extended_errcode(db_);
    throw SqliteFailure{code, Describe(db_, code)};
  }

  sqlite3* db_;
  sqlite3_stmt* stmt_ = nullptr;
  bool owned_;
};

// Only a file that is not a (sound) database is moved aside. A file the store may not
// open or write (permissions, a folder in its place, a read-only data directory) is
// healthy as far as we know, and moving it aside would throw the player's progress away.
bool MeansUnusable(int code) {
  int primary = code & 0xff;
  return primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT || primary == SQLITE_FORMAT;
}

// SQLite's message, with the operating system's reason when it has one ("unable to open
// database file" alone does not say why).
std::string Describe(sqlite3* db, int code) {
  std::string message = db ? sqlite3_errmsg(db) : sqlite3_errstr(code);
  if (int os = db ? sqlite3_system_errno(db) : 0; os != 0) message += " (" + std::system_category().message(os) + ")";
  return message;
}

void Exec(sqlite3* db, const char* sql) {
  char* err = nullptr;
  if (sqlite3_exec(db, sql, nullptr, nullptr, &err) != SQLITE_OK) {
    sqlite3_free(err);
    throw SqliteFailure{sqlite3_extended_errcode(db), Describe(db, sqlite3_extended_errcode(db))};
  }
}

// A store that opens but cannot take a write (a read-only file, or a folder where the
// rollback journal cannot be made) would fail only at the first saved win; find out now.
// The change is rolled back: the file is left as it was.
void CheckWritable(sqlite3* db) {
  try {
    Exec(db, "BEGIN IMMEDIATE");
    Exec(db, "CREATE TABLE write_check (x)");
  } catch (SqliteFailure& f) {
    sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    f.message = "it cannot be written: " + f.message;
    throw;
  }
  Exec(db, "ROLLBACK");
}

// Checks that the open database is our store, creating the table in an empty one.
void PrepareSchema(sqlite3* db) {
  std::vector<std::string> tables;
  {
    Statement s(db, "SELECT name FROM sqlite_master WHERE type = 'table'");
    while (s.Step()) tables.push_back(s.Text(0));
  }
  if (tables.empty()) {
    Exec(db, kCreateTable);
    return;
  }
  if (tables.size() != 1 || tables[0] != "entries") throw Unusable{"it holds other tables than the store's"};
  struct Column {
    std::string name;
    std::string type;
    bool primaryKey;
  };
  std::vector<Column> columns;
  {
    Statement s(db, "SELECT name, type, pk FROM pragma_table_info('entries') ORDER BY cid");
    while (s.Step()) columns.push_back({s.Text(0), s.Text(1), s.Int(2) != 0});
  }
  bool shapeOk = columns.size() == 2 && columns[0].name == "key" && columns[0].type == "TEXT" &&
                 columns[0].primaryKey && columns[1].name == "value" && columns[1].type == "INTEGER" &&
                 !columns[1].primaryKey;
  if (!shapeOk) throw Unusable{"its table has the wrong shape"};
  Statement check(db, "PRAGMA quick_check");
  if (!check.Step() || check.Text(0) != "ok") throw Unusable{"it fails the integrity check"};
}

struct StoreState {
  std::mutex mutex;
  sqlite3* db = nullptr;
  fs::path path;
  // Statements prepared once per open file, keyed by their SQL text (always a literal).
  std::vector<std::pair<const char*, sqlite3_stmt*>> statements;
  std::vector<std::string> warnings;  // logged once the lock is released
  std::vector<std::string> errors;    // likewise
  // Changes not yet on disk because their write failed (a full disk, a file-size limit):
  // reads see them, and every later write and the close try them again, all in one
  // transaction. `clearAll` stands for a delete-all that comes before them.
  std::map<std::string, std::optional<int>, std::less<>> pending;
  bool clearAll = false;
  std::string trouble;  // why the last try failed; empty when everything is on disk
  std::set<std::string, std::less<>> warnedKeys;  // keys whose value is no number, told once per open
};

StoreState& S() {
  static StoreState s;
  return s;
}

Statement Prepared(sqlite3* db, const char* sql);

bool HasPending(const StoreState& s) { return s.clearAll || !s.pending.empty(); }

// Writes every pending change in one transaction. False (with the reason kept in
// s.trouble, and the changes kept) when the write fails.
bool WritePending(StoreState& s) {
  if (!HasPending(s)) return true;
  sqlite3* db = s.db;
  try {
    Exec(db, "BEGIN IMMEDIATE");
    try {
      if (s.clearAll) Exec(db, "DELETE FROM entries");
      for (auto& [key, value] : s.pending) {
        Statement st = Prepared(db, value ? "INSERT INTO entries (key, value) VALUES (?1, ?2) "
                                 "ON CONFLICT (key) DO UPDATE SET value = excluded.value"
                               : "DELETE FROM entries WHERE key = ?1");
        st.BindText(1, key);
        if (value) st.BindInt(2, *value);
        st.Step();
      }
      Exec(db, "COMMIT");
    } catch (...) {
      sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
      throw;
    }
  } catch (const SqliteFailure& f) {
    if (s.trouble != f.message)
      s.warnings.push_back("store " + s.path.string() + ": cannot save " + std::to_string(s.pending.size() + s.clearAll) +
                           " change(s), keeping them to try again: " + f.message);
    s.trouble = f.message;
    return false;
  }
  if (!s.trouble.empty()) s.warnings.push_back("store " + s.path.string() + ": the kept changes are saved now");
  s.pending.clear();
  s.clearAll = false;
  s.trouble.clear();
  return true;
}

// A clean close leaves the store file alone holding everything: the log is checkpointed
// into it and removed with its index, so the file can be copied or restored by itself.
void CloseLocked(StoreState& s) {
  if (s.db && !WritePending(s)) {
    s.errors.push_back("store " + s.path.string() + ": " + std::to_string(s.pending.size() + s.clearAll) +
                       " change(s) could not be saved and are lost: " + s.trouble);
  }
  s.pending.clear();
  s.clearAll = false;
  s.trouble.clear();
  for (auto& [sql, stmt] : s.statements) sqlite3_finalize(stmt);
  s.statements.clear();
  s.warnedKeys.clear();
  if (s.db) {
    sqlite3_exec(s.db, "PRAGMA wal_checkpoint(TRUNCATE)", nullptr, nullptr, nullptr);
    int keepLog = 0;
    sqlite3_file_control(s.db, "main", SQLITE_FCNTL_PERSIST_WAL, &keepLog);
    sqlite3_close_v2(s.db);
  }
  s.db = nullptr;
  s.path.clear();
}

// Closes a connection that did not open as a store without a checkpoint and without
// removing its log, so that the files stay as they were (to be moved aside together, or
// left for the player).
void CloseUntouched(sqlite3* db) {
  if (db) sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
  sqlite3_close_v2(db);
}

// Opens `path` as a store, or throws Unusable / SqliteFailure.
sqlite3* OpenAt(const fs::path& path) {
  sqlite3* db = nullptr;
  int rc = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
  if (rc != SQLITE_OK) {
    std::string message = Describe(db, rc);
    CloseUntouched(db);
    if (MeansUnusable(rc)) throw Unusable{"it cannot be opened: " + message};
    throw SqliteFailure{rc, message};
  }
  try {
    // A write-ahead log with a full sync at every commit: a write is durable when the call
    // returns, at one sync of the log instead of the rollback journal's several.
    //
    // While the store is open the log keeps its length: a checkpoint every
    // kCheckpointPages frames lets the next commit start over at its beginning. A commit
    // then overwrites frames in place, and its sync need not also flush a new file size
    // (a log that grows at every commit costs about half as much again per write). The
    // log stays at about kCheckpointPages pages; a clean close empties and removes it.
    // Kept from before the first read, so that a file found unusable keeps its log for
    // the move aside.
    int keepLog = 1;
    sqlite3_file_control(db, "main", SQLITE_FCNTL_PERSIST_WAL, &keepLog);
    sqlite3_busy_timeout(db, 5000);
    sqlite3_extended_result_codes(db, 1);
    PrepareSchema(db);
    Exec(db, "PRAGMA journal_mode = WAL");
    Exec(db, "PRAGMA synchronous = FULL");
    // The store's temporary files (statement journals) are small: kept in memory, where
    // a full or size-limited temporary folder cannot fail a write of the store.
    Exec(db, "PRAGMA temp_store = MEMORY");
    Exec(db, ("PRAGMA wal_autocheckpoint = " + std::to_string(kCheckpointPages)).c_str());
    CheckWritable(db);
  } catch (SqliteFailure& f) {
    CloseUntouched(db);
    if (MeansUnusable(f.code)) throw Unusable{f.message};
    // A store in write-ahead mode cannot even be read where its log cannot be written.
    if ((f.code & 0xff) == SQLITE_READONLY && f.message.rfind("it cannot be written", 0) != 0)
      f.message = "it cannot be written: " + f.message;
    throw;
  } catch (...) {
    CloseUntouched(db);
    throw;
  }
  return db;
}

// What keeps the store at `file` from being opened for writing, as far as the file system
// tells; empty when it does not say.
std::string WhyNotWritable(const fs::path& file) {
  const fs::path dir = file.has_parent_path() ? file.parent_path() : fs::path(".");
  struct statvfs volume {};
  if (::statvfs(dir.c_str(), &volume) == 0 && (volume.f_flag & ST_RDONLY))
    return "the folder " + dir.string() + " is on a read-only file system";
  if (::access(dir.c_str(), W_OK | X_OK) != 0)
    return "the folder " + dir.string() + " cannot be written: " + std::strerror(errno);
  if (::access(file.c_str(), F_OK) == 0 && ::access(file.c_str(), R_OK | W_OK) != 0)
    return "the file cannot be read and written: " + std::string(std::strerror(errno));
  return {};
}

void MoveAside(StoreState& s, const fs::path& file, const std::string& reason) {
  fs::path target = BrokenFileName(file, kCompanions);
  std::error_code ec;
  fs::rename(file, target, ec);
  if (ec)
    throw StoreError("store " + file.string() + " is not usable (" + reason + ") and could not be moved aside to " +
                     target.string() + ": " + ec.message());
  for (const char* c : kCompanions) {
    fs::path companion = file.string() + c;
    if (PathTaken(companion)) fs::rename(companion, target.string() + c, ec);
  }
  s.warnings.push_back("store " + file.string() + " is not usable (" + reason + "); moved it aside to " +
                       target.string() + " and started a fresh store");
}

sqlite3* Db(StoreState& s) {
  fs::path path = Store::FilePath();
  if (s.db && s.path == path) return s.db;
  CloseLocked(s);
  try {
    try {
      s.db = OpenAt(path);
    } catch (const Unusable& u) {
      if (!PathTaken(path)) throw StoreError("cannot create store " + path.string() + ": " + u.reason);
      MoveAside(s, path, u.reason);
      try {
        s.db = OpenAt(path);
      } catch (const Unusable& again) {
        throw StoreError("cannot create a fresh store " + path.string() + ": " + again.reason);
      }
    }
  } catch (const SqliteFailure& f) {
    std::string why = (f.code & 0xff) == SQLITE_CANTOPEN || (f.code & 0xff) == SQLITE_READONLY ? WhyNotWritable(path)
                                                                                                : std::string();
    throw StoreError("cannot open store " + path.string() + ": " + (why.empty() ? f.message : why + " (" + f.message + ")"));
  }
  s.path = path;
  return s.db;
}


// Runs `body` on the open store, turning SQLite failures into StoreError naming the key.
template <class F>
auto WithDb(std::string_view what, F&& body) {
  auto& s = S();
  StoreMessageFlush<StoreState> flush{s};
  std::lock_guard lock(s.mutex);
  sqlite3* db = Db(s);
  try {
    return body(db);
  } catch (const SqliteFailure& f) {
    throw StoreError("store " + s.path.string() + ": " + std::string(what) + " failed: " + f.message);
  }
}

// The store's kept statement for `sql` (a literal), prepared on first use.
Statement Prepared(sqlite3* db, const char* sql) {
  auto& list = S().statements;  // the store's lock is held (inside WithDb)
  for (auto& [text, stmt] : list)
    if (text == sql) return Statement(db, stmt);
  sqlite3_stmt* stmt = nullptr;
  if (sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) != SQLITE_OK)
    throw SqliteFailure{sqlite3_extended_errcode(db), Describe(db, sqlite3_extended_errcode(db))};
  list.emplace_back(sql, stmt);
  return Statement(db, stmt);
}

std::string KeyWhat(const char* op, std::string_view key) { return std::string(op) + " '" + std::string(key) + "'"; }

// The value in `column` of the row of `key`, or `fallback` with a warning (once per key)
// when it is no number.
int ValueOr(const Statement& s, int column, std::string_view key, int fallback) {
  if (s.IsNumber(column)) return s.Int(column);
  auto& state = S();  // the store's lock is held (inside WithDb)
  if (state.warnedKeys.emplace(key).second) {
    state.warnings.push_back("store " + state.path.string() + ": the value of '" + std::string(key) + "' is " +
                             s.TypeName(column) + ", not a whole number; it reads as " + std::to_string(fallback));
  }
  return fallback;
}

}  // namespace

fs::path Store::FilePath() { return Paths::DataDir() / kFileName; }

bool Store::IsStoreFile(const fs::path& path) {
  if (path.empty()) return false;
  for (const char* suffix : {"", "-journal", "-wal", "-shm"})
    if (Paths::Reaches(path, FilePath().string() + suffix)) return true;
  return false;
}

namespace {

// A value as the game sees it: a pending change over what the file holds.
// A value that is no number reads as absent, with a warning naming the key and what the
// reader gets instead (`fallback`).
std::optional<int> ReadLocked(StoreState& s, sqlite3* db, std::string_view key, int fallback = 0) {
  if (auto it = s.pending.find(key); it != s.pending.end()) return it->second;
  if (s.clearAll) return std::nullopt;
  Statement st = Prepared(db, "SELECT value FROM entries WHERE key = ?1");
  st.BindText(1, key);
  if (!st.Step()) return std::nullopt;
  if (!st.IsNumber(0)) {
    ValueOr(st, 0, key, fallback);
    return std::nullopt;
  }
  return st.Int(0);
}

std::map<std::string, int> AllLocked(StoreState& s, sqlite3* db) {
  std::map<std::string, int> all;
  if (!s.clearAll) {
    Statement st = Prepared(db, "SELECT key, value FROM entries");
    while (st.Step()) {
      std::string key = st.Text(0);
      const int value = ValueOr(st, 1, key, 0);
      all.emplace(std::move(key), value);
    }
  }
  for (auto& [key, value] : s.pending) {
    if (value)
      all[key] = *value;
    else
      all.erase(key);
  }
  return all;
}

// Records a change and writes it with every earlier one that is still pending. A failed
// write is not an error here: the changes stay pending, reads see them, and the next
// write or the close tries again.
template <class F>
void Change(std::string_view what, F&& change) {
  WithDb(what, [&](sqlite3*) {
    change(S());
    WritePending(S());
  });
}

}  // namespace

int Store::GetInt(std::string_view key, int defaultValue) {
  return WithDb(KeyWhat("read", key),
                [&](sqlite3* db) { return ReadLocked(S(), db, key, defaultValue).value_or(defaultValue); });
}

void Store::SetInt(std::string_view key, int value) {
  Change(KeyWhat("write", key), [&](StoreState& s) { s.pending.insert_or_assign(std::string(key), value); });
}

void Store::Update(std::initializer_list<std::pair<std::string_view, std::function<int(std::optional<int>)>>> changes) {
  std::string what = "update";
  for (auto& [key, f] : changes) what += " '" + std::string(key) + "'";
  // Read and written under the store's lock, and written in one transaction: no other
  // write of this process comes between, and the data directory's lock keeps other
  // games out.
  Change(what, [&](StoreState& s) {
    for (auto& [key, f] : changes) {
      int next = f(ReadLocked(s, s.db, key));
      s.pending.insert_or_assign(std::string(key), next);
    }
  });
}

bool Store::HasKey(std::string_view key) {
  return WithDb(KeyWhat("read", key), [&](sqlite3* db) { return ReadLocked(S(), db, key).has_value(); });
}

void Store::DeleteKey(std::string_view key) {
  Change(KeyWhat("delete", key), [&](StoreState& s) { s.pending.insert_or_assign(std::string(key), std::nullopt); });
}

void Store::DeleteAll() {
  Change("delete all", [](StoreState& s) {
    s.pending.clear();
    s.clearAll = true;
  });
}

std::vector<std::string> Store::Keys() {
  return WithDb("list keys", [&](sqlite3* db) {
    std::vector<std::string> keys;
    for (auto& [key, value] : AllLocked(S(), db)) keys.push_back(key);
    return keys;  // std::map: sorted by byte value
  });
}

std::map<std::string, int> Store::All() {
  return WithDb("read all", [&](sqlite3* db) { return AllLocked(S(), db); });
}

std::string Store::UnsavedReason() {
  auto& s = S();
  std::lock_guard lock(s.mutex);
  return HasPending(s) ? s.trouble : std::string();
}

std::vector<std::string> Store::UnsavedKeys() {
  auto& s = S();
  std::lock_guard lock(s.mutex);
  std::vector<std::string> keys;
  if (s.clearAll) keys.push_back("*");
  for (auto& [key, value] : s.pending) keys.push_back(key);
  return keys;
}

void Store::Save() {
  WithDb("save", [](sqlite3*) {
    auto& s = S();
    if (!WritePending(s))
      throw SqliteFailure{0, std::to_string(s.pending.size() + s.clearAll) + " change(s) could not be saved: " +
                                 s.trouble};
  });
}

void Store::Open() {
  WithDb("open", [](sqlite3*) {});
}

void Store::Close() {
  auto& s = S();
  StoreMessageFlush<StoreState> flush{s};
  std::lock_guard lock(s.mutex);
  CloseLocked(s);
}

}  // namespace engine
