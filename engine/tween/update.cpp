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
  Hot& h = S().HotAt(c.hot);
  h.bits = loops == 1 ? h.bits & ~kLooped : h.bits | kLooped;
}

double LoopLocal(const Cold& c, const Hot& h, double played, bool ended) {
  if (h.duration <= 0) return 0;
  bool yoyo = c.loopType == LoopType::Yoyo;
  if (ended) {
    int last = PlayCount(c) - 1;
    return yoyo && (last & 1) ? 0 : h.duration;
  }
  double loop = std::floor(played / h.duration);
  double local = played - loop * h.duration;
  if (yoyo && (static_cast<long long>(loop) & 1)) local = h.duration - local;
  return local;
}

namespace {

// Ends a tween normally: frees it, then runs its callback (kept alive until the flush).
void Finish(std::uint32_t slot, bool runCallback) {
  Cold& c = S().ColdAt(slot);
  S().Free(slot);
  if (runCallback && c.onComplete) c.onComplete();
}

// One tween by the general path: delays, starts, loops, ends, sequences, every kind.
void Advance(std::uint32_t slot, double dt) {
  Store& s = S();
  Cold& c = s.ColdAt(slot);
  const std::uint32_t generation = c.generation;
  if (!TargetsAlive(c)) {
    s.Free(slot);
    return;
  }
  Hot& h = s.HotAt(c.hot);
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
  Render(slot, LoopLocal(c, h, h.time, ended));
  if (!s.Valid(slot, generation)) return;
  if (ended) Finish(slot, true);
}

// The steady step of value tweens in one play, for a run of them: progress first, then the
// eases by runs of one curve, then the setters. Returns the position after the run. A
// setter that changes tweens (a kill, a start, a handle setter) sends the rest of the run
// back to be gathered again from their state as it is then.
std::uint32_t AdvanceRun(std::uint32_t pos, std::uint32_t count, double scaled, double unscaled) {
  constexpr std::uint32_t kRun = 64;
  static_assert(kUnscaled == 1 << 5, "the frame time is picked by the unscaled bit");
  Store& s = S();
  Hot* records = &s.HotAt(pos);
  const std::uint32_t limit = std::min({count - pos, kRun, s.RunInChunk(pos)});
  const double delta[2] = {scaled, unscaled};
  double time[kRun];
  float eased[kRun];
  std::uint32_t n = 0;
  for (; n < limit; ++n) {
    const Hot& h = records[n];
    if ((h.bits & kSteadyMask) != kSteadyBits || (h.life && !h.life->alive)) break;
    const double t = h.time + delta[(h.bits >> 5) & 1];
    if (!(t < h.duration)) break;
    time[n] = t;
    eased[n] = static_cast<float>(t / h.duration);
  }
  if (n == 0) {
    const Hot& h = records[0];
    if (!(h.bits & (kDead | kChild))) Advance(s.SlotAt(pos), delta[(h.bits >> 5) & 1]);
    return pos + 1;
  }
  for (std::uint32_t a = 0; a < n;) {
    const Ease ease = records[a].ease;
    std::uint32_t b = a + 1;
    while (b < n && records[b].ease == ease) ++b;
    EvaluateEach(ease, eased + a, b - a);
    a = b;
  }
  const std::uint64_t edits = s.edits();
  bool setterRan = false;
  for (std::uint32_t k = 0; k < n; ++k) {
    Hot& h = records[k];
    if (setterRan && (s.edits() != edits || (h.life && !h.life->alive))) return pos + k;
    h.time = time[k];
    double from, to;
    if (h.bits & kIntValue) {
      from = h.from.i;
      to = h.to.i;
    } else {
      from = h.from.f;
      to = h.to.f;
    }
    const double value = from + (to - from) * eased[k];
    if (h.bits & kDirect) {
      float* out;
      std::memcpy(&out, h.capture, sizeof out);
      *out = static_cast<float>(value);
    } else {
      h.apply(h.capture, value, 0);
      setterRan = true;
    }
  }
  return pos + n;
}

}  // namespace

// Starts a tween: captures its start value. False when that ended it.
bool Begin(std::uint32_t slot) {
  Store& s = S();
  Cold& c = s.ColdAt(slot);
  Hot& h = s.HotAt(c.hot);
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
  const Hot& h = s.HotAt(c.hot);
  float p = h.duration > 0 ? static_cast<float>(local / h.duration) : 1.0f;
  float e = c.kind->timeline && !c.easeSet ? std::clamp(p, 0.0f, 1.0f) : Evaluate(h.ease, p);
  c.kind->render(slot, e);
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
  Hot& h = s.HotAt(c.hot);
  if (c.kind == &kSequenceKind) Layout(slot);
  bool alreadyDone = c.parent != kNone && c.stepDone;
  h.time = h.duration * PlayCount(c);
  double local = LoopLocal(c, h, h.time, true);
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
    for (std::uint32_t pos = 0; pos < count;) pos = AdvanceRun(pos, count, scaledDelta, unscaledDelta);
  }
  s.Compact();
}

}  // namespace engine::tween
