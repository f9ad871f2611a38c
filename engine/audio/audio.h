#pragma once
#include <memory>

#include "engine/audio/audio_backend.h"
#include "engine/audio/audio_clip.h"
#include "engine/audio/audio_source.h"
#include "engine/audio/recording_backend.h"
#include "engine/math/math.h"

namespace engine {

// The audio service: one back end for the whole process (a recording one until another is
// set), one-shots, and the voice bookkeeping that sources use. Every play also writes the
// trace's "sound" line with the clip's name.
class Audio {
 public:
  // Plays the clip once at a world position: a new scene object "OneShot <clip>" in the
  // active scene with a source that plays it, destroyed once the clip's length has passed
  // (game time). One-shots never cut each other off. Null clip: a warning, null result.
  static AudioSource* PlayClipAtPoint(std::shared_ptr<AudioClip> clip, Vec3 position, float volume = 1);

  // Takes over the back end; null installs a fresh recording back end. The new back end
  // is told the current listener pause; voices of the old one end with it.
  static void SetBackend(std::unique_ptr<AudioBackend> backend);
  static AudioBackend& Backend();
  // The back end when it is a recording one, else null.
  static RecordingAudioBackend* RecordingBackend();
  // Closes the back end (and any device) and goes back to a fresh recording back end.
  // Call before the platform layer shuts SDL down.
  static void Shutdown();

  // For AudioSource: starts a voice and returns its id.
  static int StartVoice(AudioVoice voice);
};

}  // namespace engine
