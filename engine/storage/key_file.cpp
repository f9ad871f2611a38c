/*
 * Keeps a map of text keys to whole numbers in memory and mirrors it to one text file. Load reads
 * and checks the whole file, and renames a damaged one out of the way. Set, Erase and Clear touch
 * memory alone and mark what waits in unsaved_ and cleared_; Save then encodes the full map, not
 * just the changes, and Write puts it in place through a temporary file. Save drops the marks
 * after a successful write, so a failed one can be repeated. Problems the caller should hear about
 * gather in warnings_ until TakeWarnings.
 */
#include "engine/storage/key_file.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstring>
#include <ctime>

#include "engine/storage/broken_file.h"
#include "engine/storage/store.h"

namespace engine {
namespace {

namespace fs = std::filesystem;

// Lower case matters: HexDigit refuses upper-case digits when the file is read back.
constexpr char kHex[] = "0123456789abcdef";

std::string Escape(std::string_view key) {
  std::string out;
  out.reserve(key.size());
  // Unsigned, so the bytes of UTF-8 text are 0x80 and above, not negative, and pass the control
  // byte test below unescaped.
  for (unsigned char c : key) {
    switch (c) {
      case '\\': out += "\\\\"; break;
      case '\t': out += "\\t"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      default:
        if (c < 0x20 || c == 0x7f) {
          out += "\\x";
          // The high half comes first: byte 0x1b gives 1 and 11, written as "\x1b".
          out += kHex[c >> 4];
          out += kHex[c & 0xf];
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  return out;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// The key an escaped field stands for; only the forms Escape writes are accepted, so that
// every key has one spelling.
std::optional<std::string> Unescape(std::string_view text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    // Escape never leaves such a byte raw, so one here means the text was not written by it.
    if (c < 0x20 || c == 0x7f) return std::nullopt;
    if (c != '\\') {
      out += static_cast<char>(c);
      continue;
    }
    // Steps onto the character after the backslash; a backslash that ends the text has none.
    if (++i == text.size()) return std::nullopt;
    switch (text[i]) {
      case '\\': out += '\\'; break;
      case 't': out += '\t'; break;
      case 'n': out += '\n'; break;
      case 'r': out += '\r'; break;
      case 'x': {
        // i stands on the 'x', so the digits are at i + 1 and i + 2; "\x1" at the end of a key is
        // one short.
        if (i + 2 >= text.size()) return std::nullopt;
        const int hi = HexDigit(text[i + 1]), lo = HexDigit(text[i + 2]);
        if (hi < 0 || lo < 0) return std::nullopt;
        const int byte = hi * 16 + lo;
        // "\x41" is 4 * 16 + 1 = 65, a plain 'A' that Escape writes as itself, so this second
        // spelling is refused.
        if (byte >= 0x20 && byte != 0x7f) return std::nullopt;
        // These three have short forms, so "\x09" is refused in favour of "\t".
        if (byte == '\t' || byte == '\n' || byte == '\r') return std::nullopt;
        out += static_cast<char>(byte);
        // Leaves i on the second digit; the loop's own step moves past it.
        i += 2;
        break;
      }
      default: return std::nullopt;
    }
  }
  return out;
}

// A piece of a damaged file as a message shows it: escaped and cut short.
std::string Shown(std::string_view text) {
  constexpr size_t kMax = 40;
  // Cuts before escaping, so no escape is split; the shown text can therefore be longer than kMax
  // characters.
  std::string shown = Escape(text.substr(0, kMax));
  if (text.size() > kMax) shown += "...";
  return "'" + shown + "'";
}

// Reads `text` into `entries`; the reason when it is no key file of ours. Nothing here
// throws: a damaged file is an everyday case and must not depend on exceptions.
std::optional<std::string> Decode(std::string_view text, std::map<std::string, int, std::less<>>& entries) {
  if (text.empty()) return std::string{"it is empty"};
  // Beyond catching a cut-off file, this lets next() count on finding a line break for every line.
  if (text.back() != '\n') return std::string{"its last line is cut off (no line break at the end)"};
  size_t pos = 0;
  int lineNo = 0;
  auto next = [&]() -> std::optional<std::string_view> {
    if (pos >= text.size()) return std::nullopt;
    const size_t end = text.find('\n', pos);
    std::string_view line = text.substr(pos, end - pos);
    pos = end + 1;
    ++lineNo;
    return line;
  };
  auto at = [&](const std::string& what) { return "line " + std::to_string(lineNo) + ": " + what; };

  // The text is not empty, so there is a first line and the result can be used unchecked.
  const auto first = next();
  if (*first != KeyFile::kFormatLine)
    return std::string{"its first line is " + Shown(*first) + ", not '" + std::string(KeyFile::kFormatLine) + "'"};
  while (true) {
    const auto line = next();
    if (!line) return std::string{"it ends after line " + std::to_string(lineNo) + " without its end line"};
    // Keys hold no raw tab, so a line with one is an entry even when its key reads "end 3".
    const size_t tab = line->find('\t');
    if (tab == std::string_view::npos && line->substr(0, 4) == "end ") {
      const std::string_view count = line->substr(4);
      size_t n = 0;
      auto [ptr, ec] = std::from_chars(count.data(), count.data() + count.size(), n);
      // from_chars stops at the first character that does not fit, so the whole field must be used
      // up: "3x" stops at the 'x' and is refused.
      if (ec != std::errc() || ptr != count.data() + count.size() || count.empty())
        return at("the end line " + Shown(*line) + " does not give a number of keys");
      // A key that comes twice is refused below, so the map's size equals the number of entry
      // lines read, and a lost line shows up here.
      if (n != entries.size())
        return at("the end line counts " + std::to_string(n) + " key(s), the file holds " +
                 std::to_string(entries.size()));
      // pos is already past the end line's break, so it equals the size only when nothing follows.
      if (pos != text.size()) return at("there is more after the end line");
      return std::nullopt;
    }
    if (tab == std::string_view::npos) return at(Shown(*line) + " has no tab between key and value");
    const std::string_view escaped = line->substr(0, tab), valueText = line->substr(tab + 1);
    auto key = Unescape(escaped);
    if (!key) return at("the key " + Shown(escaped) + " holds a raw control byte or a bad escape");
    int value = 0;
    auto [ptr, ec] = std::from_chars(valueText.data(), valueText.data() + valueText.size(), value);
    // Told apart from a malformed number for the message: "2147483648" is all digits but one above
    // the largest int.
    if (ec == std::errc::result_out_of_range)
      return at("the value " + Shown(valueText) + " of '" + Escape(*key) + "' does not fit in 32 bits");
    // Catches "12a", where the parse stops at the 'a', and "+5", since from_chars takes no plus
    // sign.
    if (ec != std::errc() || ptr != valueText.data() + valueText.size() || valueText.empty())
      return at("the value " + Shown(valueText) + " of '" + Escape(*key) + "' is not a whole number");
    // emplace keeps the first value and reports false for a repeat. The message uses the escaped
    // text because the key may have been moved from by then.
    if (!entries.emplace(std::move(*key), value).second) return at("the key '" + std::string(escaped) + "' comes twice");
  }
}

// The bytes of `path` into `out`; the reason when they cannot be read. A missing file reads
// as empty, with `missing` set.
std::optional<std::string> ReadAll(const fs::path& path, std::string& out, bool& missing) {
  missing = false;
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ENOENT) {
      missing = true;
      return std::nullopt;
    }
    return std::string("the file cannot be read: ") + std::strerror(errno);
  }
  struct stat st {};
  // Opening a folder for reading succeeds, so it is caught here and not by the open above.
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    // Chosen before close, which may change errno.
    const int error = S_ISDIR(st.st_mode) ? EISDIR : errno != 0 ? errno : EINVAL;
    ::close(fd);
    return std::string("it is not a plain file: ") + std::strerror(error);
  }
  char buf[16384];
  while (true) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0) {
      // A signal came before any byte was read; nothing is lost by asking again.
      if (errno == EINTR) continue;
      const int error = errno;
      ::close(fd);
      return std::string("the file cannot be read: ") + std::strerror(error);
    }
    if (n == 0) break;
    out.append(buf, static_cast<size_t>(n));
  }
  ::close(fd);
  return std::nullopt;
}

