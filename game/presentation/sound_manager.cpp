/*
 * Maps a SoundType to its row of the sound table, then plays, finds or stops that row's clip. Row
 * is the bounds-checked lookup behind all of it. When the row or its clip is missing, PlaySound
 * logs an error, while GetSource returns null and StopSound then does nothing.
 */
#include "game/presentation/sound_manager.h"

#include <array>

#include "engine/audio/audio.h"
#include "engine/core/scene.h"
#include "engine/services/log.h"
#include "engine/services/trace.h"

namespace {

// Matched to SoundType by position alone, so a new cue needs its name at the index equal to its
// value.
constexpr std::array<std::string_view, kSoundTypeCount> kSoundTypeNames = {
    "Tap",         "MatchCombo1",    "MatchCombo2", "MatchCombo3", "MatchCombo4", "MatchCombo5", "MatchCombo6",
    "LevelFinish", "LevelCompleted", "Button",      "WoodTap",     "WoordBlast",  "GumStretch",  "LevelFail",
};

}  // namespace

std::string_view SoundTypeName(SoundType type) {
  const auto value = static_cast<int32_t>(type);
  if (value < 0 || value >= kSoundTypeCount) return {};
  return kSoundTypeNames[value];
}

const SoundManager::SoundClass* SoundManager::Row(SoundType type) const {
  const auto index = static_cast<int32_t>(type);
  // The table can be shorter than the enumeration: with 10 rows, WoodTap (10) gives null.
  if (index < 0 || index >= static_cast<int32_t>(sounds.size())) return nullptr;
  return &sounds[index];
}

void SoundManager::PlaySound(SoundType type) {
  const SoundClass* row = Row(type);
  if (!row || !row->sound) {
    engine::Log::Error("SoundManager: the sound table has no clip for " + std::string(SoundTypeName(type)) + " (row " +
                       std::to_string(static_cast<int32_t>(type)) + " of " + std::to_string(sounds.size()) + ")");
    return;
  }
  engine::Trace::Sound(SoundTypeName(type));
  engine::Audio::PlayClipAtPoint(row->sound, engine::Vec3(0), row->volume);
}

engine::AudioSource* SoundManager::GetSource(SoundType type) const {
  const SoundClass* row = Row(type);
  if (!row || !row->sound) return nullptr;
  for (engine::AudioSource* source : engine::FindAll<engine::AudioSource>())
    if (source->clip == row->sound) return source;
  return nullptr;
}

void SoundManager::StopSound(SoundType type) {
  // Takes away at most one source per call.
  if (engine::AudioSource* source = GetSource(type)) engine::Destroy(source->gameObject());
}
