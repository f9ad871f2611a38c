/*
 * Loads two name lists and draws random names and people from them. Both initializers read their
 * sources into optional texts and pass them to Fill, which differs between them only in the
 * splitter it is given. The lists and the initialized flag are static, so another initialization
 * replaces the names for every caller. The getters check the flag, pick a gender if none was
 * given, and end in GetNameByGender.
 */
#include "toolkit/utilities/person_factory.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>

#include "engine/services/log.h"
#include "engine/services/random.h"
#include "engine/storage/resources.h"

namespace Trevalin {

namespace {

constexpr std::string_view kNotInitialized = "Not initialized. Initialization required.";
constexpr std::string_view kMaleFailed = " is Empty. Male name Initialization Failed.";
constexpr std::string_view kFemaleFailed = " is Empty. Female name Initialization Failed.";

// The file's text; nothing when there is no readable file.
std::optional<std::string> ReadFile(const std::string& path) {
  std::error_code ec;
  // With the error code, a path that can't be examined gives false instead of throwing.
  if (!std::filesystem::is_regular_file(path, ec)) return std::nullopt;
  // Binary mode keeps carriage returns as they are on disk, so FileLines sees the same bytes on
  // each platform.
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream text;
  text << in.rdbuf();
  if (in.bad()) return std::nullopt;
  return std::move(text).str();
}

// The resource's text; nothing when it is missing, badly named or unreadable.
std::optional<std::string> ReadResource(const std::string& name) {
  // A failed load is logged here and becomes an absent text, for which Fill then logs its own
  // message, so initialization goes on with the other list.
  try {
    return engine::Resources::LoadText(name);
  } catch (const std::exception& e) {
    engine::Log::Error(e.what());
    return std::nullopt;
  }
}

std::vector<std::string> FileLines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\n' && text[i] != '\r') continue;
    lines.push_back(text.substr(start, i - start));
    // Steps over the LF of a CRLF pair so it doesn't end a second, empty line. In "Ann\r\nBob" the
    // CR at 3 stores "Ann", i moves to 4 and the next line starts at 5. Blank lines between names
    // still become empty names.
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    start = i + 1;
  }
  if (start < text.size()) lines.push_back(text.substr(start));
  return lines;
}

std::vector<std::string> ResourcePieces(const std::string& text) {
  std::vector<std::string> pieces;
  std::size_t start = 0;
  for (std::size_t at; (at = text.find('\n', start)) != std::string::npos; start = at + 1)
    pieces.push_back(text.substr(start, at - start));
  // Runs even when nothing is left after the last LF: "Ann\nBob\n" gives "Ann", "Bob" and "".
  pieces.push_back(text.substr(start));
  return pieces;
}

// Editors often save UTF-8 with a byte-order mark; it is no part of the first name.
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// An absent or empty source leaves the list empty and logs the failure.
void Fill(std::vector<std::string>& list, const std::optional<std::string>& text, const std::string& path,
          std::string_view failure, std::vector<std::string> (*split)(const std::string&)) {
  const bool marked = text && text->starts_with(kByteOrderMark);
  // A marked text counts as empty at exactly the mark's 3 bytes, an unmarked one at 0.
  if (!text || text->size() == (marked ? kByteOrderMark.size() : 0)) {
    engine::Log::Error(path + std::string(failure));
    return;
  }
  list = split(marked ? text->substr(kByteOrderMark.size()) : *text);
}

}  // namespace

std::string Person::ToString() const {
  std::string genderText;
  switch (gender) {
    case Trevalin::Gender::Male: genderText = "Male"; break;
    case Trevalin::Gender::Female: genderText = "Female"; break;
    // A value without a name reads as its number, never as a gender it is not.
    default: genderText = std::to_string(static_cast<std::int32_t>(gender)); break;
  }
  return "Name: " + name + ", Gender: " + genderText;
}

// The female path comes first; swapped arguments would compile and exchange the lists.
void PersonFactory::Initialize(const std::string& femaleNamePath, const std::string& maleNamePath) {
  isInitialized = false;
  maleNames.clear();
  femaleNames.clear();
  Fill(maleNames, ReadFile(maleNamePath), maleNamePath, kMaleFailed, FileLines);
  Fill(femaleNames, ReadFile(femaleNamePath), femaleNamePath, kFemaleFailed, FileLines);
  // Set even when a source failed, so the flag means that loading was attempted, not that names
  // exist; GetNameByGender handles an empty list itself.
  isInitialized = true;
}

void PersonFactory::InitializeWithResources(const std::string& femaleNamePath, const std::string& maleNamePath) {
  isInitialized = false;
  maleNames.clear();
  femaleNames.clear();
  // Both resources are read before either list is filled, so load errors are logged ahead of the
  // "is Empty" messages.
  const std::optional<std::string> female = ReadResource(femaleNamePath);
  const std::optional<std::string> male = ReadResource(maleNamePath);
  Fill(maleNames, male, maleNamePath, kMaleFailed, ResourcePieces);
  Fill(femaleNames, female, femaleNamePath, kFemaleFailed, ResourcePieces);
  isInitialized = true;
}

bool PersonFactory::CheckInitialized() {
  if (!isInitialized) engine::Log::Info(kNotInitialized);
  return isInitialized;
}

Gender PersonFactory::GetRandomGender(std::int32_t min, std::int32_t max) {
  // The default bounds 0 and 10 draw 0 to 9, five even and five odd, so both genders are equally
  // likely. An odd count tilts the odds: 0 to 3 draws 0, 1 or 2, male two times in three.
  const int draw = engine::Random::Range(std::max(min, 0), std::max(max, 0));
  return draw % 2 == 0 ? Gender::Male : Gender::Female;
}

std::optional<Person> PersonFactory::GetRandomPerson(std::int32_t min, std::int32_t max) {
  if (!CheckInitialized()) return std::nullopt;
  return GetPersonByGender(GetRandomGender(min, max));
}

std::optional<std::string> PersonFactory::GetRandomName(std::int32_t min, std::int32_t max) {
  if (!CheckInitialized()) return std::nullopt;
  return GetNameByGender(GetRandomGender(min, max));
}

std::optional<Person> PersonFactory::GetPersonByGender(Gender gender) {
  if (!CheckInitialized()) return std::nullopt;
  std::optional<std::string> name = GetNameByGender(gender);
  // An empty list gives no person at all rather than one without a name.
  if (!name) return std::nullopt;
  Person person;
  person.SetGender(gender);
  person.SetName(std::move(*name));
  return person;
}

std::optional<std::string> PersonFactory::GetNameByGender(Gender gender) {
  if (!CheckInitialized()) return std::nullopt;
  // Any value other than Male, even one outside the enum, draws from the female list.
  const std::vector<std::string>& list = gender != Gender::Male ? femaleNames : maleNames;
  if (list.empty()) return std::nullopt;
  return list[static_cast<std::size_t>(engine::Random::Range(0, static_cast<int>(list.size())))];
}

}  // namespace Trevalin