// For "keys" this gives ".keys.tmp."; TemporaryPath and RemoveLeftovers share it, so the cleanup
// recognises exactly the names that saves create.
std::string TempPrefix(const fs::path& file) { return "." + file.filename().string() + ".tmp."; }

}  // namespace

KeyFile::KeyFile(fs::path path) : path_(std::move(path)) {}

// Stays in the file's own folder because a rename cannot cross file systems; the process id keeps
// two writers from sharing one temporary.
fs::path KeyFile::TemporaryPath() const {
  return path_.parent_path() / (TempPrefix(path_) + std::to_string(::getpid()));
}

// The map iterates in key order, so equal maps give equal text. One key "a" with value 1 gives the
// format line, "a", a tab and "1", then "end 1".
std::string KeyFile::Encode(const std::map<std::string, int, std::less<>>& entries) {
  std::string text(kFormatLine);
  text += '\n';
  for (auto& [key, value] : entries) {
    text += Escape(key);
    text += '\t';
    text += std::to_string(value);
    text += '\n';
  }
  text += "end " + std::to_string(entries.size()) + "\n";
  return text;
}

void KeyFile::RemoveLeftovers() const {
  const fs::path folder = path_.parent_path().empty() ? fs::path(".") : path_.parent_path();
  const std::string prefix = TempPrefix(path_);
  std::error_code ec;
  // Cleaning up is optional: a folder that cannot be listed just ends the loop, and Load goes on.
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (name.rfind(prefix, 0) != 0) continue;
    const std::string_view digits = std::string_view(name).substr(prefix.size());
    long long pid = 0;
    auto [ptr, pec] = std::from_chars(digits.data(), digits.data() + digits.size(), pid);
    // A name whose ending is not a plain positive number is left alone. Zero and negative numbers
    // must not reach kill, where they mean process groups.
    if (pec != std::errc() || ptr != digits.data() + digits.size() || pid <= 0) continue;
    bool gone = pid == ::getpid();  // this process writes only inside Save
#if !defined(__EMSCRIPTEN__)
    // Signal 0 delivers nothing and just checks that the process exists. EPERM means it runs under
    // another user, so only ESRCH counts as gone.
    gone = gone || (::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH);
#endif
    std::error_code ignored;
    if (gone && it->is_regular_file(ignored)) fs::remove(it->path(), ignored);
  }
}

