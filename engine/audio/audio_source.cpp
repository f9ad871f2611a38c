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

AudioSource::AudioSource(const AudioSource& other)
    : ComponentOf<AudioSource>(other),
      clip(other.clip),
      volume(other.volume),
      pitch(other.pitch),
      loop(other.loop),
      playOnAwake(other.playOnAwake),
      ignoreListenerPause(other.ignoreListenerPause),
      mute(other.mute) {}

AudioSource::~AudioSource() {
  if (playing_) Audio::Backend().Stop(voice_);
}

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
  if (playing_) Audio::Backend().Stop(voice_);
  AudioVoice v;
  v.clip = clip;
  v.volume = EffectiveVolume();
  v.pitch = pitch;
  v.loop = loop;
  v.position = transform() ? transform()->position() : Vec3(0);
  v.ignoreListenerPause = ignoreListenerPause;
  playingClip_ = clip;
  playing_ = true;
  paused_ = false;
  time_ = 0;
  playFrame_ = Time::frameCount();
  sentVolume_ = v.volume;
  voice_ = Audio::StartVoice(std::move(v));
}

void AudioSource::Finish(bool ended) {
  if (!playing_) return;
  playing_ = false;
  paused_ = false;
  time_ = 0;
  playingClip_.reset();
  if (ended)
    Audio::Backend().End(voice_);
  else
    Audio::Backend().Stop(voice_);
}

void AudioSource::Stop() { Finish(false); }

void AudioSource::Pause() {
  if (!playing_ || paused_) return;
  paused_ = true;
  Audio::Backend().SetPaused(voice_, true);
}

void AudioSource::UnPause() {
  if (!playing_ || !paused_) return;
  paused_ = false;
  Audio::Backend().SetPaused(voice_, false);
}

void AudioSource::OnEnable() {
  if (playOnAwake && clip) Play();
}

void AudioSource::OnDisable() { Stop(); }

void AudioSource::OnFrame() {
  if (!playing_) return;
  if (float v = EffectiveVolume(); v != sentVolume_) {
    sentVolume_ = v;
    Audio::Backend().SetVolume(voice_, v);
  }
  // The frame it started in counts as time 0, wherever in the frame Play was called.
  if (paused_ || Time::frameCount() == playFrame_) return;
  if (AudioListener::paused() && !ignoreListenerPause) return;
  time_ += static_cast<double>(Time::deltaTime()) * std::max(0.0f, pitch);
  double length = playingClip_ ? playingClip_->length() : 0.0;
  if (time_ < length) return;
  if (loop) {
    if (length > 0) time_ = std::fmod(time_, length);
    return;
  }
  Finish(true);
}

void AudioListener::SetPause(bool paused) { SetAudioListenerPaused(paused); }
bool AudioListener::paused() { return AudioListenerPaused(); }

}  // namespace engine
