/*
 * Reads whole regular files under a size limit and finds resources by name below the content
 * folder. A name passes CheckName before Path joins it to that folder; ReadText calls LoadText,
 * which calls ReadRegularFile. An absent resource is an empty optional from LoadText and an
 * exception from ReadText, while other read failures pass through both as FileReadError.
 */
#include "engine/storage/resources.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>

#include "engine/storage/paths.h"

namespace engine {

namespace fs = std::filesystem;

namespace {

// Goes by the first letter alone, in lower case: "image" gets "an", "resource file" gets "a".
std::string Article(std::string_view what) {
  const bool vowel = !what.empty() && std::string_view("aeiou").find(what[0]) != std::string_view::npos;
  return std::string(vowel ? "an " : "a ") + std::string(what);
}

// "a directory", "a named pipe (FIFO)", ... for a file that is not a regular file.
std::string KindOf(mode_t mode) {
  if (S_ISDIR(mode)) return "a directory";
  if (S_ISFIFO(mode)) return "a named pipe (FIFO)";
  if (S_ISCHR(mode)) return "a character device";
  if (S_ISBLK(mode)) return "a block device";
  if (S_ISSOCK(mode)) return "a socket";
  return "not a regular file";
}

// The given mode is that of a link's target, so lstat looks at the path itself to name the link
// too: "is a link to /dev/null, a character device, not a resource file".
[[noreturn]] void NotRegular(const fs::path& path, mode_t mode, std::string_view what) {
  std::string reason = "is ";
  struct stat link {};
  if (::lstat(path.c_str(), &link) == 0 && S_ISLNK(link.st_mode)) {
    std::error_code ec;
    const fs::path target = fs::read_symlink(path, ec);
    reason += "a link to " + (ec ? std::string("something") : target.string()) + ", ";
  }
  reason += KindOf(mode) + ", not " + Article(what);
  throw FileReadError(path, FileReadError::Kind::NotRegular, reason);
}

// Names no actual size, because reading stops once the limit is passed.
std::string TooLarge(std::string_view what, size_t maxBytes) {
  return "the " + std::string(what) + " is more than the limit of " + std::to_string(maxBytes) + " bytes";
}

// Closes the file on every way out of ReadRegularFile, including the throws.
struct Descriptor {
  int fd = -1;
  ~Descriptor() {
    if (fd >= 0) ::close(fd);
  }
};

}  // namespace

// The base class is built first, so its message copies the reason before reason_ takes it over.
FileReadError::FileReadError(const fs::path& path, Kind kind, std::string reason)
    : std::runtime_error(path.string() + ": " + reason), kind_(kind), reason_(std::move(reason)) {}

std::string ReadRegularFile(const fs::path& path, size_t maxBytes, std::string_view what) {
  const std::string noun(what);
  // Looked at before it is opened: opening a device may do something of its own.
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) {
    const int error = errno;
    throw FileReadError(path, error == ENOENT ? FileReadError::Kind::Missing : FileReadError::Kind::Unreadable,
                        "cannot open the " + noun + ": " + std::strerror(error));
  }
  if (!S_ISREG(st.st_mode)) NotRegular(path, st.st_mode, what);
  // Refuses by the reported size before opening; the count while reading covers a file that grows
  // later.
  if (static_cast<uintmax_t>(st.st_size) > maxBytes)
    throw FileReadError(path, FileReadError::Kind::TooLarge,
                        "the " + noun + " is " + std::to_string(st.st_size) + " bytes, more than the limit of " +
                            std::to_string(maxBytes));
  // Without blocking, in case a pipe took the file's place since the look above.
  Descriptor file;
  file.fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (file.fd < 0) {
    const int error = errno;
    throw FileReadError(path, error == ENOENT ? FileReadError::Kind::Missing : FileReadError::Kind::Unreadable,
                        "cannot open the " + noun + ": " + std::strerror(error));
  }
  // Checks the file actually opened, which may differ from the one stat saw, and refreshes st for
  // the size used below.
  if (::fstat(file.fd, &st) != 0 || !S_ISREG(st.st_mode)) NotRegular(path, st.st_mode, what);

  // At most one byte past the bound, whatever the file does meanwhile.
  std::string text;
  text.reserve(std::min(static_cast<size_t>(st.st_size), maxBytes) + 1);
  char buffer[1 << 16];
  // Not "<": a file of exactly maxBytes needs one more read to tell its end from further data.
  while (text.size() <= maxBytes) {
    const ssize_t n = ::read(file.fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      throw FileReadError(path, FileReadError::Kind::Unreadable,
                          "cannot read the " + noun + ": " + std::strerror(errno));
    }
    if (n == 0) break;
    text.append(buffer, static_cast<size_t>(n));
  }
  if (text.size() > maxBytes) throw FileReadError(path, FileReadError::Kind::TooLarge, TooLarge(what, maxBytes));
  return text;
}

std::string Resources::CheckName(std::string_view name) {
  if (name.empty()) return "the name is empty";
  // The system calls take C strings and would stop at the NUL, opening a shorter name than the one
  // checked.
  if (name.find('\0') != std::string_view::npos) return "the name holds a NUL character";
  fs::path p{std::string(name)};
  // Joining an absolute path with "/" discards the left side, so the content folder would be lost.
  if (p.has_root_path()) return "the name is an absolute path";
  // Compares whole parts, so "a..b" passes and "a/../b" does not.
  for (const auto& part : p)
    if (part == "..") return "the name has a '..' part";
  return {};
}

fs::path Resources::Path(std::string_view name) {
  if (std::string why = CheckName(name); !why.empty())
    throw BadResourceName("bad resource name '" + std::string(name) + "': " + why);
  return Paths::ContentDir() / fs::path(std::string(name));
}

bool Resources::Exists(std::string_view name) {
  // Answers false for a bad name, where Path would throw.
  if (!CheckName(name).empty()) return false;
  std::error_code ec;
  return fs::is_regular_file(Path(name), ec);
}

std::optional<std::string> Resources::LoadText(std::string_view name, size_t maxBytes) {
  // Outside the try, so a bad name raises BadResourceName and is never taken for an absent file.
  const fs::path path = Path(name);
  try {
    return ReadRegularFile(path, maxBytes, "resource file");
  } catch (const FileReadError& e) {
    // A dangling link is something there that cannot be read, not an absent file.
    std::error_code ec;
    if (e.kind() == FileReadError::Kind::Missing && !fs::is_symlink(fs::symlink_status(path, ec))) return std::nullopt;
    throw;
  }
}

std::string Resources::ReadText(std::string_view name, size_t maxBytes) {
  auto text = LoadText(name, maxBytes);
  if (!text) throw std::runtime_error("resource " + Path(name).string() + " does not exist");
  return std::move(*text);
}

}  // namespace engine
