/*
 * Turns audio back end calls into a list of events stamped with game time and frame, and passes
 * each call on when another back end is attached. Play keeps a copy of its event by voice id;
 * stop, end and pause events are built from that copy, so they carry the voice's clip and latest
 * volume. Recording comes before forwarding, so an observer hears of an event before the other
 * back end gets the call.
 */
#include "engine/audio/recording_backend.h"

#include <algorithm>

#include "engine/time/time.h"

namespace engine {

const char* AudioEventKindName(AudioEventKind kind) {
  switch (kind) {
    case AudioEventKind::Play: return "play";
    case AudioEventKind::Stop: return "stop";
    case AudioEventKind::End: return "end";
    case AudioEventKind::Pause: return "pause";
    case AudioEventKind::Resume: return "resume";
    case AudioEventKind::ListenerPause: return "listener-pause";
    case AudioEventKind::ListenerResume: return "listener-resume";
  }
  // Reached only by a value outside the enumerators.
  return "play";
}

RecordingAudioBackend::RecordingAudioBackend(std::unique_ptr<AudioBackend> forwardTo) : forward_(std::move(forwardTo)) {}

void RecordingAudioBackend::Record(AudioEvent e) {
  e.time = Time::timeExact();
  e.frame = Time::frameCount();
  events_.push_back(e);
  // The reference points into events_, so an observer that wants to keep the event must copy it:
  // the next record may move the storage.
  if (observer_) observer_(events_.back());
}

// An unknown voice gives a blank event with just kind and id. held is reset because it describes
// only how a voice started.
AudioEvent RecordingAudioBackend::Base(AudioEventKind kind, int voiceId) const {
  AudioEvent e;
  if (auto it = live_.find(voiceId); it != live_.end()) e = it->second;
  e.kind = kind;
  e.voice = voiceId;
  e.held = false;
  return e;
}

void RecordingAudioBackend::Play(const AudioVoice& voice) {
  AudioEvent e;
  e.kind = AudioEventKind::Play;
  e.voice = voice.id;
  e.clip = voice.clip ? voice.clip->name : std::string();
  e.volume = voice.volume;
  e.position = voice.position;
  e.loop = voice.loop;
  // Uses the listener pause as it stands at the start; a later change does not alter this event.
  e.held = listenerPaused_ && !voice.ignoreListenerPause;
  live_[voice.id] = e;
  Record(e);
  if (forward_) forward_->Play(voice);
}

void RecordingAudioBackend::Stop(int voiceId) {
  if (live_.count(voiceId)) {
    // Recorded before the erase, since Base reads the clip and volume from live_.
    Record(Base(AudioEventKind::Stop, voiceId));
    live_.erase(voiceId);
  }
  if (forward_) forward_->Stop(voiceId);
}

void RecordingAudioBackend::End(int voiceId) {
  if (live_.count(voiceId)) {
    Record(Base(AudioEventKind::End, voiceId));
    live_.erase(voiceId);
  }
  if (forward_) forward_->End(voiceId);
}

void RecordingAudioBackend::SetVolume(int voiceId, float volume) {
  // Makes no event. After Play at 1 and SetVolume to 0.5, a Stop event reports 0.5 while the
  // recorded Play event still says 1.
  if (auto it = live_.find(voiceId); it != live_.end()) it->second.volume = volume;
  if (forward_) forward_->SetVolume(voiceId, volume);
}

void RecordingAudioBackend::SetPaused(int voiceId, bool paused) {
  if (live_.count(voiceId)) Record(Base(paused ? AudioEventKind::Pause : AudioEventKind::Resume, voiceId));
  if (forward_) forward_->SetPaused(voiceId, paused);
}

void RecordingAudioBackend::SetListenerPaused(bool paused) {
  // Only a change is recorded, but a repeated call is still forwarded.
  if (paused != listenerPaused_) {
    listenerPaused_ = paused;
    AudioEvent e;
    e.kind = paused ? AudioEventKind::ListenerPause : AudioEventKind::ListenerResume;
    Record(e);
  }
  if (forward_) forward_->SetListenerPaused(paused);
}

std::vector<AudioEvent> RecordingAudioBackend::Plays() const {
  std::vector<AudioEvent> out;
  for (const AudioEvent& e : events_)
    if (e.kind == AudioEventKind::Play) out.push_back(e);
  return out;
}

int RecordingAudioBackend::PlayCount(std::string_view clipName) const {
  return static_cast<int>(std::count_if(events_.begin(), events_.end(), [&](const AudioEvent& e) {
    return e.kind == AudioEventKind::Play && e.clip == clipName;
  }));
}

std::vector<AudioEvent> RecordingAudioBackend::Playing() const {
  std::vector<AudioEvent> out;
  for (auto& [id, e] : live_) out.push_back(e);  // ids grow with start order
  return out;
}

// live_ is left alone, so a Stop after this still records the right clip.
void RecordingAudioBackend::Clear() { events_.clear(); }

}  // namespace engine
