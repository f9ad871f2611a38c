/*
 * Checks how player progress is kept in the key-value store. Values are written through Registry
 * and read raw from engine::Store, or the other way round, which pins both the key names and the
 * encoding that existing profiles depend on. The limits show up on reading: a negative level or
 * money value reads as 0 and the largest level index as one less, while the stored number stays as
 * it was.
 */
#include "game/level/registry.h"

#include <gtest/gtest.h>

#include <limits>

#include "engine/storage/store.h"
#include "tests/game/game_fixture.h"

namespace {

using RegistryTest = gametest::GameTest;

TEST_F(RegistryTest, FreshProfileReadsZeroAndFalse) {
  EXPECT_EQ(Registry::LevelIndex(), 0);
  EXPECT_EQ(Registry::MoneyCount(), 0);
  EXPECT_EQ(Registry::HardLevelIndex(), 0);
  EXPECT_FALSE(Registry::TutorialShown());
  EXPECT_FALSE(Registry::Tutorial2Shown());
  EXPECT_FALSE(Registry::Tutorial3Shown());
  EXPECT_FALSE(Registry::IsHardLevel());
  EXPECT_FALSE(Registry::IsHardLevelAsked());
}

TEST_F(RegistryTest, EachPropertyUsesItsKeyAndEncoding) {
  struct IntCase {
    const char* key;
    void (*set)(int32_t);
    int32_t (*get)();
  };
  const IntCase ints[] = {
      {"LevelKey", Registry::SetLevelIndex, Registry::LevelIndex},
      {"HardLevelKey", Registry::SetHardLevelIndex, Registry::HardLevelIndex},
      {"MoneyCountKey", Registry::SetMoneyCount, Registry::MoneyCount},
  };
  for (const IntCase& c : ints) {
    SCOPED_TRACE(c.key);
    c.set(41);
    // The fallback 99 differs from the value written, so a setter that used another key would fail
    // here.
    EXPECT_EQ(engine::Store::GetInt(c.key, 99), 41);
    EXPECT_EQ(c.get(), 41);
  }

  struct BoolCase {
    const char* key;
    void (*set)(bool);
    bool (*get)();
  };
  const BoolCase bools[] = {
      {"TutorialShownKey", Registry::SetTutorialShown, Registry::TutorialShown},
      {"Tutorial2ShownKey", Registry::SetTutorial2Shown, Registry::Tutorial2Shown},
      {"Tutorial3ShownKey", Registry::SetTutorial3Shown, Registry::Tutorial3Shown},
      {"IsHardLevelKey", Registry::SetIsHardLevel, Registry::IsHardLevel},
      {"IsHardLevelAskedKey", Registry::SetIsHardLevelAsked, Registry::IsHardLevelAsked},
  };
  for (const BoolCase& c : bools) {
    SCOPED_TRACE(c.key);
    c.set(true);
    EXPECT_EQ(engine::Store::GetInt(c.key, 99), 1);
    EXPECT_TRUE(c.get());
    c.set(false);
    // False is written as an explicit 0; if the key were removed instead, the fallback 99 would
    // come back.
    EXPECT_EQ(engine::Store::GetInt(c.key, 99), 0);
    EXPECT_FALSE(c.get());
    // Only values above 0 read as true.
    engine::Store::SetInt(c.key, -1);
    EXPECT_FALSE(c.get());
    engine::Store::SetInt(c.key, 2);
    EXPECT_TRUE(c.get());
  }
}

TEST_F(RegistryTest, ClearedStoreStartsOverAtTheFirstLevel) {
  Registry::SetLevelIndex(4);
  Registry::SetMoneyCount(250);
  Registry::SetTutorialShown(true);
  // The getters must follow the store at once, so a value remembered from the setters above would
  // fail the checks.
  engine::Store::DeleteAll();
  EXPECT_EQ(Registry::LevelIndex(), 0);
  EXPECT_EQ(Registry::MoneyCount(), 0);
  EXPECT_FALSE(Registry::TutorialShown());
}

TEST_F(RegistryTest, StoredNegativeLevelOrMoneyReadsAsZeroWithOneWarning) {
  struct Case {
    const char* key;
    int32_t (*get)();
  };
  for (const Case c : {Case{"LevelKey", Registry::LevelIndex}, Case{"MoneyCountKey", Registry::MoneyCount}}) {
    SCOPED_TRACE(c.key);
    for (int stored : {-7, std::numeric_limits<int>::min()}) {
      // A fresh capture for each stored value: the two reads below share one warning, but a
      // different bad value under the same key has to warn again.
      engine::LogCapture log;
      engine::Store::SetInt(c.key, stored);
      EXPECT_EQ(c.get(), 0);
      EXPECT_EQ(c.get(), 0);
      ASSERT_EQ(log.Lines().size(), 1u);  // once, not at every read
      EXPECT_EQ(log.Lines()[0].level, engine::LogLevel::Warning);
      EXPECT_NE(log.Lines()[0].text.find(c.key), std::string::npos) << log.Lines()[0].text;
      EXPECT_NE(log.Lines()[0].text.find(std::to_string(stored)), std::string::npos) << log.Lines()[0].text;
      EXPECT_EQ(engine::Store::GetInt(c.key), stored);  // the stored value is left alone
    }
  }
  engine::Store::SetInt("HardLevelKey", -3);  // reserved: read as stored
  EXPECT_EQ(Registry::HardLevelIndex(), -3);
}

TEST_F(RegistryTest, LevelIndexSaturatesSoTheLevelNumberNeverWraps) {
  constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
  // The top index reads back as 2147483646, so adding 1 for the level number gives 2147483647 and
  // does not overflow.
  Registry::SetLevelIndex(kMax);
  EXPECT_EQ(Registry::LevelIndex(), kMax - 1);
  EXPECT_EQ(Registry::LevelIndex() + 1, kMax);  // the number shown and reported
  // This is the step a win takes: the read gives kMax - 1, the sum kMax is stored, and the next
  // read gives kMax - 1 again.
  Registry::SetLevelIndex(Registry::LevelIndex() + 1);  // a win at the top stays at the top
  EXPECT_EQ(engine::Store::GetInt("LevelKey"), kMax);
  EXPECT_EQ(Registry::LevelIndex(), kMax - 1);
}

TEST_F(RegistryTest, SaturatedSumHoldsAtTheLimits) {
  constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
  constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
  struct Case {
    int32_t a, b, sum;
  };
  // Sums past a limit stop there: (kMax - 2) + 5 would be three too high and gives kMax, and kMin
  // - 1 gives kMin. Operands of opposite sign cannot overflow, so kMax + kMin is exactly -1.
  for (const Case c : {Case{100, 12, 112}, Case{kMax, 3, kMax}, Case{kMax - 2, 5, kMax}, Case{kMax, kMax, kMax},
                       Case{kMin, -1, kMin}, Case{kMax, kMin, -1}, Case{0, 0, 0}}) {
    EXPECT_EQ(Registry::SaturatedSum(c.a, c.b), c.sum) << c.a << " + " << c.b;
  }
}

}  // namespace
