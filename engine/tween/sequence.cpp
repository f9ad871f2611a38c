// Sequences and their intervals: layout of the steps and showing them at a sequence time.
#include <limits>

#include "engine/tween/pool.h"

namespace engine::tween {
namespace detail {
namespace {

void CaptureNothing(Cold&, const Hot&) {}

void RenderTimeline(std::uint32_t slot, Cold& c, float e) {
  RenderSequence(slot, static_cast<double>(e) * S().HotAt(c.hot).duration);
}

void RenderNothing(std::uint32_t, Cold&, float) {}

}  // namespace

const KindOps kSequenceKind{CaptureNothing, RenderTimeline, true};
const KindOps kIntervalKind{CaptureNothing, RenderNothing, true};

// Offsets and spans of a sequence's steps, nested sequences first.
void Layout(std::uint32_t slot) {
  Store& s = S();
  Cold& c = s.ColdAt(slot);
  double offset = 0;
  for (Step& step : c.steps) {
    if (s.Valid(step.index, step.generation)) {
      if (s.ColdAt(step.index).kind == &kSequenceKind) Layout(step.index);
      step.span = Span(step.index);
    }
    step.offset = offset;
    offset += step.span;
  }
  s.HotAt(c.hot).duration = offset;
}

// Shows every step of a sequence at sequence time `time`. Steps not yet reached are put
// back to their start, latest first, then the reached ones are shown in order, so that
// steps chained on one property pass their values on correctly in both directions.
void RenderSequence(std::uint32_t slot, double time) {
  Store& s = S();
  const std::uint32_t generation = s.ColdAt(slot).generation;
  auto sequenceGone = [&] { return !s.Valid(slot, generation); };
  // At its end every step is at its end, whatever the rounding of the offsets.
  const bool atEnd = time >= s.HotOf(slot).duration;

  for (std::size_t n = s.ColdAt(slot).steps.size(); n-- > 0;) {
    if (sequenceGone()) return;
    Step step = s.ColdAt(slot).steps[n];
    if (!s.Valid(step.index, step.generation)) continue;
    Cold& c = s.ColdAt(step.index);
    if (atEnd || time - step.offset - c.delay >= 0) continue;
    c.stepDone = false;
    if ((s.HotOf(step.index).bits & kStarted) && c.lastLocal != 0) {
      c.lastLocal = 0;
      Render(step.index, 0);
    }
  }

  for (std::size_t n = 0; n < s.ColdAt(slot).steps.size(); ++n) {
    if (sequenceGone()) return;
    Step step = s.ColdAt(slot).steps[n];
    if (!s.Valid(step.index, step.generation)) continue;
    double played = time - step.offset - s.ColdAt(step.index).delay;
    if (atEnd) played = std::numeric_limits<double>::infinity();
    if (played < 0) continue;
    if (!(s.HotOf(step.index).bits & kStarted) && !Begin(step.index)) continue;
    Cold& c = s.ColdAt(step.index);
    Hot h = s.HotAt(c.hot);
    double total = h.duration * PlayCount(c);
    bool ended = played >= total;
    double local = LoopLocal(c, h.duration, std::min(played, total), ended);
    h.time = std::min(played, total);
    if (local != c.lastLocal) {
      c.lastLocal = local;
      Render(step.index, local);
      if (!s.Valid(step.index, step.generation)) continue;
    }
    Cold& after = s.ColdAt(step.index);
    if (!ended) {
      after.stepDone = false;
    } else if (!after.stepDone) {
      after.stepDone = true;
      if (after.onComplete) after.onComplete();
    }
  }
}

}  // namespace detail

Tween Sequence() {
  using namespace detail;
  std::uint32_t slot = S().Allocate(kSequenceKind);
  S().HotOf(slot).ease = Ease::Linear;
  return Access::Make(slot);
}

}  // namespace engine::tween
