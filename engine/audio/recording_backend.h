#pragma once
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/audio/audio_backend.h"

namespace engine {

enum class AudioEventKind { Play, Stop, End, Pause, Resume, ListenerPause, ListenerResume };

const char* AudioEventKindName(AudioEventKind kind);  // "play", "stop", "end", ...

struct AudioEvent {
  AudioEventKind kind = AudioEventKind::Play;
  int voice = 0;          // 0 for the listener events
  std::string clip;       // the clip's name
  float volume = 0;
  Vec3 position{0};
  bool loop = false;
  bool held = false;      // Play only: started while the listener pause holds it
  double time = 0;        // scaled game time
  int frame = 0;
};

// Records what was played, for headless runs and tests; optionally passes every call on
// to another back end (a device) so that a windowed run can be recorded too.
class RecordingAudioBackend final : public AudioBackend {
 public:
  explicit RecordingAudioBackend(std::unique_ptr<AudioBackend> forwardTo = nullptr);

  void Play(const AudioVoice& voice) override;
  void Stop(int voiceId) override;
  void End(int voiceId) override;
  void SetVolume(int voiceId, float volume) override;
  void SetPaused(int voiceId, bool paused) override;
  void SetListenerPaused(bool paused) override;

  const std::vector<AudioEvent>& events() const { return events_; }
  std::vector<AudioEvent> Plays() const;
  int PlayCount(std::string_view clipName) const;
  // Voices started and neither stopped nor ended, in start order (their Play events).
  std::vector<AudioEvent> Playing() const;
  bool listenerPaused() const { return listenerPaused_; }
  // Forgets the events so far; voices still playing stay known.
  void Clear();

  // Called with every event as it is recorded.
  void SetObserver(std::function<void(const AudioEvent&)> observer) { observer_ = std::move(observer); }
  AudioBackend* forward() const { return forward_.get(); }

 private:
  void Record(AudioEvent e);
  AudioEvent Base(AudioEventKind kind, int voiceId) const;

  std::unique_ptr<AudioBackend> forward_;
  std::vector<AudioEvent> events_;
  std::map<int, AudioEvent> live_;  // voice id -> its Play event, volume kept current
  bool listenerPaused_ = false;
  std::function<void(const AudioEvent&)> observer_;
};

}  // namespace engine
