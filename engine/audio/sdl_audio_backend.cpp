/*
 * Plays voices on SDL2_mixer channels. Play opens the device if needed, gets the clip's decoded
 * chunk from a cache, takes an idle channel and ties the voice to it. The voice table and the
 * channel table must agree before a channel is touched, so a late call for a finished voice cannot
 * reach the sound that has since taken its channel. The two kinds of pause are stored apart and
 * combined when applied. The post-mix callback runs on the audio thread and shares the frame
 * counter with the rest.
 */
#include "engine/audio/sdl_audio_backend.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_mixer.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "engine/services/log.h"
#include "engine/services/trace.h"

namespace engine {
namespace {

// The SDL and SDL2_mixer calls in use.
struct SdlApi {
  decltype(&SDL_InitSubSystem) InitSubSystem = nullptr;
  decltype(&SDL_QuitSubSystem) QuitSubSystem = nullptr;
  decltype(&SDL_GetError) GetError = nullptr;
  decltype(&SDL_RWFromConstMem) RWFromConstMem = nullptr;
  decltype(&Mix_OpenAudio) OpenAudio = nullptr;
  decltype(&Mix_CloseAudio) CloseAudio = nullptr;
  decltype(&Mix_AllocateChannels) AllocateChannels = nullptr;
  decltype(&Mix_LoadWAV_RW) LoadWAV_RW = nullptr;
  decltype(&Mix_FreeChunk) FreeChunk = nullptr;
  decltype(&Mix_PlayChannelTimed) PlayChannelTimed = nullptr;
  decltype(&Mix_HaltChannel) HaltChannel = nullptr;
  decltype(&Mix_Pause) Pause = nullptr;
  decltype(&Mix_Resume) Resume = nullptr;
  decltype(&Mix_Volume) Volume = nullptr;
  decltype(&Mix_Playing) Playing = nullptr;
  decltype(&Mix_SetPostMix) SetPostMix = nullptr;
  decltype(&Mix_QuerySpec) QuerySpec = nullptr;
};

// The library is linked; the table keeps the calls in one place.
const SdlApi* LoadApi(std::string* error) {
  // The addresses are matched to the fields by position, so a new call must go in the same place
  // in both lists.
  static const SdlApi api{&SDL_InitSubSystem, &SDL_QuitSubSystem, &SDL_GetError, &SDL_RWFromConstMem,
                          &Mix_OpenAudio,     &Mix_CloseAudio,    &Mix_AllocateChannels, &Mix_LoadWAV_RW,
                          &Mix_FreeChunk,     &Mix_PlayChannelTimed, &Mix_HaltChannel, &Mix_Pause,
                          &Mix_Resume,        &Mix_Volume,        &Mix_Playing, &Mix_SetPostMix, &Mix_QuerySpec};
  error->clear();
  return &api;
}

// The channel count doubles on demand: 32, 64, 128, then 256 at most.
constexpr int kFirstChannels = 32;
constexpr int kMaxChannels = 256;

// Maps 0..1 to the mixer's 0..128: 0.5 gives 64, and 1.5 is clamped to 128.
int MixVolume(float v) { return static_cast<int>(std::lround(std::clamp(v, 0.0f, 1.0f) * MIX_MAX_VOLUME)); }

}  // namespace

struct SdlAudioBackend::Impl {
  struct Voice {
    int channel = -1;
    float volume = 1;
    bool ignoreListenerPause = false;
    // The voice's own pause only; the listener's is kept once, in Impl.
    bool paused = false;
  };
  struct CachedChunk {
    // Weak, so the cache does not keep a clip alive and can tell when the address used as its key
    // belongs to a new clip.
    std::weak_ptr<AudioClip> clip;
    Mix_Chunk* chunk = nullptr;  // null: the clip could not be decoded
  };

  const SdlApi* api = nullptr;
  bool open = false;
  // Set by the first failed Open and not cleared, so later plays neither retry nor warn again.
  bool failed = false;
  bool listenerPaused = false;
  int channels = 0;
  std::map<int, Voice> voices;
  // 0 means no voice. An entry stays after its sound ends by itself, until the channel is reused.
  std::vector<int> channelVoice;  // channel -> voice id last started on it
  std::map<const AudioClip*, CachedChunk> chunks;
  // Sample frames the device has mixed so far (counted on the audio thread), so that the
  // trace can say where in the device's output each voice begins.
  std::atomic<int64_t> mixedFrames{0};
  // 4 bytes is one 16-bit stereo frame, the value used if the device cannot be queried.
  int frameBytes = 4, rate = MIX_DEFAULT_FREQUENCY;

