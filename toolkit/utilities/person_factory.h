#pragma once
// Random people (a name and a gender) drawn from a male and a female name list, loaded
// once from two text files or two text resources (content/, e.g. "names/male.txt").
// Getters before any initializer log "Not initialized. Initialization required." and give
// nothing; a missing or empty source logs "<path> is Empty. Male name Initialization
// Failed." (or Female) and leaves that list empty, and a draw from an empty list gives
// nothing. A UTF-8 byte-order mark at the start of a source is dropped (a source of only
// the mark is empty). Main thread only.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Trevalin {

enum class Gender : std::int32_t { Male = 0, Female = 1 };

class Person {
 public:
  const std::string& Name() const { return name; }
  void SetName(std::string value) { name = std::move(value); }
  Trevalin::Gender Gender() const { return gender; }
  void SetGender(Trevalin::Gender value) { gender = value; }

  // "Name: <name>, Gender: <Male|Female>"; a gender value outside the two reads as its number.
  std::string ToString() const;

 private:
  std::string name;
  Trevalin::Gender gender = Trevalin::Gender::Male;
};

class PersonFactory {
 public:
  // Text files: lines split at CRLF, LF or CR; a final line break adds no empty name.
  static void Initialize(const std::string& femaleNamePath, const std::string& maleNamePath);
  // Text resources: split at every LF only, so a final LF adds an empty last name and
  // carriage returns stay in the names.
  static void InitializeWithResources(const std::string& femaleNamePath, const std::string& maleNamePath);

  static std::optional<Person> GetRandomPerson(std::int32_t min = 0, std::int32_t max = 10);
  static std::optional<Person> GetPersonByGender(Gender gender);
  static std::optional<std::string> GetNameByGender(Gender gender);
  static std::optional<std::string> GetRandomName(std::int32_t min = 0, std::int32_t max = 10);

  static const std::vector<std::string>& MaleNames() { return maleNames; }
  static const std::vector<std::string>& FemaleNames() { return femaleNames; }
  static bool IsInitialized() { return isInitialized; }

 private:
  // Bounds raised to 0, a draw from min to max excluded, its parity: 0 male, 1 female.
  static Gender GetRandomGender(std::int32_t min, std::int32_t max);
  static bool CheckInitialized();

  static inline std::vector<std::string> maleNames;
  static inline std::vector<std::string> femaleNames;
  static inline bool isInitialized = false;
};

}  // namespace Trevalin
