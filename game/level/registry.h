#pragma once
// The player's persisted progress. Every getter reads the key-value store and every
// setter writes it, so a value written is seen by the next read anywhere.
// Booleans are stored as 1 or 0 and read as true when the stored value is above 0.
// Stored numbers never wrap: the level index and the money read a stored negative value
// as 0 (with a warning), sums with them saturate at INT32_MAX, and the level index reads
// at most INT32_MAX - 1, so its increment and the level number (index + 1) always fit.
// A change that reads a stored number (a won or skipped level) is one step of the store,
// so that a kill or another writer never loses part of it.
#include <cstdint>
#include <limits>
#include <string>

class Registry {
 public:
  Registry() = delete;

  static constexpr const char* levelKey = "LevelKey";
  static constexpr const char* hardLevelKey = "HardLevelKey";
  static constexpr const char* moneyCountKey = "MoneyCountKey";
  static constexpr const char* tutorialShownKey = "TutorialShownKey";
  static constexpr const char* tutorial2ShownKey = "Tutorial2ShownKey";
  static constexpr const char* tutorial3ShownKey = "Tutorial3ShownKey";
  static constexpr const char* isHardLevelKey = "IsHardLevelKey";
  static constexpr const char* isHardLevelAsked = "IsHardLevelAskedKey";
  // "LevelLost{N}Key", N the zero-based template index.
  static std::string LevelLostKey(int32_t templateIndex);

  static constexpr int32_t kMaxLevelIndex = std::numeric_limits<int32_t>::max() - 1;

  // a + b, held at the int32 limits instead of wrapping.
  static int32_t SaturatedSum(int32_t a, int32_t b);

  // Zero-based index of the level to play (levels won and skipped), 0 to kMaxLevelIndex.
  static int32_t LevelIndex();
  static void SetLevelIndex(int32_t value);
  // A won level: the level index + 1 and the money + `income`, stored together.
  static void RecordWin(int32_t income);
  // Coins that arrive after the win was stored: the money + `coins`, in one step.
  static void AddMoney(int32_t coins);
  // A bought rescue: the money - `price` in one step, only when the money covers it.
  // Returns whether it was taken (a price of 0 or less always is, and changes nothing).
  static bool SpendMoney(int32_t price);
  // Template `templateIndex` has been lost at least once (its map entry offers the replay).
  static bool LevelLost(int32_t templateIndex);
  static void SetLevelLost(int32_t templateIndex);
  // A skipped level: the level index + 1.
  static void SkipLevel();
  // Reserved for a hard-level mode.
  static int32_t HardLevelIndex();
  static void SetHardLevelIndex(int32_t value);
  // 0 or more.
  static int32_t MoneyCount();
  static void SetMoneyCount(int32_t value);

  // The tap, orbit and zoom hints have been completed.
  static bool TutorialShown();
  static void SetTutorialShown(bool value);
  static bool Tutorial2Shown();
  static void SetTutorial2Shown(bool value);
  static bool Tutorial3Shown();
  static void SetTutorial3Shown(bool value);

  // Reserved for a hard-level mode.
  static bool IsHardLevel();
  static void SetIsHardLevel(bool value);
  static bool IsHardLevelAsked();
  static void SetIsHardLevelAsked(bool value);
};
