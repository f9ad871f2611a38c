#pragma once
#include <string>
#include <string_view>

namespace Trevalin {

// A file replaced as a whole: bytes go to a temporary file beside it, which Commit flushes
// to disk and renames over the target, so a crash leaves either the old file or the new one.
// Dropped without Commit, the temporary file is removed and the target stays as it was.
// A process killed mid-save leaves its temporary file behind; RemoveStaleTemporaries
// clears those. Failures throw std::system_error naming the file. A commit, like a saver's
// delete, tells engine::web::NoteWrite, so that the web build's browser keeps the file.
class AtomicFile {
 public:
  explicit AtomicFile(std::string path);  // creates the folder if needed and opens the temporary file
  ~AtomicFile();
  AtomicFile(const AtomicFile&) = delete;
  AtomicFile& operator=(const AtomicFile&) = delete;

  void Write(std::string_view bytes);
  void Commit();

 private:
  std::string path_;
  std::string temp_;
  int fd_ = -1;
};

// Removes the temporary files of `path` ("." + its name + ".tmp.<pid>.<n>", beside it)
// that no save in progress owns: those of a process that has ended, and this process's
// own that are no longer open. Other files are never touched. Best effort: a file that
// cannot be removed stays, and nothing is raised.
void RemoveStaleTemporaries(const std::string& path);

// A file opened for reading. Opening fails on a missing file or a folder.
class InputFile {
 public:
  explicit InputFile(std::string path);
  ~InputFile();
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;

  std::string ReadAll();

 private:
  std::string path_;
  int fd_ = -1;
};

}  // namespace Trevalin
