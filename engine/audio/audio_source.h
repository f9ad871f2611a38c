#pragma once
#include <memory>

#include "engine/audio/audio_clip.h"
#include "engine/core/component.h"
#include "engine/core/not_copied.h"

namespace engine {

// Plays a clip at its object's position. Playback is timed on the scaled game clock
// (times pitch): a non-looping source stops by itself once the clip's length has passed,
// a looping one wraps. The listener pause holds the source (isPlaying() stays true, its
// time stands still) unless ignoreListenerPause. Switching the source off stops it.
class AudioSource final : public ComponentOf<AudioSource> {
 public:
  AudioSource() = default;
  // Copies the settings; the copy is not playing (it starts by playOnAwake, if set).
  AudioSource(const AudioSource& other) = default;
  ~AudioSource() override;

  std::shared_ptr<AudioClip> clip;
  float volume = 1;  // 0..1; values outside are clamped when sent to the device
  float pitch = 1;
  bool loop = false;
  bool playOnAwake = true;  // plays each time the source becomes active, when it has a clip
  bool ignoreListenerPause = false;
  bool mute = false;

  // Starts the clip from its beginning (restarts a playing source). Without a clip, or
  // while the source is switched off (or on a template), it logs a warning and does nothing.
  void Play();
  void Stop();
  // The source's own pause (isPlaying() false while paused); UnPause goes on from there.
  void Pause();
  void UnPause();

  bool isPlaying() const { return playback_->playing && !playback_->paused; }
  bool isPaused() const { return playback_->playing && playback_->paused; }
  float time() const { return static_cast<float>(playback_->time); }  // seconds into the clip
  int voice() const { return playback_->voice; }  // the back end's voice id; 0 when silent

  void OnEnable() override;
  void OnDisable() override;
  void OnFrame() override;

 private:
  float EffectiveVolume() const;
  void Finish(bool ended);

  struct Playback {
    std::shared_ptr<AudioClip> clip;
    bool playing = false;
    bool paused = false;
    double time = 0;
    int voice = 0;
    int frame = -1;  // the frame Play was called in
    float sentVolume = 0;
  };
  NotCopied<Playback> playback_;
};

// The ears of the scene, usually on the camera. The pause is global: it outlives scenes
// and holds every source that does not ignore it, one-shots included.
class AudioListener final : public ComponentOf<AudioListener> {
 public:
  AudioListener() = default;
  AudioListener(const AudioListener&) = default;

  static void SetPause(bool paused);
  static bool paused();
};

}  // namespace engine
