#pragma once
// The player's three settings (sounds, music, vibrations), kept in the persistent store
// under "Sounds", "Musics" and "Vibrations" (1 on, 0 off, on when absent) and written
// at once on every change. Sounds off pauses the audio listener, which holds every
// source that does not ignore the pause; vibrations off turns the haptics switch off;
// music off stops the music source. Each toggle has two looks: entry 0 shows while its
// setting is on, entry 1 while it is off.
// The trace gets a "music" line ({"playing": bool}) whenever the music source starts or
// stops, however that happens (by itself at scene start, a toggle, the clip's end).
#include "engine/audio/audio_source.h"
#include "engine/core/game_object.h"
#include "engine/core/object.h"
#include "toolkit/core/mono_singleton.h"

#include <vector>

namespace Project::Scripts::Managers {

class Options : public Trevalin::MonoSingleton<Options> {
 public:
  static constexpr const char* kSoundsKey = "Sounds";
  static constexpr const char* kMusicsKey = "Musics";
  static constexpr const char* kVibrationsKey = "Vibrations";
  // The player's "Show touches": the pointer hand under the finger (for recording a video).
  // Off when absent.
  static constexpr const char* kShowTouchesKey = "ShowTouches";

  std::vector<engine::Ref<engine::GameObject>> vibrations;
  std::vector<engine::Ref<engine::GameObject>> sounds;
  std::vector<engine::Ref<engine::GameObject>> musics;
  std::vector<engine::Ref<engine::GameObject>> showTouches;
  bool soundsOn = false;
  bool vibrationsOn = false;
  bool musicsOn = false;
  bool showTouchesOn = false;
  // The pointer hand that "Show touches" switches; none where it always shows (--dev).
  engine::Ref<engine::GameObject> touchHand;
  engine::Ref<engine::AudioSource> musicSource;
  // The settings screen with the toggles; opened from the HUD, closed by its own button.
  engine::Ref<engine::GameObject> settingsPanel;

  // Loads and applies the three settings.
  void OnFirstFrame() override;
  void OnFrame() override;
  void Remap(const engine::CloneMap& m) override;

  void ChangeSounds();
  void ChangeMusic();
  void ChangeVibrations();
  void ChangeShowTouches();
  // The toggles' looks: vibrations, then sounds, then musics, then show touches (and the hand).
  void ProcessOptions();

  void OpenSettings();
  void CloseSettings();
  bool settingsOpen() const { return settingsPanel && settingsPanel->activeSelf(); }
  bool musicPlaying() const { return musicSource && musicSource->isPlaying(); }

 private:
  // Writes the trace's "music" line when the source's state differs from the last one told.
  void ReportMusic();

  bool musicReported_ = false;
};

}  // namespace Project::Scripts::Managers
