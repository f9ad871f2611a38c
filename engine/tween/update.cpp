// Evaluation: starting, showing, advancing and completing tweens, and UpdateAll.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/tween/pool.h"

namespace engine::tween {
namespace detail {

int PlayCount(const Cold& c) { return c.loops < 0 ? 1 : c.loops; }

double Span(std::uint32_t slot) {
  const Cold& c = S().ColdAt(slot);
  return c.delay + S().HotOf(slot).duration * PlayCount(c);
}

void SetLoops(std::uint32_t slot, int loops) {
  Cold& c = S().ColdAt(slot);
  c.loops = loops;
  Hot h = S().HotAt(c.hot);
  h.bits = loops == 1 ? h.bits & ~kLooped : h.bits | kLooped;
}

double LoopLocal(const Cold& c, double duration, double played, bool ended) {
  if (duration <= 0) return 0;
  bool yoyo = c.loopType == LoopType::Yoyo;
  if (ended) {
    int last = PlayCount(c) - 1;
    return yoyo && (last & 1) ? 0 : duration;
  }
  double loop = std::floor(played / duration);
  double local = played - loop * duration;
  if (yoyo && (static_cast<long long>(loop) & 1)) local = duration - local;
  return local;
}

namespace {

// Ends a tween normally: frees it, then runs its callback (kept alive until the flush).
void Finish(std::uint32_t slot, bool runCallback) {
  Cold& c = S().ColdAt(slot);
  S().Free(slot);
  if (runCallback && c.onComplete) c.onComplete();
}

// One tween by the general path: delays, starts, loops, ends, sequences, every kind. Kept
// out of the block loop so that the steady step keeps its registers.
[[gnu::noinline]] void Advance(std::uint32_t slot, double dt) {
  Store& s = S();
  Cold& c = s.ColdAt(slot);
  const std::uint32_t generation = c.generation;
  if (!TargetsAlive(c)) {
    s.Free(slot);
    return;
  }
  Hot h = s.HotAt(c.hot);
  if (!(h.bits & kStarted)) {
    h.time -= dt;
    if (h.time > 0) return;
    dt = -h.time;
    if (!Begin(slot)) return;
  }
  h.time += dt;
  if (c.kind == &kSequenceKind) Layout(slot);
  bool ended = h.duration <= 0 || (c.loops >= 0 && h.time >= h.duration * c.loops);
  if (ended) h.time = h.duration * PlayCount(c);
  Render(slot, LoopLocal(c, h.duration, h.time, ended));
  if (!s.Valid(slot, generation)) return;
  if (ended) Finish(slot, true);
}

// The general path for each tween of [pos, end) in turn. Returns the position to go on
// from: the next one after a change of an ease or frame time.
[[gnu::noinline]] std::uint32_t AdvanceEach(std::uint32_t pos, std::uint32_t end, double scaled, double unscaled) {
  Store& s = S();
  const std::uint64_t edits = s.edits();
  for (; pos < end; ++pos) {
    const std::uint8_t b = s.ChunkOf(pos).bits[pos & (Store::kChunkSize - 1)];
    if (b & (kDead | kChild)) continue;
    Advance(s.SlotAt(pos), b & kUnscaled ? unscaled : scaled);
    if (s.edits() != edits) return pos + 1;
  }
  return end;
}

constexpr std::uint32_t kBlock = 64;
static_assert(Store::kChunkSize % kBlock == 0, "blocks never straddle chunks");

// The common block: a whole block of steady float tweens that write through their float
// pointer, all of one ease and one frame time, none at its end this frame and none with a
// dead target. Then no callable runs while the block advances, nothing can change under it,
// and it is three passes of vector code (two lanes of doubles, a width every target has)
// with one store per tween. The arithmetic is the batched path's, expression for
// expression, so the values are the same bits. False, having changed nothing, for any
// other block.
bool AdvanceStores(HotChunk& chunk, std::uint32_t base, double scaled, double unscaled) {
  constexpr std::uint8_t kMask = kSteadyMask | kDirect;
  constexpr std::uint8_t kBits = kSteadyBits | kDirect;
  const std::uint8_t* bits = chunk.bits + base;
  const Ease* ease = chunk.ease + base;
  const Ease curve = ease[0];
  // One frame time for the whole block.
  const std::uint8_t expect = kBits | (bits[0] & kUnscaled);
  // Bitwise accumulations with no early exit, so that the checks are vector code too.
  unsigned other = 0;
  for (std::uint32_t j = 0; j < kBlock; ++j) other |= ((bits[j] & (kMask | kUnscaled)) ^ expect) | (ease[j] != curve);
  if (other) return false;
  const ObjectLife* const* life = chunk.life + base;
  if (chunk.owned) {
    for (std::uint32_t j = 0; j < kBlock; ++j)
      if (life[j] && !life[j]->alive) return false;
  }

  double* time = chunk.time + base;
  const double* duration = chunk.duration + base;
  const double dt = expect & kUnscaled ? unscaled : scaled;
  // Next time, whether it ends the play, and progress, two tweens at a time: the lanes
  // give the same bits as the scalar expressions, and "none ends" is one mask for the block.
  using Doubles = double __attribute__((vector_size(16)));
  using Floats = float __attribute__((vector_size(8)));
  using Mask = decltype(Doubles{} < Doubles{});
  double next[kBlock];
  float eased[kBlock];
  Mask steady = ~Mask{};
  for (std::uint32_t j = 0; j < kBlock; j += 2) {
    Doubles t, d;
    std::memcpy(&t, time + j, sizeof t);
    std::memcpy(&d, duration + j, sizeof d);
    t += dt;
    std::memcpy(next + j, &t, sizeof t);
    steady &= t < d;
    const Floats e = __builtin_convertvector(t / d, Floats);
    std::memcpy(eased + j, &e, sizeof e);
  }
  if (~(steady[0] & steady[1])) return false;
  EvaluateEach(curve, eased, kBlock);

  // Values and stores, two at a time.
  const float* from = chunk.from + base;
  const float* to = chunk.to + base;
  const Capture* capture = chunk.capture + base;
  for (std::uint32_t j = 0; j < kBlock; j += 2) {
    Floats f, g, e;
    std::memcpy(&f, from + j, sizeof f);
    std::memcpy(&g, to + j, sizeof g);
    std::memcpy(&e, eased + j, sizeof e);
    const Doubles x0 = __builtin_convertvector(f, Doubles);
    const Doubles x1 = __builtin_convertvector(g, Doubles);
    const Floats value = __builtin_convertvector(x0 + (x1 - x0) * __builtin_convertvector(e, Doubles), Floats);
    std::memcpy(time + j, next + j, 2 * sizeof *next);
    float* out[2];
    std::memcpy(&out[0], capture[j].bytes, sizeof out[0]);
    std::memcpy(&out[1], capture[j + 1].bytes, sizeof out[1]);
    *out[0] = value[0];
    *out[1] = value[1];
  }
  return true;
}

// Advances the tweens of one block of kBlock hot positions, from `pos` on, in order. A
// whole block of plain pointer tweens goes by AdvanceStores; for any other block the
// progress of the whole block is computed first (vector code over the field arrays), then
// the eases by runs of one curve; then each tween in turn either takes the steady step (a
// float or int value tween in one play, not at its end: one store or one setter call) or
// the general path. Kills and the like are seen in the fields as each turn comes; a change
// of a tween's ease or frame time by a setter or callback sends the rest of the block back
// to be computed again. Returns the position to go on from.
std::uint32_t AdvanceBlock(std::uint32_t pos, std::uint32_t count, double scaled, double unscaled) {
  Store& s = S();
  HotChunk& chunk = s.ChunkOf(pos);
  const std::uint32_t inChunk = pos & (Store::kChunkSize - 1);
  const std::uint32_t base = inChunk & ~(kBlock - 1);
  const std::uint32_t blockPos = pos - (inChunk - base);
  const std::uint32_t first = inChunk - base;
  const std::uint32_t end = std::min(kBlock, count - blockPos);
  double* time = chunk.time + base;
  const double* duration = chunk.duration + base;
  const std::uint8_t* bits = chunk.bits + base;
  const Ease* ease = chunk.ease + base;
  if (first == 0 && end == kBlock && AdvanceStores(chunk, base, scaled, unscaled)) return blockPos + end;

  // A block of other kinds only (transform tweens, sequences) skips the batched passes.
  std::uint32_t firstSteady = first;
  while (firstSteady < end && (bits[firstSteady] & kSteadyMask) != kSteadyBits) ++firstSteady;
  if (firstSteady == end) return AdvanceEach(pos, blockPos + end, scaled, unscaled);

  // Positions past `end` are computed too and never used.
  double next[kBlock];
  float eased[kBlock];
  for (std::uint32_t j = 0; j < kBlock; ++j) next[j] = bits[j] & kUnscaled ? unscaled : scaled;
  for (std::uint32_t j = 0; j < kBlock; ++j) {
    const double t = time[j] + next[j];
    next[j] = t;
    eased[j] = static_cast<float>(t / duration[j]);
  }
  for (std::uint32_t a = first; a < end;) {
    std::uint32_t b = a + 1;
    while (b < end && ease[b] == ease[a]) ++b;
    EvaluateEach(ease[a], eased + a, b - a);
    a = b;
  }
  const float* from = chunk.from + base;
  const float* to = chunk.to + base;
  double value[kBlock];
  float valueF[kBlock];
  for (std::uint32_t j = 0; j < kBlock; ++j) {
    const double x0 = from[j];
    value[j] = x0 + (static_cast<double>(to[j]) - x0) * eased[j];
    valueF[j] = static_cast<float>(value[j]);
  }

  const ObjectLife* const* life = chunk.life + base;
  Capture* capture = chunk.capture + base;
  ValueSetter::Apply* apply = chunk.apply + base;
  const std::uint64_t edits = s.edits();
  for (std::uint32_t j = first; j < end; ++j) {
    const std::uint8_t b = bits[j];
    if ((b & kSteadyMask) == kSteadyBits && next[j] < duration[j] && (!life[j] || life[j]->alive)) {
      time[j] = next[j];
      if (b & kDirect) {
        float* out;
        std::memcpy(&out, capture[j].bytes, sizeof out);
        *out = valueF[j];
        continue;
      }
      apply[j](capture[j].bytes, value[j], 0);
    } else if (!(b & (kDead | kChild))) {
      Advance(chunk.slots[base + j], b & kUnscaled ? unscaled : scaled);
    } else {
      continue;
    }
    if (s.edits() != edits) return blockPos + j + 1;
  }
  return blockPos + end;
}

}  // namespace

// Starts a tween: captures its start value. False when that ended it.
bool Begin(std::uint32_t slot) {
  Store& s = S();
  Cold& c = s.ColdAt(slot);
  Hot h = s.HotAt(c.hot);
  const std::uint32_t generation = c.generation;
  h.bits |= kStarted;
  h.time = 0;
  if (!TargetsAlive(c)) {
    s.Free(slot);
    return false;
  }
  c.kind->capture(c, h);
  return s.Valid(slot, generation);
}

// Shows the tween at a time within one play.
void Render(std::uint32_t slot, double local) {
  Store& s = S();
  Cold& c = s.ColdAt(slot);
  if (!TargetsAlive(c)) {
    s.Free(slot);
    return;
  }
  Hot h = s.HotAt(c.hot);
  float p = h.duration > 0 ? static_cast<float>(local / h.duration) : 1.0f;
  float e = c.kind->timeline && !c.easeSet ? std::clamp(p, 0.0f, 1.0f) : Evaluate(h.ease, p);
  c.kind->render(slot, c, e);
}

void KillOne(std::uint32_t slot, bool complete) {
  Store& s = S();
  const std::uint32_t generation = s.ColdAt(slot).generation;
  if (!complete) {
    s.Free(slot);
    return;
  }
  if (s.ColdAt(slot).finishing) return;  // a callback of this very completion asked again
  Busy busy;
  s.ColdAt(slot).finishing = true;
  if (!(s.HotOf(slot).bits & kStarted) && !Begin(slot)) return;
  Cold& c = s.ColdAt(slot);
  Hot h = s.HotAt(c.hot);
  if (c.kind == &kSequenceKind) Layout(slot);
  bool alreadyDone = c.parent != kNone && c.stepDone;
  h.time = h.duration * PlayCount(c);
  double local = LoopLocal(c, h.duration, h.time, true);
  if (local != c.lastLocal) {
    c.lastLocal = local;
    Render(slot, local);
  }
  if (!s.Valid(slot, generation)) return;
  Finish(slot, !alreadyDone);
}

}  // namespace detail

using namespace detail;

void UpdateAll(float scaledDelta, float unscaledDelta) {
  Store& s = S();
  {
    Busy busy;
    // Tweens started during this pass wait for the next one.
    const std::uint32_t count = s.hotCount();
    for (std::uint32_t pos = 0; pos < count;) pos = AdvanceBlock(pos, count, scaledDelta, unscaledDelta);
  }
  s.Compact();
}

}  // namespace engine::tween
