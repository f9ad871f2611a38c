#pragma once
#include <memory>

#include "engine/audio/audio_clip.h"
#include "engine/math/math.h"

namespace engine {

// One playing instance of a clip, as handed to a back end.
struct AudioVoice {
  int id = 0;  // unique per process, never 0
  std::shared_ptr<AudioClip> clip;
  float volume = 1;  // 0..1, mute already applied
  float pitch = 1;
  bool loop = false;
  Vec3 position{0};
  bool ignoreListenerPause = false;
};

// Where sounds go: a device, or a record for headless runs. The engine times voices on
// the game clock; a back end only starts, holds, changes and stops them. Every call is
// made on the main thread; ids a back end does not know (any more) are ignored.
class AudioBackend {
 public:
  virtual ~AudioBackend() = default;
  virtual void Play(const AudioVoice& voice) = 0;
  // The game stopped the voice (or its source went away).
  virtual void Stop(int voiceId) = 0;
  // The voice reached the end of its clip on the game clock.
  virtual void End(int voiceId) { Stop(voiceId); }
  virtual void SetVolume(int voiceId, float volume) = 0;
  // The source's own pause; the listener pause comes on top of it.
  virtual void SetPaused(int voiceId, bool paused) = 0;
  // Holds every voice except those that ignore the listener pause.
  virtual void SetListenerPaused(bool paused) = 0;
};

}  // namespace engine
