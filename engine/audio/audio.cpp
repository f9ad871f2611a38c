/*
 * Holds the process's one audio state, made on first use: the back end, the next voice number and
 * the listener pause. Sources and one-shots reach the back end through it. The pause is stored as
 * well as sent on, so that a replacement back end can be told of it.
 */
#include "engine/audio/audio.h"

#include "engine/core/scene.h"
#include "engine/services/log.h"

namespace engine {
namespace {

struct AudioState {
  std::unique_ptr<AudioBackend> backend = std::make_unique<RecordingAudioBackend>();
  int nextVoice = 1;
  bool listenerPaused = false;
};

// Never destroyed: sources of scenes torn down at exit still reach the back end.
AudioState& S() {
  static AudioState* s = new AudioState;
  return *s;
}

}  // namespace

void SetAudioListenerPaused(bool paused) {
  auto& s = S();
  s.listenerPaused = paused;
  s.backend->SetListenerPaused(paused);
}

bool AudioListenerPaused() { return S().listenerPaused; }

AudioSource* Audio::PlayClipAtPoint(std::shared_ptr<AudioClip> clip, Vec3 position, float volume) {
  if (!clip) {
    Log::Warning("PlayClipAtPoint without a clip");
    return nullptr;
  }
  Scene& scene = ActiveScene();
  GameObject* go = scene.CreateObject("OneShot " + clip->name);
  go->transform()->setPosition(position);
  auto* source = go->AddComponent<AudioSource>();
  // With this off, switching the object off and on again does not replay the clip from OnEnable.
  source->playOnAwake = false;
  source->clip = clip;
  source->volume = volume;
  source->Play();
  scene.Destroy(go, clip->length());
  return source;
}

void Audio::SetBackend(std::unique_ptr<AudioBackend> backend) {
  auto& s = S();
  s.backend = backend ? std::move(backend) : std::make_unique<RecordingAudioBackend>();
  if (s.listenerPaused) s.backend->SetListenerPaused(true);
}

AudioBackend& Audio::Backend() { return *S().backend; }

RecordingAudioBackend* Audio::RecordingBackend() { return dynamic_cast<RecordingAudioBackend*>(S().backend.get()); }

void Audio::Shutdown() { SetBackend(nullptr); }

int Audio::StartVoice(AudioVoice voice) {
  auto& s = S();
  // Numbering carries on when the back end is replaced, so a late call for an old voice doesn't
  // hit a new one.
  voice.id = s.nextVoice++;
  s.backend->Play(voice);
  return voice.id;
}

}  // namespace engine
