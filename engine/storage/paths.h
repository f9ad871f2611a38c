#pragma once
#include <filesystem>
#include <string>

namespace engine {

// Where the game keeps its files. Set once at start-up from --data-dir, else
// $XDG_DATA_HOME/tapheap, else ~/.local/share/tapheap; in the web build "/tapheap", which
// the browser keeps (web_persist.h). Created on first use.
class Paths {
 public:
  static std::filesystem::path DataDir();
  static void SetDataDir(const std::filesystem::path& dir);  // empty: back to the default
  static std::filesystem::path DefaultDataDir();

  // The editor flag: the toolkit's savers then write under Assets/ of the working directory.
  static bool IsEditor();
  static void SetEditor(bool editor);

  // The content/ folder of authored data (resources by name). Unless set, found beside the
  // running program: <dir>/content, <dir>/../content, then <dir>/../share/tapheap/content
  // (installed), where <dir> holds the program; "content" when none of them exists.
  static std::filesystem::path ContentDir();
  static void SetContentDir(const std::filesystem::path& dir);
  // The assets/ folder that the build's tools bake (sound cues, symbol pictures), found the
  // same way as content/.
  static std::filesystem::path AssetsDir();
  static void SetAssetsDir(const std::filesystem::path& dir);
  // The folder of the running program (empty when it cannot be told).
  static std::filesystem::path ProgramDir();

  // Whether a write to `path`, however spelled (relative, through links, "." and ".."), or
  // a hard link to it, would reach the file `file`.
  static bool Reaches(const std::filesystem::path& path, const std::filesystem::path& file);
};

}  // namespace engine
