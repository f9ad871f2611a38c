/*
 * Replaces files as a whole and reads them back over POSIX descriptors. An AtomicFile opens a
 * uniquely named temporary file, takes bytes through Write, and swaps it in at Commit; fd_ stays
 * non-negative until then, which tells the destructor whether to discard the file. The names carry
 * the writer's process id, and a mutex-guarded set lists the ones open in this process.
 * RemoveStaleTemporaries uses both to tell leftovers from saves in progress.
 */
#include "toolkit/core/file_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <charconv>
#include <csignal>
#include <filesystem>
#include <mutex>
#include <set>
#include <limits>
#include <optional>
#include <string_view>
#include <system_error>

#include "engine/storage/web_persist.h"

namespace Trevalin {
namespace {

[[noreturn]] void Raise(int error, const std::string& what) { throw std::system_error(error, std::generic_category(), what); }

// The one statement of the temporary files' names: "." + target name + ".tmp.", then the
// writing process's id, ".", and a counter.
std::string TempPrefixFor(const std::filesystem::path& target) { return "." + target.filename().string() + ".tmp."; }

// For "saves/data.json" in process 42 the first result is "saves/.data.json.tmp.42.0". The counter
// keeps two saves of the same target apart within one process.
std::string TempPathFor(const std::string& path) {
  static std::atomic<unsigned> counter{0};
  const std::filesystem::path p(path);
  std::string name = TempPrefixFor(p);
  name += std::to_string(::getpid());
  name += ".";
  name += std::to_string(counter.fetch_add(1));
  return (p.parent_path() / name).string();
}

// The process id in a temporary file's name, when the name has the form above.
std::optional<pid_t> WriterOf(std::string_view name, std::string_view prefix) {
  if (name.substr(0, prefix.size()) != prefix) return std::nullopt;
  name.remove_prefix(prefix.size());
  const size_t dot = name.find('.');
  if (dot == std::string_view::npos || dot == 0 || dot + 1 == name.size()) return std::nullopt;
  long long pid = 0;
  auto [end, ec] = std::from_chars(name.data(), name.data() + dot, pid);
  // The whole stretch before the dot must be digits, so "12x.3" is refused. Zero and negative ids
  // are refused because kill would take them as process groups.
  if (ec != std::errc() || end != name.data() + dot || pid <= 0 || pid > std::numeric_limits<pid_t>::max())
    return std::nullopt;
  for (char c : name.substr(dot + 1))
    if (c < '0' || c > '9') return std::nullopt;
  return static_cast<pid_t>(pid);
}

// Signal 0 delivers nothing and only tests for the process. Other errors, such as EPERM for
// another user's process, mean that it exists, so only ESRCH counts as gone.
bool ProcessGone(pid_t pid) { return ::kill(pid, 0) != 0 && errno == ESRCH; }

// Temporary files this process has open, so that cleaning never takes one from under a save.
struct OpenTemporaries {
  std::mutex mutex;
  std::set<std::string> paths;
};
OpenTemporaries& Open() {
  static OpenTemporaries open;
  return open;
}
void Track(const std::string& temp) {
  std::lock_guard lock(Open().mutex);
  Open().paths.insert(temp);
}
void Untrack(const std::string& temp) {
  std::lock_guard lock(Open().mutex);
  Open().paths.erase(temp);
}
bool IsOpenHere(const std::string& temp) {
  std::lock_guard lock(Open().mutex);
  return Open().paths.count(temp) > 0;
}

}  // namespace

// temp_ is computed from path_, not from the moved-from parameter, so path_ must stay declared
// before temp_ in the class.
AtomicFile::AtomicFile(std::string path) : path_(std::move(path)), temp_(TempPathFor(path_)) {
  const auto folder = std::filesystem::path(path_).parent_path();
  if (!folder.empty()) {
    std::error_code ignored;  // a folder that cannot be made shows up as the open's error
    std::filesystem::create_directories(folder, ignored);
  }
  // O_EXCL makes the open fail on an existing file instead of writing into one that belongs to
  // another save.
  fd_ = ::open(temp_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd_ < 0) Raise(errno, "cannot create " + temp_);
  Track(temp_);
}

AtomicFile::~AtomicFile() {
  if (fd_ >= 0) {
    ::close(fd_);
    ::unlink(temp_.c_str());
  }
  Untrack(temp_);
}

void RemoveStaleTemporaries(const std::string& path) {
  const std::filesystem::path target(path);
  const std::filesystem::path folder = target.parent_path().empty() ? "." : target.parent_path();
  const std::string prefix = TempPrefixFor(target);
  const pid_t self = ::getpid();
  std::error_code ec;
  std::filesystem::directory_iterator it(folder, ec), end;
  for (; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    const auto writer = WriterOf(name, prefix);
    if (!writer) continue;
    const std::string temp = (folder / name).string();
    // The set holds names as TempPathFor builds them. For a bare file name that has no leading
    // "./", whereas `folder` would add one, so the lookup goes through parent_path.
    const bool stale = *writer == self ? !IsOpenHere((target.parent_path() / name).string()) : ProcessGone(*writer);
    if (stale && it->is_regular_file(ec)) ::unlink(temp.c_str());
  }
}

void AtomicFile::Write(std::string_view bytes) {
  while (!bytes.empty()) {
    // write may take fewer bytes than offered; the loop drops what was taken and offers the rest.
    // An interrupted call took nothing and is simply repeated.
    const ssize_t n = ::write(fd_, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      Raise(errno, "cannot write " + temp_);
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}

void AtomicFile::Commit() {
  // The contents must reach the disk before the rename, or a crash could leave the target's name
  // on incomplete data. If this throws, fd_ is still set and the destructor removes the temporary
  // file.
  if (::fsync(fd_) != 0) Raise(errno, "cannot flush " + temp_);
  const int fd = fd_;
  // From here the destructor no longer cleans up, which prevents a second close of the same
  // descriptor. The failure branches below therefore unlink the temporary file themselves.
  fd_ = -1;
  if (::close(fd) != 0) {
    // Saved first, because unlink may overwrite errno.
    const int error = errno;
    ::unlink(temp_.c_str());
    Raise(error, "cannot close " + temp_);
  }
  if (::rename(temp_.c_str(), path_.c_str()) != 0) {
    const int error = errno;
    ::unlink(temp_.c_str());
    Raise(error, "cannot replace " + path_);
  }
  // Make the rename itself durable; a folder that cannot be synced still holds the new file.
  auto folder = std::filesystem::path(path_).parent_path();
  if (folder.empty()) folder = ".";
  const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
  engine::web::NoteWrite();  // the browser keeps the new file too
}

InputFile::InputFile(std::string path) : path_(std::move(path)) {
  fd_ = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd_ < 0) Raise(errno, "cannot open " + path_);
  struct stat st {};
  // Opening a folder read-only succeeds, so the file type has to be checked separately. The
  // destructor does not run when a constructor throws, hence the close by hand.
  if (::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode)) {
    const int error = S_ISDIR(st.st_mode) ? EISDIR : errno != 0 ? errno : EINVAL;
    ::close(fd_);
    fd_ = -1;
    Raise(error, "cannot open " + path_);
  }
}

InputFile::~InputFile() {
  if (fd_ >= 0) ::close(fd_);
}

std::string InputFile::ReadAll() {
  std::string out;
  char buf[65536];
  while (true) {
    // A short read is not the end of the file; only a return of 0 is.
    const ssize_t n = ::read(fd_, buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      Raise(errno, "cannot read " + path_);
    }
    if (n == 0) return out;
    out.append(buf, static_cast<std::size_t>(n));
  }
}

}  // namespace Trevalin
