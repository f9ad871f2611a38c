/*
 * Maps the player's progress onto named entries of engine::Store and keeps no copy of the values.
 * Plain setters write what they are given, while a change that depends on the stored number (a
 * win, added coins, a purchase, a skip) hands Store::Update a function that computes the new value
 * from the old one. Limits are applied when a value is read: AsCount turns negatives into 0 and
 * the level index is capped, so the setters do not check their argument.
 */
#include "game/level/registry.h"

#include <algorithm>
#include <map>
#include <optional>
#include <string>

#include "engine/services/log.h"
#include "engine/storage/store.h"

namespace {

int32_t ReadInt(const char* key) { return engine::Store::GetInt(key, 0); }
void WriteInt(const char* key, int32_t value) { engine::Store::SetInt(key, value); }
// A stored negative count is read as 0; the warning is given once per key and value, as
// the registry is read many times a scene.
int32_t AsCount(const char* key, int32_t value) {
  if (value >= 0) return value;
  static std::map<std::string, int32_t> warned;
  auto [it, fresh] = warned.try_emplace(key, value);
  // Just the last warned value is remembered for a key: reads of -3, -3 and -5 log twice, and a
  // later -3 logs again.
  if (fresh || it->second != value) {
    it->second = value;
    engine::Log::Warning(std::string("Registry: stored ") + key + " is " + std::to_string(value) +
                         ", below 0; reading it as 0");
  }
  return 0;
}
int32_t ReadCount(const char* key) { return AsCount(key, ReadInt(key)); }
// An absent entry counts as 0, so the first win stores 1. The cap comes before the + 1: a stored
// INT32_MAX is first lowered to INT32_MAX - 1, where adding straight away would overflow.
int32_t NextLevelIndex(std::optional<int> stored) {
  return std::min(AsCount(Registry::levelKey, stored.value_or(0)), Registry::kMaxLevelIndex) + 1;
}
// A missing or negative entry reads as false, without the warning that counts give.
bool ReadBool(const char* key) { return engine::Store::GetInt(key, 0) > 0; }
void WriteBool(const char* key, bool value) { engine::Store::SetInt(key, value ? 1 : 0); }

}  // namespace

int32_t Registry::SaturatedSum(int32_t a, int32_t b) {
  // Added in 64 bits, where two int32 values cannot overflow: 2147483647 + 10 gives 2147483657,
  // which the clamp brings back to 2147483647.
  const int64_t sum = int64_t{a} + b;
  return static_cast<int32_t>(std::clamp<int64_t>(sum, std::numeric_limits<int32_t>::min(),
                                                  std::numeric_limits<int32_t>::max()));
}

int32_t Registry::LevelIndex() { return std::min(ReadCount(levelKey), kMaxLevelIndex); }
void Registry::SetLevelIndex(int32_t value) { WriteInt(levelKey, value); }
void Registry::RecordWin(int32_t income) {
  engine::Store::Update({{levelKey, NextLevelIndex},
                         {moneyCountKey, [income](std::optional<int> stored) {
                            return SaturatedSum(AsCount(moneyCountKey, stored.value_or(0)), income);
                          }}});
}
void Registry::AddMoney(int32_t coins) {
  engine::Store::Update({{moneyCountKey, [coins](std::optional<int> stored) {
                            return SaturatedSum(AsCount(moneyCountKey, stored.value_or(0)), coins);
                          }}});
}
bool Registry::SpendMoney(int32_t price) {
  if (price <= 0) return true;
  bool taken = false;
  // The function reports through `taken`, which is read after Update returns. With 50 stored, a
  // price of 30 leaves 20 and gives true; a price of 60 writes 50 back and gives false.
  engine::Store::Update({{moneyCountKey, [price, &taken](std::optional<int> stored) {
                            const int32_t money = AsCount(moneyCountKey, stored.value_or(0));
                            taken = money >= price;
                            return taken ? money - price : money;
                          }}});
  return taken;
}
std::string Registry::LevelLostKey(int32_t templateIndex) {
  return "LevelLost" + std::to_string(templateIndex) + "Key";
}
bool Registry::LevelLost(int32_t templateIndex) { return ReadBool(LevelLostKey(templateIndex).c_str()); }
void Registry::SetLevelLost(int32_t templateIndex) { WriteBool(LevelLostKey(templateIndex).c_str(), true); }
void Registry::SkipLevel() { engine::Store::Update({{levelKey, NextLevelIndex}}); }
// Unlike LevelIndex, this returns the stored number as it is: a negative value passes through and
// no cap applies.
int32_t Registry::HardLevelIndex() { return ReadInt(hardLevelKey); }
void Registry::SetHardLevelIndex(int32_t value) { WriteInt(hardLevelKey, value); }
int32_t Registry::MoneyCount() { return ReadCount(moneyCountKey); }
void Registry::SetMoneyCount(int32_t value) { WriteInt(moneyCountKey, value); }

bool Registry::TutorialShown() { return ReadBool(tutorialShownKey); }
void Registry::SetTutorialShown(bool value) { WriteBool(tutorialShownKey, value); }
bool Registry::Tutorial2Shown() { return ReadBool(tutorial2ShownKey); }
void Registry::SetTutorial2Shown(bool value) { WriteBool(tutorial2ShownKey, value); }
bool Registry::Tutorial3Shown() { return ReadBool(tutorial3ShownKey); }
void Registry::SetTutorial3Shown(bool value) { WriteBool(tutorial3ShownKey, value); }

bool Registry::IsHardLevel() { return ReadBool(isHardLevelKey); }
void Registry::SetIsHardLevel(bool value) { WriteBool(isHardLevelKey, value); }
bool Registry::IsHardLevelAsked() { return ReadBool(isHardLevelAsked); }
void Registry::SetIsHardLevelAsked(bool value) { WriteBool(isHardLevelAsked, value); }
