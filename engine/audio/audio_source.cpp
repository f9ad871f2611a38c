/*
 * Plays one clip at a time for a scene object and times it on the game clock. Play starts a voice
 * and records it in the playback state, OnFrame advances that state, and Finish clears it when the
 * clip runs out or the source is stopped. The back end is not asked whether a voice has ended.
 */
#include "engine/audio/audio_source.h"

#include <algorithm>
#include <cmath>

#include "engine/audio/audio.h"
#include "engine/core/game_object.h"
#include "engine/services/log.h"
#include "engine/time/time.h"

namespace engine {

// Kept by Audio; declared here so the listener can reach it without a public setter.
void SetAudioListenerPaused(bool paused);
bool AudioListenerPaused();

AudioSource::~AudioSource() {
  if (playback_->playing) Audio::Backend().Stop(playback_->voice);
}

// Mute or a non-finite volume gives 0; a volume of 1.5 is sent as 1.
float AudioSource::EffectiveVolume() const {
  if (mute || !std::isfinite(volume)) return 0;
  return std::clamp(volume, 0.0f, 1.0f);
}

void AudioSource::Play() {
  if (!clip) {
    Log::Warning("AudioSource on '" + (gameObject() ? gameObject()->name : name) + "': Play without a clip");
    return;
  }
  // Its frame hook would never time it, so the voice would play on for good.
  if (gameObject() && !isActiveAndEnabled()) {
    Log::Warning("AudioSource on '" + gameObject()->name + "': Play while switched off");
    return;
  }
  if (playback_->playing) Audio::Backend().Stop(playback_->voice);
  AudioVoice v;
  v.clip = clip;
  v.volume = EffectiveVolume();
  v.pitch = pitch;
  v.loop = loop;
  v.position = transform() ? transform()->position() : Vec3(0);
  v.ignoreListenerPause = ignoreListenerPause;
  // Playback keeps its own hold on the clip, so giving the source another clip midway does not
  // change the length this voice is timed by.
  playback_->clip = clip;
  playback_->playing = true;
  playback_->paused = false;
  playback_->time = 0;
  playback_->frame = Time::frameCount();
  playback_->sentVolume = v.volume;
  playback_->voice = Audio::StartVoice(std::move(v));
}

void AudioSource::Finish(bool ended) {
  if (!playback_->playing) return;
  playback_->playing = false;
  playback_->paused = false;
  playback_->time = 0;
  playback_->clip.reset();
  if (ended)
    Audio::Backend().End(playback_->voice);
  else
    Audio::Backend().Stop(playback_->voice);
}

void AudioSource::Stop() { Finish(false); }

void AudioSource::Pause() {
  if (!playback_->playing || playback_->paused) return;
  playback_->paused = true;
  Audio::Backend().SetPaused(playback_->voice, true);
}

void AudioSource::UnPause() {
  if (!playback_->playing || !playback_->paused) return;
  playback_->paused = false;
  Audio::Backend().SetPaused(playback_->voice, false);
}

void AudioSource::OnEnable() {
  if (playOnAwake && clip) Play();
}

void AudioSource::OnDisable() { Stop(); }

void AudioSource::OnFrame() {
  if (!playback_->playing) return;
  // Checked before the pause tests below, so a paused voice still gets volume changes.
  if (float v = EffectiveVolume(); v != playback_->sentVolume) {
    playback_->sentVolume = v;
    Audio::Backend().SetVolume(playback_->voice, v);
  }
  // The frame it started in counts as time 0, wherever in the frame Play was called.
  if (playback_->paused || Time::frameCount() == playback_->frame) return;
  if (AudioListener::paused() && !ignoreListenerPause) return;
  // At pitch 2 a 3 s clip ends after 1.5 s of game time; a negative pitch counts as 0 and holds
  // the time still.
  playback_->time += static_cast<double>(Time::deltaTime()) * std::max(0.0f, pitch);
  double length = playback_->clip ? playback_->clip->length() : 0.0;
  if (playback_->time < length) return;
  if (loop) {
    // The overshoot carries into the next round: 3.25 s in a 3 s clip becomes 0.25 s. A zero
    // length is skipped because fmod by 0 gives NaN.
    if (length > 0) playback_->time = std::fmod(playback_->time, length);
    return;
  }
  Finish(true);
}

void AudioListener::SetPause(bool paused) { SetAudioListenerPaused(paused); }
bool AudioListener::paused() { return AudioListenerPaused(); }

}  // namespace engine
