#include "game/level/registry.h"

#include <gtest/gtest.h>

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
    c.set(-41);
    EXPECT_EQ(engine::Store::GetInt(c.key, 99), -41);
    EXPECT_EQ(c.get(), -41);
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
  engine::Store::DeleteAll();
  EXPECT_EQ(Registry::LevelIndex(), 0);
  EXPECT_EQ(Registry::MoneyCount(), 0);
  EXPECT_FALSE(Registry::TutorialShown());
}

}  // namespace
