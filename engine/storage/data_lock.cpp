#include "engine/storage/data_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <system_error>

namespace engine {
namespace {

namespace fs = std::filesystem;

struct LockState {
  int fd = -1;
  fs::path dir;
};

LockState& S() {
  static LockState s;
  return s;
}

fs::path Identity(const fs::path& dir) {
  std::error_code ec;
  fs::path canonical = fs::weakly_canonical(fs::absolute(dir, ec), ec);
  return ec ? dir.lexically_normal() : canonical;
}

std::string ReadHolder(int fd) {
  char buf[32] = {};
  ssize_t n = pread(fd, buf, sizeof buf - 1, 0);
  std::string text = n > 0 ? std::string(buf, static_cast<size_t>(n)) : std::string();
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
  bool digits = !text.empty() && text.find_first_not_of("0123456789") == std::string::npos;
  return digits ? text : std::string();
}

}  // namespace

void DataDirLock::Acquire(const fs::path& dir) {
  auto& s = S();
  const fs::path id = Identity(dir);
  if (s.fd >= 0 && s.dir == id) return;
  const fs::path file = dir / kFileName;
  // O_CLOEXEC: a child process must not inherit (and so keep) the lock.
  int fd = open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
  if (fd < 0 && (errno == EACCES || errno == EROFS || errno == EPERM)) {
    // A directory this process may not write: lock a lock file that is there read-only,
    // else go on without one; the store cannot be written there either and says why.
    fd = open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return;
  }
  if (fd < 0)
    throw DataDirBusy("cannot lock the data directory " + dir.string() + ": cannot open " + file.string() + ": " +
                      std::strerror(errno));
  int rc;
  do rc = flock(fd, LOCK_EX | LOCK_NB);
  while (rc != 0 && errno == EINTR);
  if (rc != 0) {
    const int err = errno;
    const std::string holder = ReadHolder(fd);
    close(fd);
    if (err == EWOULDBLOCK)
      throw DataDirBusy("another game holds the data directory " + dir.string() +
                        (holder.empty() ? std::string() : " (process " + holder + ")") +
                        "; close it first, or start this one with another --data-dir");
    throw DataDirBusy("cannot lock the data directory " + dir.string() + ": " + std::strerror(err));
  }
  Release();
  const std::string pid = std::to_string(getpid()) + "\n";
  // The process id is only for the message: a lock file that cannot take it still locks.
  if (ftruncate(fd, 0) != 0 || pwrite(fd, pid.data(), pid.size(), 0) < 0) {
  }
  s.fd = fd;
  s.dir = id;
}

void DataDirLock::Release() {
  auto& s = S();
  if (s.fd >= 0) close(s.fd);  // closing the descriptor drops the lock
  s.fd = -1;
  s.dir.clear();
}

fs::path DataDirLock::Held() { return S().dir; }

}  // namespace engine