bool KeyFile::Load() {
  // Reset before reading, so a Load that throws leaves an empty map with nothing waiting to be
  // saved.
  entries_.clear();
  unsaved_.clear();
  cleared_ = false;
  trouble_.clear();
  RemoveLeftovers();
  bool missing = false;
  std::string text;
  if (auto why = ReadAll(path_, text, missing)) throw StoreError("cannot open store " + path_.string() + ": " + *why);
  if (missing) return false;
  const auto damage = Decode(text, entries_);
  // False covers both a good file and a missing one; true is kept for a file moved aside.
  if (!damage) return false;
  // Decode fills the map as it goes, so the entries read before the damage must be dropped.
  entries_.clear();
  const fs::path target = BrokenFileName(path_);
  std::error_code ec;
  fs::rename(path_, target, ec);
  if (ec)
    throw StoreError("store " + path_.string() + " is not usable (" + *damage + ") and could not be moved aside to " +
                     target.string() + ": " + ec.message());
  warnings_.push_back("store " + path_.string() + " is not usable (" + *damage + "); moved it aside to " +
                      target.string() + " and started a fresh store");
  return true;
}

void KeyFile::CheckWritable() const {
  const fs::path temp = TemporaryPath();
  // Uses the same name and flags as Write, so it meets the same obstacles in creating the file;
  // the real store file is not touched.
  const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) {
    const fs::path folder = path_.parent_path().empty() ? fs::path(".") : path_.parent_path();
    throw StoreError("cannot open store " + path_.string() + ": the folder " + folder.string() +
                     " cannot be written: " + std::strerror(errno));
  }
  ::close(fd);
  ::unlink(temp.c_str());
}

