#pragma once
#include <memory>

#include "engine/audio/audio_backend.h"

namespace engine {

// Plays voices through SDL2_mixer. The device is opened on first use, so a run that never
// plays a sound (or a headless run, which uses the recording back end) never opens one.
// When no device can be opened it logs one warning and stays silent; the game goes on.
// Silent clips play nothing.
class SdlAudioBackend final : public AudioBackend {
 public:
  SdlAudioBackend();
  ~SdlAudioBackend() override;  // halts every voice and closes the device
  SdlAudioBackend(const SdlAudioBackend&) = delete;
  SdlAudioBackend& operator=(const SdlAudioBackend&) = delete;

  // Opens the device now; false when sound is unavailable (the reason is logged once).
  bool Open();
  bool isOpen() const;
  // Voices whose mixer channel is still busy (playing or held).
  int activeVoiceCount() const;

  void Play(const AudioVoice& voice) override;
  void Stop(int voiceId) override;
  void SetVolume(int voiceId, float volume) override;
  void SetPaused(int voiceId, bool paused) override;
  void SetListenerPaused(bool paused) override;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace engine
