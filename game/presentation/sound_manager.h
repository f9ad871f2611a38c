#pragma once
// The game's sound cues: one row of the sound table per SoundType, played as one-shots.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/audio/audio_clip.h"
#include "engine/audio/audio_source.h"
#include "toolkit/core/mono_singleton.h"

// The value is the row of the sound table.
enum class SoundType : int32_t {
  Tap = 0,
  MatchCombo1 = 1,
  MatchCombo2 = 2,
  MatchCombo3 = 3,
  MatchCombo4 = 4,
  MatchCombo5 = 5,
  MatchCombo6 = 6,
  LevelFinish = 7,
  LevelCompleted = 8,
  Button = 9,
  WoodTap = 10,
  WoordBlast = 11,
  GumStretch = 12,
  LevelFail = 13,
};

inline constexpr int32_t kSoundTypeCount = 14;

// "Tap", "WoordBlast", ...; an empty view for a value outside the enumeration.
std::string_view SoundTypeName(SoundType type);

class SoundManager : public Trevalin::MonoSingleton<SoundManager> {
 public:
  // One row of the sound table.
  class SoundClass {
   public:
    std::string name;  // label for the editor only
    std::shared_ptr<engine::AudioClip> sound;
    float volume = 1;
  };

  // Row i is the cue of the SoundType whose value is i.
  std::vector<SoundClass> sounds;

  // Plays the cue once at the world origin; overlapping cues overlap.
  void PlaySound(SoundType type);
  // The first active audio source playing the cue's clip, or null.
  engine::AudioSource* GetSource(SoundType type) const;
  // Stops a playing cue by destroying its source's object.
  void StopSound(SoundType type);

 private:
  const SoundClass* Row(SoundType type) const;
};
