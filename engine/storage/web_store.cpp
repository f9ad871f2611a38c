// The store of the web build, where there is no SQLite: the entries live in a KeyFile in
// the data directory, which the browser keeps through web_persist. The desktop builds use
// store.cpp and compile this file to nothing.
#if defined(__EMSCRIPTEN__)

#include <mutex>
#include <utility>

#include "engine/services/log.h"
#include "engine/storage/key_file.h"
#include "engine/storage/store_messages.h"
#include "engine/storage/paths.h"
#include "engine/storage/store.h"
#include "engine/storage/web_persist.h"

namespace engine {
namespace {

namespace fs = std::filesystem;

struct StoreState {
  std::mutex mutex;
  std::optional<KeyFile> file;
  std::vector<std::string> warnings;  // logged once the lock is released
  std::vector<std::string> errors;    // likewise
};

StoreState& S() {
  static StoreState s;
  return s;
}

void TakeWarnings(StoreState& s) {
  if (!s.file) return;
  for (auto& w : s.file->TakeWarnings()) s.warnings.push_back(std::move(w));
}

void CloseLocked(StoreState& s) {
  if (!s.file) return;
  const bool waiting = s.file->HasUnsaved();
  if (!s.file->Save()) {
    s.errors.push_back("store " + s.file->Path().string() + ": " + std::to_string(s.file->UnsavedCount()) +
                       " change(s) could not be saved and are lost: " + s.file->Trouble());
  } else if (waiting) {
    web::NoteWrite();
  }
  TakeWarnings(s);
  s.file.reset();
}

// The open store of the current data directory, opened (or reopened) as needed.
KeyFile& File(StoreState& s) {
  const fs::path path = Store::FilePath();
  if (s.file && s.file->Path() == path) return *s.file;
  CloseLocked(s);
  KeyFile file(path);
  const bool movedAside = file.Load();
  for (auto& w : file.TakeWarnings()) s.warnings.push_back(std::move(w));
  if (movedAside) web::NoteWrite();
  file.CheckWritable();
  s.file.emplace(std::move(file));
  return *s.file;
}


template <class F>
auto WithFile(F&& body) {
  auto& s = S();
  StoreMessageFlush<StoreState> flush{s};
  std::lock_guard lock(s.mutex);
  return body(File(s));
}

// Records a change and writes the file with every change still waiting. A failed write
// is not an error here: the changes stay, reads see them, the next write tries again.
template <class F>
void Change(F&& change) {
  WithFile([&](KeyFile& file) {
    change(file);
    const bool wrote = file.Save();
    TakeWarnings(S());
    if (wrote) web::NoteWrite();
  });
}

}  // namespace

fs::path Store::FilePath() { return Paths::DataDir() / kFileName; }

bool Store::IsStoreFile(const fs::path& path) {
  if (path.empty()) return false;
  const fs::path file = FilePath();
  return Paths::Reaches(path, file) || Paths::Reaches(path, KeyFile(file).TemporaryPath());
}

int Store::GetInt(std::string_view key, int defaultValue) {
  return WithFile([&](KeyFile& file) { return file.Get(key).value_or(defaultValue); });
}

void Store::SetInt(std::string_view key, int value) {
  Change([&](KeyFile& file) { file.Set(key, value); });
}

void Store::Update(std::initializer_list<std::pair<std::string_view, std::function<int(std::optional<int>)>>> changes) {
  // All changes land in one write of the file: together or not at all.
  Change([&](KeyFile& file) {
    for (auto& [key, f] : changes) file.Set(key, f(file.Get(key)));
  });
}

bool Store::HasKey(std::string_view key) {
  return WithFile([&](KeyFile& file) { return file.Get(key).has_value(); });
}

void Store::DeleteKey(std::string_view key) {
  Change([&](KeyFile& file) { file.Erase(key); });
}

void Store::DeleteAll() {
  Change([](KeyFile& file) { file.Clear(); });
}

std::vector<std::string> Store::Keys() {
  return WithFile([](KeyFile& file) {
    std::vector<std::string> keys;
    for (auto& [key, value] : file.Entries()) keys.push_back(key);
    return keys;  // std::map: sorted by byte value
  });
}

std::map<std::string, int> Store::All() {
  return WithFile([](KeyFile& file) {
    return std::map<std::string, int>(file.Entries().begin(), file.Entries().end());
  });
}

std::string Store::UnsavedReason() {
  auto& s = S();
  std::lock_guard lock(s.mutex);
  return s.file && s.file->HasUnsaved() ? s.file->Trouble() : std::string();
}

std::vector<std::string> Store::UnsavedKeys() {
  auto& s = S();
  std::lock_guard lock(s.mutex);
  return s.file ? s.file->UnsavedKeys() : std::vector<std::string>();
}

void Store::Save() {
  WithFile([](KeyFile& file) {
    const bool waiting = file.HasUnsaved();
    const bool wrote = file.Save();
    TakeWarnings(S());
    if (!wrote)
      throw StoreError("store " + file.Path().string() + ": save failed: " + std::to_string(file.UnsavedCount()) +
                       " change(s) could not be saved: " + file.Trouble());
    if (waiting) web::NoteWrite();
  });
}

void Store::Open() {
  WithFile([](KeyFile&) {});
}

void Store::Close() {
  auto& s = S();
  StoreMessageFlush<StoreState> flush{s};
  std::lock_guard lock(s.mutex);
  CloseLocked(s);
}

}  // namespace engine

#endif  // __EMSCRIPTEN__
