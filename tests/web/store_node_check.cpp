// The web build's store and the toolkit's JSON saver, compiled to wasm and run under Node on
// the real file system (NODERAWFS). run-store-node-check.sh runs it several times on one
// folder: each run is a fresh start of the page, so what a run reads was kept by the runs
// before. Prints one line per check; exits 1 on the first failure.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "engine/services/log.h"
#include "engine/storage/paths.h"
#include "engine/storage/store.h"
#include "engine/storage/web_persist.h"
#include "toolkit/core/savers.h"

namespace {

using engine::Store;

struct Progress : Trevalin::IData {
  int32_t level = 0;
  std::string name;
  void Init() override { level = 1; }
  static constexpr auto Fields() {
    return std::tuple{Trevalin::Field("level", &Progress::level), Trevalin::Field("name", &Progress::name)};
  }
};

int failures = 0;

void Check(bool ok, const std::string& what) {
  std::printf("%s: %s\n", ok ? "ok" : "FAILED", what.c_str());
  if (!ok) ++failures;
}

std::string Read(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

const std::string kOddKey = std::string("tab\there\nand nul\0", 17);

// The first start: writes, and exits without closing the store (as a closed tab does).
void First() {
  Check(Store::FilePath().filename() == "store.keys", "the store file is " + Store::FilePath().string());
  Check(Store::GetInt("LevelKey", -1) == -1, "a fresh store reads the default");
  Store::SetInt("LevelKey", 4);
  Store::SetInt(kOddKey, -7);
  Store::SetInt("Sounds", 1);
  Store::Update({{"LevelKey", [](std::optional<int> v) { return v.value_or(0) + 1; }},
                 {"MoneyCountKey", [](std::optional<int> v) { return v.value_or(0) + 120; }}});
  Store::DeleteKey("Sounds");
  Check(Store::UnsavedKeys().empty() && Store::UnsavedReason().empty(), "every write is on disk");
  Check(Read(Store::FilePath()).rfind("tapheap-keys 1\n", 0) == 0, "the file starts with its format line");
  Check(Store::IsStoreFile(Store::FilePath()), "IsStoreFile knows the store file");
  Check(!Store::IsStoreFile(engine::Paths::DataDir() / "dump.json"), "IsStoreFile leaves other files alone");
  Trevalin::JsonSaver<Progress> saver;
  Progress p;
  p.level = 9;
  p.name = "web";
  saver.Save(p);
  Check(std::filesystem::exists(engine::Paths::DataDir() / "data.json"), "the JSON saver wrote data.json");
  Check(engine::web::SyncIdle(), "nothing to copy without a mounted browser store");
}

// The second start: reads what the first kept, then clears it.
void Second() {
  Check(Store::GetInt("LevelKey") == 5, "LevelKey kept: " + std::to_string(Store::GetInt("LevelKey")));
  Check(Store::GetInt("MoneyCountKey") == 120, "MoneyCountKey kept");
  Check(Store::GetInt(kOddKey) == -7, "the key with a tab, a line break and a NUL kept");
  Check(!Store::HasKey("Sounds"), "the deleted key stays deleted");
  Check(Store::Keys().size() == 3, "three keys: " + std::to_string(Store::Keys().size()));
  Trevalin::JsonSaver<Progress> saver;
  Progress p = saver.Load();
  Check(p.level == 9 && p.name == "web", "data.json read back");
  Store::DeleteAll();
  Store::Close();
  Check(Store::All().empty(), "DeleteAll reaches the file");
}

// After the script has damaged the file: moved aside with a warning, a fresh store starts.
void Damaged() {
  engine::LogCapture log;
  Check(Store::GetInt("LevelKey", -1) == -1, "the damaged store reads as fresh");
  bool warned = false;
  for (auto& line : log.Lines())
    if (line.level == engine::LogLevel::Warning && line.text.find("is not usable") != std::string::npos &&
        line.text.find(Store::FilePath().string()) != std::string::npos) {
      warned = true;
      std::printf("   warning: %s\n", line.text.c_str());
    }
  Check(warned, "a warning names the damaged file");
  bool aside = false;
  for (auto& e : std::filesystem::directory_iterator(engine::Paths::DataDir()))
    aside = aside || e.path().filename().string().rfind("store.keys.broken-", 0) == 0;
  Check(aside, "the damaged file is kept aside");
  Store::SetInt("LevelKey", 1);
  Store::Close();
  Check(Store::GetInt("LevelKey") == 1, "the fresh store takes writes");
}

// Node has no IndexedDB, and under NODERAWFS the mount lands beside the real file system:
// this checks that the mount calls back, and that the store and the copies after each write
// work from the callback on.
void Mount() {
  engine::web::MountPersistentDataDir([] {
    std::printf("   mounted (trouble: '%s')\n", engine::web::PersistTrouble().c_str());
    Check(true, "the mount called back");
    Store::SetInt("LevelKey", 2);
    Store::SetInt("LevelKey", 3);
    Check(Store::GetInt("LevelKey") == 3, "the store works after the mount");
    Check(engine::web::SyncIdle(), "the copies after the writes have ended");
    std::exit(failures == 0 ? 0 : 1);
  });
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: store_node_check first|second|damaged|mount DATA-DIR\n");
    return 2;
  }
  engine::Paths::SetDataDir(argv[2]);
  const std::string phase = argv[1];
  if (phase == "first") First();
  else if (phase == "second") Second();
  else if (phase == "damaged") Damaged();
  else if (phase == "mount") Mount();
  else {
    std::fprintf(stderr, "store_node_check: unknown phase '%s'\n", phase.c_str());
    return 2;
  }
  return failures == 0 ? 0 : 1;
}
