/*
 * Keeps the setting flags, the store, the engine's switches and the toggles' looks in step.
 * OnFirstFrame loads the flags and applies them; after that each Change method flips one flag,
 * stores it, applies it and refreshes the looks through ProcessOptions. Music is also polled every
 * frame, since the source can stop without a toggle.
 */
#include "game/presentation/options.h"

#include "engine/services/haptics.h"
#include "engine/services/trace.h"
#include "engine/storage/store.h"

namespace Project::Scripts::Managers {
namespace {

bool Stored(const char* key) { return engine::Store::GetInt(key, 1) != 0; }

void Store(const char* key, bool on) { engine::Store::SetInt(key, on ? 1 : 0); }

// The size tests allow a list with fewer than two looks; entries after the second are left alone.
void ShowLooks(const std::vector<engine::Ref<engine::GameObject>>& looks, bool on) {
  if (looks.size() > 0 && looks[0]) looks[0]->SetActive(on);
  if (looks.size() > 1 && looks[1]) looks[1]->SetActive(!on);
}

}  // namespace

void Options::Remap(const engine::CloneMap& m) {
  touchHand.Remap(m);
  // The loop goes over pointers so that the member lists themselves are remapped, not copies of
  // them.
  for (auto* list : {&vibrations, &sounds, &musics, &showTouches})
    for (auto& look : *list) look.Remap(m);
  musicSource.Remap(m);
  settingsPanel.Remap(m);
}

void Options::OnFirstFrame() {
  soundsOn = Stored(kSoundsKey);
  vibrationsOn = Stored(kVibrationsKey);
  musicsOn = Stored(kMusicsKey);
  // Read with its own default of 0, because Stored would turn a missing key into on.
  showTouchesOn = engine::Store::GetInt(kShowTouchesKey, 0) != 0;
  // Only the off case acts here; with the setting on, the source is left as the scene has it.
  if (!musicsOn && musicSource) musicSource->Stop();
  engine::AudioListener::SetPause(!soundsOn);
  engine::Haptics::SetEnabled(vibrationsOn);
  ProcessOptions();
  ReportMusic();
}

void Options::OnFrame() { ReportMusic(); }

void Options::ChangeSounds() {
  soundsOn = !soundsOn;
  Store(kSoundsKey, soundsOn);
  engine::AudioListener::SetPause(!soundsOn);
  ProcessOptions();
}

void Options::ChangeMusic() {
  musicsOn = !musicsOn;
  Store(kMusicsKey, musicsOn);
  if (musicSource) {
    if (musicsOn)
      musicSource->Play();
    else
      musicSource->Stop();
  }
  ProcessOptions();
  // Reports at once instead of at the next frame; OnFrame then finds no difference and writes
  // nothing more.
  ReportMusic();
}

void Options::ChangeVibrations() {
  vibrationsOn = !vibrationsOn;
  // Set rather than flipped, so the switch follows the setting even if something else
  // touched it since the first frame.
  engine::Haptics::SetEnabled(vibrationsOn);
  Store(kVibrationsKey, vibrationsOn);
  ProcessOptions();
}

void Options::ChangeShowTouches() {
  showTouchesOn = !showTouchesOn;
  Store(kShowTouchesKey, showTouchesOn);
  ProcessOptions();
}

void Options::ProcessOptions() {
  ShowLooks(vibrations, vibrationsOn);
  ShowLooks(sounds, soundsOn);
  ShowLooks(musics, musicsOn);
  ShowLooks(showTouches, showTouchesOn);
  if (touchHand) touchHand->SetActive(showTouchesOn);
}

void Options::OpenSettings() {
  if (settingsPanel) settingsPanel->SetActive(true);
}

void Options::CloseSettings() {
  if (settingsPanel) settingsPanel->SetActive(false);
}

void Options::ReportMusic() {
  const bool playing = musicPlaying();
  // Only a change gets past this test. The remembered state starts as false, so a source that is
  // silent from the start writes no line.
  if (playing == musicReported_) return;
  musicReported_ = playing;
  engine::Trace::Write("music", {{"playing", playing}});
}

}  // namespace Project::Scripts::Managers