  // Called by the mixer on the audio thread after each mixed buffer: 4096 bytes at 4 per frame add
  // 1024 frames. Relaxed order is enough because the counter guards no other data.
  static void CountMixed(void* self, Uint8*, int bytes) {
    auto* impl = static_cast<Impl*>(self);
    impl->mixedFrames.fetch_add(bytes / impl->frameBytes, std::memory_order_relaxed);
  }

  bool Open() {
    if (open) return true;
    if (failed) return false;
    std::string error;
    api = LoadApi(&error);
    if (api && api->InitSubSystem(SDL_INIT_AUDIO) < 0) {
      error = std::string("no audio device (") + api->GetError() + ")";
    } else if (api && api->OpenAudio(MIX_DEFAULT_FREQUENCY, MIX_DEFAULT_FORMAT, 2, 1024) < 0) {
      error = std::string("cannot open the audio device (") + api->GetError() + ")";
      // The subsystem did start, so it is shut down again before giving up.
      api->QuitSubSystem(SDL_INIT_AUDIO);
    } else if (api) {
      channels = api->AllocateChannels(kFirstChannels);
      channelVoice.assign(channels, 0);
      Uint16 format = MIX_DEFAULT_FORMAT;
      int deviceChannels = 2;
      // The device may not have the format asked for, so the frame size follows the real one: 16
      // bits / 8 * 2 channels = 4. The minimum of 1 keeps CountMixed from dividing by zero.
      if (api->QuerySpec(&rate, &format, &deviceChannels))
        frameBytes = std::max(1, static_cast<int>(SDL_AUDIO_BITSIZE(format)) / 8 * deviceChannels);
      // Installed last, because from here on the audio thread reads frameBytes.
      api->SetPostMix(&Impl::CountMixed, this);
      open = true;
      return true;
    }
    failed = true;
    Log::Warning("Audio: " + error + "; playing without sound");
    return false;
  }

  void Close() {
    if (!open) return;
    // Channel -1 means all of them. Sounds are halted and the callback, which holds this object's
    // address, is removed before the chunks are freed and the device is closed.
    api->HaltChannel(-1);
    api->SetPostMix(nullptr, nullptr);
    for (auto& [key, c] : chunks)
      if (c.chunk) api->FreeChunk(c.chunk);
    chunks.clear();
    voices.clear();
    api->CloseAudio();
    api->QuitSubSystem(SDL_INIT_AUDIO);
    open = false;
  }

  // Returns the clip's decoded chunk, decoding it on first use. A failure is cached as null too,
  // so a broken clip is decoded and warned about once.
  Mix_Chunk* ChunkFor(const std::shared_ptr<AudioClip>& clip) {
    auto it = chunks.find(clip.get());
    if (it != chunks.end()) {
      // If the clip that made this entry is gone, lock() gives null and the comparison fails even
      // though the address matches.
      if (it->second.clip.lock() == clip) return it->second.chunk;
      // An old clip at the same address: its chunk is stale.
      if (it->second.chunk) api->FreeChunk(it->second.chunk);
      chunks.erase(it);
    }
    const auto& bytes = clip->wavData();
    SDL_RWops* rw = api->RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
    // The 1 makes the mixer close rw itself, whether or not decoding works.
    Mix_Chunk* chunk = rw ? api->LoadWAV_RW(rw, 1) : nullptr;
    if (!chunk) Log::Warning("Audio: cannot decode clip '" + clip->name + "' (" + api->GetError() + ")");
    chunks[clip.get()] = CachedChunk{clip, chunk};
    return chunk;
  }

  // Finds an idle channel or adds more. A paused channel still counts as playing, so a held voice
  // keeps its place. With all 32 busy the count grows to 64 and channel 32 is returned; -1 means
  // that no channel can be had.
  int FreeChannel() {
    for (int c = 0; c < channels; ++c)
      if (!api->Playing(c)) return c;
    if (channels >= kMaxChannels) return -1;
    int first = channels;
    channels = api->AllocateChannels(std::min(channels * 2, kMaxChannels));
    channelVoice.resize(channels, 0);
    return first < channels ? first : -1;
  }

