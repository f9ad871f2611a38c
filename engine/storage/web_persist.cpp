/*
 * Mirrors an in-memory directory to IndexedDB through asynchronous FS.syncfs calls, with one
 * PersistState shared by the C++ calls and the JavaScript callbacks. Mounting loads the saved
 * files and comes back through tapheap_web_mounted, which runs the waiting `ready`. After a
 * successful mount, NoteWrite starts a copy, and tapheap_web_synced ends it and starts the next if
 * writes came meanwhile. Other platforms get stubs.
 */
#include "engine/storage/web_persist.h"

#if defined(__EMSCRIPTEN__)

#include <emscripten.h>

#include <cstring>
#include <utility>

#include "engine/services/log.h"
#include "engine/storage/paths.h"

namespace engine::web {
namespace {

struct PersistState {
  // Set only after a successful load and never cleared, so a failed copy later does not stop
  // further copies.
  bool mounted = false;
  bool syncing = false;
  bool again = false;  // writes came while a copy ran
  std::function<void()> ready;
  std::string trouble;
};

PersistState& S() {
  static PersistState s;
  return s;
}

// The message the JavaScript side left in Module.tapheapPersistError.
std::string JsError() {
  // The size counts UTF-8 bytes plus the terminating zero: a two-byte character alone needs 3.
  const int size = EM_ASM_INT({ return lengthBytesUTF8(String(Module.tapheapPersistError || "")) + 1; });
  std::string text(static_cast<size_t>(size), '\0');
  EM_ASM({ stringToUTF8(String(Module.tapheapPersistError || ""), $0, $1); }, text.data(), size);
  text.resize(std::strlen(text.c_str()));
  return text.empty() ? "unknown reason" : text;
}

// Clears `again` before the copy starts, so that only a write noted during this copy asks for
// another.
void StartSync() {
  auto& s = S();
  s.syncing = true;
  s.again = false;
  EM_ASM({
    FS.syncfs(false, function(e) {
      if (e) Module.tapheapPersistError = (e && e.message) || String(e);
      _tapheap_web_synced(e ? 0 : 1);
    });
  });
}

}  // namespace

void MountPersistentDataDir(std::function<void()> ready) {
  auto& s = S();
  s.ready = std::move(ready);
  const std::string dir = Paths::DataDir().string();  // made in memory, the mount point
  EM_ASM(
      {
        var dir = UTF8ToString($0);
        try {
          FS.mount(IDBFS, {}, dir);
        } catch (e) {
          Module.tapheapPersistError = "cannot mount the browser's storage at " + dir + ": " + ((e && e.message) || e);
          _tapheap_web_mounted(0);
          return;
        }
        FS.syncfs(true, function(e) {
          if (e) Module.tapheapPersistError = "cannot load the saved data of " + dir + ": " + ((e && e.message) || e);
          _tapheap_web_mounted(e ? 0 : 1);
        });
      },
      dir.c_str());
}

void NoteWrite() {
  auto& s = S();
  if (!s.mounted) return;  // nothing to copy to (a failed mount, or not mounted yet)
  if (s.syncing)
    s.again = true;
  else
    StartSync();
}

bool SyncIdle() { return !S().syncing && !S().again; }

std::string PersistTrouble() { return S().trouble; }

}  // namespace engine::web

extern "C" {

EMSCRIPTEN_KEEPALIVE void tapheap_web_mounted(int ok) {
  auto& s = engine::web::S();
  if (ok) {
    s.mounted = true;
  } else {
    // No copy back either: it would replace the saved data that could not be read with
    // this page's fresh data.
    s.trouble = engine::web::JsError();
    engine::Log::Warning("the saved data cannot be kept in this browser (" + s.trouble +
                         "); progress lasts only until the page is closed");
  }
  // Runs after a failure too. The exchange empties s.ready first, so a second call would find
  // nothing to run.
  if (auto ready = std::exchange(s.ready, nullptr)) ready();
}

EMSCRIPTEN_KEEPALIVE void tapheap_web_synced(int ok) {
  auto& s = engine::web::S();
  s.syncing = false;
  if (ok) {
    if (!s.trouble.empty()) engine::Log::Warning("the saved data reaches the browser's storage again");
    s.trouble.clear();
  } else {
    const std::string reason = engine::web::JsError();
    // A repeated failure for the same reason is logged once, not at every write.
    if (reason != s.trouble)
      engine::Log::Warning("the browser's storage did not take the saved data (" + reason +
                           "); it is kept in memory and copied again at the next write");
    s.trouble = reason;
  }
  // Follows a failed copy as well. Without a waiting write, a failure is not retried until the
  // next NoteWrite.
  if (s.again) engine::web::StartSync();
}

EMSCRIPTEN_KEEPALIVE int tapheap_web_persist_idle() { return engine::web::SyncIdle() ? 1 : 0; }

}  // extern "C"

#else

namespace engine::web {

void MountPersistentDataDir(std::function<void()> ready) {
  if (ready) ready();
}
void NoteWrite() {}
bool SyncIdle() { return true; }
std::string PersistTrouble() { return {}; }

}  // namespace engine::web

#endif
