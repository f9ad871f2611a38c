/*
 * Forwards voice calls to JavaScript functions that share one state object on the page. Play makes
 * a gain node and a voice record, then starts the voice or queues it until its clip is decoded.
 * Web Audio source nodes can be started only once, so a pause drops the node and remembers the
 * offset, and a resume builds a new node from there. WebAudioInit has to run before the other
 * calls, which the constructor sees to.
 */
#if defined(__EMSCRIPTEN__)
#include "engine/audio/web_audio_backend.h"

#include <emscripten.h>


namespace engine {

namespace {

// The page side: one context, decoded buffers by clip, playing nodes by voice.
EM_JS(void, WebAudioInit, (), {
  if (Module.tapheapAudio) return;
  const audio = { ctx: null, buffers: new Map(), voices: new Map(), listenerPaused: false };
  Module.tapheapAudio = audio;
  audio.context = function() {
    if (audio.ctx) return audio.ctx;
    const Ctx = window.AudioContext || window.webkitAudioContext;
    if (!Ctx) return null;
    audio.ctx = new Ctx();
    // Browsers start a context held until a gesture; and the page's background holds it.
    const wake = function() { if (!document.hidden && audio.ctx.state === 'suspended') audio.ctx.resume(); };
    // Listening in the capture phase lets the gesture arrive even if an element further down stops
    // the event.
    for (const type of ['pointerdown', 'touchend', 'keydown', 'mousedown'])
      window.addEventListener(type, wake, { capture: true, passive: true });
    document.addEventListener('visibilitychange', function() {
      if (document.hidden) audio.ctx.suspend(); else audio.ctx.resume();
    });
    if (document.hidden) audio.ctx.suspend();
    return audio.ctx;
  };
  audio.start = function(v) {
    const ctx = audio.ctx;
    // Every reason to stay silent is checked here, so callers can simply try after any change. The
    // v.node test prevents a second node for a voice that already sounds.
    if (!ctx || !v.buffer || v.node || v.paused || (audio.listenerPaused && !v.ignoreListenerPause)) return;
    const node = ctx.createBufferSource();
    node.buffer = v.buffer;
    node.loop = v.loop;
    node.playbackRate.value = v.pitch;
    node.connect(v.gain);
    const length = v.buffer.duration;
    let offset = v.offset;
    // The saved offset of a loop can exceed its length: 7.5 s into a 2 s clip starts at 1.5 s.
    if (v.loop && length > 0) offset = offset % length;
    if (!v.loop && offset >= length) return;
    // Also fires after stop(), but by then v.node has been cleared or replaced, so only a natural
    // end gets past the test and forgets the voice.
    node.onended = function() { if (v.node === node) { v.node = null; if (!v.loop && !v.paused) audio.voices.delete(v.id); } };
    v.node = node;
    v.startedAt = ctx.currentTime;
    v.startOffset = offset;
    node.start(0, offset);
  };
  audio.hold = function(v) {
    if (!v.node) return;
    // Context time is scaled by pitch to get clip time: from offset 1, 2 s at pitch 1.5 give 1 + 3
    // = 4. A suspended context's clock stands still, so time in the background does not count.
    v.offset = v.startOffset + (audio.ctx.currentTime - v.startedAt) * v.pitch;
    const node = v.node;
    // Cleared before stop(), so that onended does not take the pause for the end of the sound.
    v.node = null;
    try { node.stop(); } catch (e) {}
    node.disconnect();
  };
});

EM_JS(void, WebAudioPlay, (int id, int clipKey, const uint8_t* wav, int wavSize, float volume, float pitch, int loop,
                           int ignoreListenerPause), {
  const audio = Module.tapheapAudio;
  const ctx = audio.context();
  if (!ctx) return;
  const gain = ctx.createGain();
  gain.gain.value = volume;
  gain.connect(ctx.destination);
  const v = { id: id, buffer: null, node: null, gain: gain, pitch: pitch, loop: !!loop, offset: 0, paused: false,
              ignoreListenerPause: !!ignoreListenerPause, startedAt: 0, startOffset: 0 };
  audio.voices.set(id, v);
  let entry = audio.buffers.get(clipKey);
  if (!entry) {
    // Stored before decoding starts, so a second voice of the same clip joins the waiting list and
    // does not decode it again.
    entry = { buffer: null, waiting: [] };
    audio.buffers.set(clipKey, entry);
    // Copied out of the program's memory: decoding finishes later, and decodeAudioData takes over
    // the buffer it is given.
    const bytes = HEAPU8.slice(wav, wav + wavSize).buffer;
    ctx.decodeAudioData(bytes, function(buffer) {
      entry.buffer = buffer;
      // A voice stopped while waiting is no longer in the map and is skipped. One that was paused
      // gets its buffer, but start() leaves it silent until it is released.
      for (const w of entry.waiting) { w.buffer = buffer; if (audio.voices.get(w.id) === w) audio.start(w); }
      entry.waiting = [];
    }, function() { console.warn('tapheap: a sound clip could not be decoded by the browser'); });
  }
  if (entry.buffer) { v.buffer = entry.buffer; audio.start(v); } else entry.waiting.push(v);
});

EM_JS(void, WebAudioStop, (int id), {
  const audio = Module.tapheapAudio;
  const v = audio.voices.get(id);
  if (!v) return;
  audio.voices.delete(id);
  if (v.node) { try { v.node.stop(); } catch (e) {} v.node.disconnect(); v.node = null; }
  v.gain.disconnect();
});

// The gain node belongs to the voice and outlives its source nodes, so the volume holds across
// pauses.
EM_JS(void, WebAudioVolume, (int id, float volume), {
  const v = Module.tapheapAudio.voices.get(id);
  if (v) v.gain.gain.value = volume;
});

// The flag is set first because start() reads it; start() also keeps the voice silent while the
// listener pause holds it.
EM_JS(void, WebAudioPause, (int id, int paused), {
  const audio = Module.tapheapAudio;
  const v = audio.voices.get(id);
  if (!v) return;
  v.paused = !!paused;
  if (v.paused) audio.hold(v); else audio.start(v);
});

EM_JS(void, WebAudioListenerPause, (int paused), {
  const audio = Module.tapheapAudio;
  audio.listenerPaused = !!paused;
  for (const v of audio.voices.values()) {
    if (v.ignoreListenerPause) continue;
    // A voice with its own pause stays silent here, as start() checks that too.
    if (audio.listenerPaused) audio.hold(v); else audio.start(v);
  }
});

// Only the voices go. The context and decoded buffers stay on the page for a back end created
// later.
EM_JS(void, WebAudioStopAll, (), {
  const audio = Module.tapheapAudio;
  if (!audio) return;
  for (const id of Array.from(audio.voices.keys())) {
    const v = audio.voices.get(id);
    if (v.node) { try { v.node.stop(); } catch (e) {} }
    v.gain.disconnect();
  }
  audio.voices.clear();
});

}  // namespace

// Empty because the state lives on the page side.
struct WebAudioBackend::Impl {};

WebAudioBackend::WebAudioBackend() : impl_(std::make_unique<Impl>()) { WebAudioInit(); }
WebAudioBackend::~WebAudioBackend() { WebAudioStopAll(); }

void WebAudioBackend::Play(const AudioVoice& voice) {
  if (!voice.clip || voice.clip->isSilent()) return;
  // Instance ids are never reused: a clip's decoded buffer is found by its id.
  const auto& wav = voice.clip->wavData();
  // The bytes need to last only for this call, as the page side copies what it decodes.
  WebAudioPlay(voice.id, voice.clip->GetInstanceID(), wav.data(), static_cast<int>(wav.size()), voice.volume, voice.pitch,
               voice.loop ? 1 : 0, voice.ignoreListenerPause ? 1 : 0);
}

void WebAudioBackend::Stop(int voiceId) { WebAudioStop(voiceId); }
void WebAudioBackend::SetVolume(int voiceId, float volume) { WebAudioVolume(voiceId, volume); }
void WebAudioBackend::SetPaused(int voiceId, bool paused) { WebAudioPause(voiceId, paused ? 1 : 0); }
void WebAudioBackend::SetListenerPaused(bool paused) { WebAudioListenerPause(paused ? 1 : 0); }

}  // namespace engine

#endif  // __EMSCRIPTEN__