  // The voice's channel, if the voice still has it.
  int ChannelOf(int voiceId) const {
    auto it = voices.find(voiceId);
    if (it == voices.end()) return -1;
    int c = it->second.channel;
    // The channel may have been given to a newer voice, so it counts only while channelVoice still
    // names this one.
    return c >= 0 && c < static_cast<int>(channelVoice.size()) && channelVoice[c] == voiceId ? c : -1;
  }

  bool Held(const Voice& v) const { return v.paused || (listenerPaused && !v.ignoreListenerPause); }

  // Brings the channel in line with both pauses: lifting one does not resume a voice that the
  // other still holds.
  void Apply(int voiceId) {
    int c = ChannelOf(voiceId);
    if (c < 0) return;
    if (Held(voices[voiceId]))
      api->Pause(c);
    else
      api->Resume(c);
  }

  void Play(const AudioVoice& v) {
    // Open() is tested last, so a missing or silent clip does not open the device.
    if (!v.clip || v.clip->isSilent() || !Open()) return;
    Mix_Chunk* chunk = ChunkFor(v.clip);
    if (!chunk) return;
    int c = FreeChannel();
    if (c < 0) return;  // every channel busy: this voice goes unheard
    Voice voice{c, v.volume, v.ignoreListenerPause, false};
    bool held = Held(voice);
    // The voice begins in the first buffer mixed after this count (within one buffer).
    const int64_t startsAt = mixedFrames.load(std::memory_order_relaxed);
    // A held voice starts silent and is paused before it is heard.
    api->Volume(c, held ? 0 : MixVolume(v.volume));
    // Loop count -1 repeats without end and 0 plays once; the last -1 sets no time limit. On
    // failure the tables are still untouched.
    if (api->PlayChannelTimed(c, chunk, v.loop ? -1 : 0, -1) < 0) return;
    if (Trace::Active()) Trace::Write("audio", {{"clip", v.clip->name}, {"deviceFrame", startsAt}, {"rate", rate}});
    if (held) {
      // Pausing works only on a channel that has started, hence this order. The real volume can be
      // set once the channel is paused, ready for the resume.
      api->Pause(c);
      api->Volume(c, MixVolume(v.volume));
    }
    // Forget voices that finished by themselves on this channel.
    if (int old = channelVoice[c]; old != 0) voices.erase(old);
    channelVoice[c] = v.id;
    voices[v.id] = voice;
  }

  void Stop(int voiceId) {
    if (int c = ChannelOf(voiceId); c >= 0) {
      api->HaltChannel(c);
      channelVoice[c] = 0;
    }
    // Erased even when the channel has passed to another voice, which plays on.
    voices.erase(voiceId);
  }
};

SdlAudioBackend::SdlAudioBackend() : impl_(std::make_unique<Impl>()) {}

SdlAudioBackend::~SdlAudioBackend() { impl_->Close(); }

bool SdlAudioBackend::Open() { return impl_->Open(); }

bool SdlAudioBackend::isOpen() const { return impl_->open; }

int SdlAudioBackend::activeVoiceCount() const {
  if (!impl_->open) return 0;
  // Finished voices linger in the table until their channel is reused, so both ownership and the
  // mixer's own state are checked.
  int n = 0;
  for (auto& [id, v] : impl_->voices)
    if (impl_->ChannelOf(id) >= 0 && impl_->api->Playing(v.channel)) ++n;
  return n;
}

void SdlAudioBackend::Play(const AudioVoice& voice) { impl_->Play(voice); }

void SdlAudioBackend::Stop(int voiceId) {
  if (impl_->open) impl_->Stop(voiceId);
}

void SdlAudioBackend::SetVolume(int voiceId, float volume) {
  if (!impl_->open) return;
  auto it = impl_->voices.find(voiceId);
  if (it == impl_->voices.end()) return;
  it->second.volume = volume;
  if (int c = impl_->ChannelOf(voiceId); c >= 0) impl_->api->Volume(c, MixVolume(volume));
}

void SdlAudioBackend::SetPaused(int voiceId, bool paused) {
  if (!impl_->open) return;
  auto it = impl_->voices.find(voiceId);
  if (it == impl_->voices.end()) return;
  // Stored first, since Apply reads it to choose between pause and resume.
  it->second.paused = paused;
  impl_->Apply(voiceId);
}

void SdlAudioBackend::SetListenerPaused(bool paused) {
  // Kept even while the device is closed, so a voice that later opens it starts held.
  impl_->listenerPaused = paused;
  if (!impl_->open) return;
  for (auto& [id, v] : impl_->voices) impl_->Apply(id);
}

}  // namespace engine
