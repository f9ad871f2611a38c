#include "game/level/registry.h"

#include "engine/storage/store.h"

namespace {

int32_t ReadInt(const char* key) { return engine::Store::GetInt(key, 0); }
void WriteInt(const char* key, int32_t value) { engine::Store::SetInt(key, value); }
bool ReadBool(const char* key) { return engine::Store::GetInt(key, 0) > 0; }
void WriteBool(const char* key, bool value) { engine::Store::SetInt(key, value ? 1 : 0); }

}  // namespace

int32_t Registry::LevelIndex() { return ReadInt(levelKey); }
void Registry::SetLevelIndex(int32_t value) { WriteInt(levelKey, value); }
int32_t Registry::HardLevelIndex() { return ReadInt(hardLevelKey); }
void Registry::SetHardLevelIndex(int32_t value) { WriteInt(hardLevelKey, value); }
int32_t Registry::MoneyCount() { return ReadInt(moneyCountKey); }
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
