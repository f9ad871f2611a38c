#pragma once
// The data directory in the browser's persistent storage (IndexedDB, through the IDBFS file
// system; link with -lidbfs.js).
//
// Rules:
//  - In the web build the data directory (Paths::DataDir(), "/tapheap" by default) lives in
//    memory until MountPersistentDataDir mounts IDBFS there and copies what the browser
//    keeps into it; `ready` runs once that is done (or has failed: the game then runs on
//    the data in memory, with a warning). Nothing may read or write the data directory
//    before: the copy would replace what it wrote.
//  - NoteWrite says that a file in the data directory was written, renamed or removed; the
//    store calls it after every committed write, the toolkit's savers after every file they
//    write or delete. It starts copying the directory to the browser's storage at once; at
//    most one copy runs, and writes that come during it start one more when it ends.
//    Copying takes a few milliseconds; until it ends, a killed tab loses that last write.
//  - SyncIdle is true when no copy runs or waits (a test waits for it before a reload);
//    the page can poll the same with `Module._tapheap_web_persist_idle()`.
//    PersistTrouble is why the last mount or copy failed, empty when it did not.
//  - Outside the web build MountPersistentDataDir runs `ready` at once and NoteWrite does
//    nothing: files on a disk persist by themselves.
//
// How the web build's main uses it: main parses its options (--data-dir first), then calls
//     engine::web::MountPersistentDataDir([=] { StartGame(...); });
// and returns; the runtime stays alive (the default -sEXIT_RUNTIME=0) and the game starts
// from the callback, which sets up the frame loop (emscripten_set_main_loop). Everything
// that opens the store or a save file (the data directory's lock, Store::Open) goes inside
// the callback.
#include <functional>
#include <string>

namespace engine::web {

void MountPersistentDataDir(std::function<void()> ready);
void NoteWrite();
bool SyncIdle();
std::string PersistTrouble();

}  // namespace engine::web
