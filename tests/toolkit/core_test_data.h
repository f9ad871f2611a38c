/*
 * Provides a data type covering the field kinds, a sample filled with awkward values, and scopes
 * that give a test its own folder on disk. A type describes itself to the readers and writers
 * through SerialName and Fields(), so a member left out of Fields() is not stored. DataDirScope
 * builds on TempDir: it redirects the data folder while it lives and undoes that before the folder
 * is deleted.
 */
#pragma once
// Data objects and helpers shared by the save format, saver and controller tests.
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <string>
#include <tuple>
#include <vector>

#include "engine/storage/paths.h"
#include "toolkit/core/data.h"

namespace core_test {

struct Reward {
  std::int32_t coins = 0;
  std::string label;

  static constexpr std::string_view SerialName = "Reward";
  static constexpr auto Fields() {
    return std::tuple{Trevalin::Field("coins", &Reward::coins), Trevalin::Field("label", &Reward::label)};
  }
  bool operator==(const Reward&) const = default;
};

// One field of every supported kind.
struct Profile : Trevalin::IData {
  bool sounds = false;
  std::int32_t level = 0;
  std::int64_t money = 0;
  float volume = 0;
  double playTime = 0;
  std::string name;
  std::vector<std::int32_t> scores;
  std::vector<bool> flags;
  std::vector<std::int64_t> stamps;
  std::vector<float> speeds;
  std::vector<double> ratios;
  std::vector<std::string> tags;
  Reward daily;
  Reward weekly;
  // Shows whether a load ran Init(): a reader that only fills in the listed fields leaves this at
  // 0.
  int initCalls = 0;  // not saved

  void Init() override {
    ++initCalls;
    level = 1;
    name = "Player";
  }

  static constexpr std::string_view SerialName = "Profile";
  static constexpr auto Fields() {
    using Trevalin::Field;
    return std::tuple{Field("sounds", &Profile::sounds),   Field("level", &Profile::level),
                      Field("money", &Profile::money),     Field("volume", &Profile::volume),
                      Field("playTime", &Profile::playTime), Field("name", &Profile::name),
                      Field("scores", &Profile::scores),   Field("flags", &Profile::flags),
                      Field("stamps", &Profile::stamps),   Field("speeds", &Profile::speeds),
                      Field("ratios", &Profile::ratios),   Field("tags", &Profile::tags),
                      Field("daily", &Profile::daily),     Field("weekly", &Profile::weekly)};
  }

  // Leaves out initCalls, so a loaded object can match the saved one. Floats are compared with ==,
  // so NaN never matches itself and -0.0 equals 0.0; a test that cares about either has to check
  // it separately.
  bool SameFields(const Profile& o) const {
    return std::tie(sounds, level, money, volume, playTime, name, scores, flags, stamps, speeds, ratios, tags, daily,
                    weekly) == std::tie(o.sounds, o.level, o.money, o.volume, o.playTime, o.name, o.scores, o.flags,
                                        o.stamps, o.speeds, o.ratios, o.tags, o.daily, o.weekly);
  }
};

// Values at the edges of each kind: extremes, negative zero, non-ASCII text, empty and repeated strings.
inline Profile SampleProfile() {
  Profile p;
  p.sounds = true;
  p.level = std::numeric_limits<std::int32_t>::min();
  p.money = std::numeric_limits<std::int64_t>::max();
  p.volume = 0.1f;
  p.playTime = -1234.5678901234567;
  p.name = "Zoë \xE2\x98\x85 \"quoted\"\n";
  p.scores = {0, -1, 2147483647, 42};
  p.flags = {true, false, true};
  p.stamps = {std::numeric_limits<std::int64_t>::min(), 0, 1};
  // 1e-38f lies below the smallest normal float, about 1.18e-38, and 3.4e38f just below the
  // largest, about 3.403e38.
  p.speeds = {-0.0f, 1e-38f, 3.4e38f};
  p.ratios = {0.5, 1e308, -2.2250738585072014e-308};
  // The 300-character string is longer than a one-byte, seven-bit length can express: NRBF writes
  // 300 = 2 * 128 + 44 as the bytes AC 02. The second "red" gives a formatter that shares equal
  // strings something to share.
  p.tags = {"red", "", "red", std::string(300, 'x')};
  p.daily = {5, "five"};
  p.weekly = {-7, ""};
  return p;
}

// A folder of its own under the system's temporary folder, removed at the end.
class TempDir {
 public:
  TempDir() {
    static int counter = 0;
    // The process id keeps test programs running side by side apart, and the counter separates
    // folders within one program.
    path_ = std::filesystem::temp_directory_path() /
            ("tapheap-toolkit-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
    // Clears what an earlier process with the same id may have left behind.
    std::filesystem::remove_all(path_);
    std::filesystem::create_directories(path_);
  }
  ~TempDir() {
    // A destructor that throws ends the program, so the overload that reports through an error
    // code is used and a failed removal is dropped.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

inline std::string ReadBytes(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

inline void WriteBytes(const std::filesystem::path& p, const std::string& bytes) {
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out << bytes;
}

// Points the savers' data folder at a temporary folder and leaves the editor mode, for one test.
class DataDirScope {
 public:
  DataDirScope() {
    engine::Paths::SetDataDir(dir_.path());
    engine::Paths::SetEditor(false);
  }
  ~DataDirScope() {
    // The destructor body runs before dir_ is destroyed, so the data folder setting no longer
    // names the temporary folder when that is deleted.
    engine::Paths::SetDataDir({});
    engine::Paths::SetEditor(false);
  }
  const std::filesystem::path& path() const { return dir_.path(); }

 private:
  TempDir dir_;
};

}  // namespace core_test
