#include "engine/storage/resources.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>
#include <system_error>

#include "engine/storage/paths.h"

namespace engine {

namespace fs = std::filesystem;

std::string Resources::CheckName(std::string_view name) {
  if (name.empty()) return "the name is empty";
  if (name.find('\0') != std::string_view::npos) return "the name holds a NUL character";
  fs::path p{std::string(name)};
  if (p.has_root_path()) return "the name is an absolute path";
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
  if (!CheckName(name).empty()) return false;
  std::error_code ec;
  return fs::is_regular_file(Path(name), ec);
}

std::optional<std::string> Resources::LoadText(std::string_view name) {
  fs::path path = Path(name);
  std::error_code ec;
  auto status = fs::status(path, ec);
  if (status.type() == fs::file_type::not_found) return std::nullopt;
  if (status.type() == fs::file_type::directory)
    throw std::runtime_error("cannot read resource " + path.string() + ": it is a directory");
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read resource " + path.string() + ": " + std::strerror(errno));
  std::ostringstream text;
  text << in.rdbuf();
  if (in.bad()) throw std::runtime_error("cannot read resource " + path.string() + ": read error");
  return std::move(text).str();
}

std::string Resources::ReadText(std::string_view name) {
  auto text = LoadText(name);
  if (!text) throw std::runtime_error("resource " + Path(name).string() + " does not exist");
  return std::move(*text);
}

}  // namespace engine
