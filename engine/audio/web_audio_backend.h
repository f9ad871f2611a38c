#pragma once
#include <memory>

#include "engine/audio/audio_backend.h"

namespace engine {

// Plays voices through the page's Web Audio context; built only for the web.
//
// Rules:
//  - The context is made on the first voice. A browser holds it until the player first
//    touches, clicks or presses a key; voices started before that are heard from then on.
//  - A page in the background suspends the context: no sound and no music until the page
//    is seen again.
//  - A clip's WAV bytes are decoded by the browser once per clip; a voice started while
//    its clip decodes begins when it is decoded (unless it was stopped meanwhile).
//  - A held voice (its own pause or the listener's) stops its node and keeps its place;
//    letting it go starts a new node from there. Silent clips play nothing.
class WebAudioBackend final : public AudioBackend {
 public:
  WebAudioBackend();
  ~WebAudioBackend() override;  // stops every voice
  WebAudioBackend(const WebAudioBackend&) = delete;
  WebAudioBackend& operator=(const WebAudioBackend&) = delete;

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