std::optional<int> KeyFile::Get(std::string_view key) const {
  if (auto it = entries_.find(key); it != entries_.end()) return it->second;
  return std::nullopt;
}

void KeyFile::Set(std::string_view key, int value) {
  entries_.insert_or_assign(std::string(key), value);
  // Marked even when the value is unchanged. Being a set, unsaved_ counts repeated changes to one
  // key once.
  unsaved_.emplace(key);
}

void KeyFile::Erase(std::string_view key) {
  if (auto it = entries_.find(key); it != entries_.end()) entries_.erase(it);
  // Marked even if the key was absent; Save removes it from disk simply by writing a map without
  // it.
  unsaved_.emplace(key);
}

void KeyFile::Clear() {
  entries_.clear();
  // The clear covers every earlier change, so their marks go; keys set afterwards are marked anew
  // beside cleared_.
  unsaved_.clear();
  cleared_ = true;
}

std::vector<std::string> KeyFile::UnsavedKeys() const {
  std::vector<std::string> keys;
  if (cleared_) keys.push_back("*");
  keys.insert(keys.end(), unsaved_.begin(), unsaved_.end());
  return keys;
}

std::vector<std::string> KeyFile::TakeWarnings() {
  std::vector<std::string> out;
  // The swap leaves warnings_ empty, so each warning is handed out once.
  out.swap(warnings_);
  return out;
}

std::optional<std::string> KeyFile::Write(const std::string& text) const {
  if (!path_.parent_path().empty()) {
    std::error_code ignored;  // a folder that cannot be made shows up as the open's error
    fs::create_directories(path_.parent_path(), ignored);
  }
  const fs::path temp = TemporaryPath();
  const std::string tempName = temp.filename().string();
  auto failure = [&](const std::string& what, int error) { return what + " " + tempName + ": " + std::strerror(error); };
  const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) return failure("cannot create the temporary file", errno);
  auto fail = [&](const std::string& what) {
    // Saved first, because close and unlink may overwrite errno before the message is made.
    const int error = errno;
    ::close(fd);
    ::unlink(temp.c_str());
    return failure(what, error);
  };
  std::string_view rest = text;
  // write may take only part of the data, so the loop carries on from the first byte not yet
  // taken.
  while (!rest.empty()) {
    const ssize_t n = ::write(fd, rest.data(), rest.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return fail("cannot write the temporary file");
    }
    rest.remove_prefix(static_cast<size_t>(n));
  }
  // Must come before the rename, or a crash could leave the store's name on a file whose contents
  // never reached the disk.
  if (::fsync(fd) != 0) return fail("cannot flush the temporary file");
  // Does not go through fail, which would close the same descriptor a second time.
  if (::close(fd) != 0) {
    const int error = errno;
    ::unlink(temp.c_str());
    return failure("cannot close the temporary file", error);
  }
  // Replaces the old file in one step, so a reader finds either the old text or the new.
  if (::rename(temp.c_str(), path_.c_str()) != 0) {
    const int error = errno;
    ::unlink(temp.c_str());
    return failure("cannot replace the file with the temporary file", error);
  }
  // The rename itself reaches the disk with the folder; a folder that cannot be synced
  // still holds the new file.
  const fs::path folder = path_.parent_path().empty() ? fs::path(".") : path_.parent_path();
  const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
  return std::nullopt;
}

bool KeyFile::Save() {
  if (!HasUnsaved()) return true;
  if (auto failed = Write(Encode(entries_))) {
    const std::string& reason = *failed;
    // Warns once per reason: ten saves failing alike on a full disk add one warning, and a
    // different reason adds another.
    if (trouble_ != reason)
      warnings_.push_back("store " + path_.string() + ": cannot save " + std::to_string(UnsavedCount()) +
                          " change(s), keeping them to try again: " + reason);
    trouble_ = reason;
    return false;
  }
  // A non-empty trouble_ means an earlier save failed, so its warning gets a matching all-clear.
  if (!trouble_.empty()) warnings_.push_back("store " + path_.string() + ": the kept changes are saved now");
  unsaved_.clear();
  cleared_ = false;
  trouble_.clear();
  return true;
}

}  // namespace engine
