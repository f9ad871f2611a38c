// Tween handles: every call checks the handle's generation first, so a stale handle does
// nothing.
#include <algorithm>

#include "engine/services/log.h"
#include "engine/tween/pool.h"

namespace engine::tween {

using namespace detail;

bool Tween::IsActive() const { return Access::Get(*this) != nullptr; }

bool Tween::IsSequence() const {
  Cold* c = Access::Get(*this);
  return c && c->kind == &kSequenceKind;
}

void Tween::Kill(bool complete) const {
  // KillOne takes a bare slot number, so without the check a stale handle would end whichever
  // tween now uses the slot.
  if (Access::Get(*this)) KillOne(index_, complete);
}

Tween Tween::SetEase(Ease ease) const {
  if (Cold* c = Access::Get(*this)) {
    S().HotAt(c->hot).ease = ease;
    c->easeSet = true;
    S().Edited();
  }
  return *this;
}

Tween Tween::SetDelay(float seconds) const {
  Cold* c = Access::Get(*this);
  if (!c) return *this;
  Hot h = S().HotAt(c->hot);
  // Before the start, the hot time field holds the delay, so both are set together. Once started
  // it holds elapsed time, and the call changes nothing.
  if (!(h.bits & kStarted)) {
    c->delay = seconds > 0 ? seconds : 0;
    h.time = c->delay;
  }
  return *this;
}

Tween Tween::SetLoops(int count, LoopType type) const {
  if (Cold* c = Access::Get(*this)) {
    // Any negative count becomes -1, and 0 becomes 1.
    detail::SetLoops(index_, count < 0 ? -1 : std::max(count, 1));
    c->loopType = type;
  }
  return *this;
}

Tween Tween::OnComplete(Callback callback) const {
  if (Cold* c = Access::Get(*this)) c->onComplete = std::move(callback);
  return *this;
}

Tween Tween::SetUnscaled(bool unscaled) const {
  if (Cold* c = Access::Get(*this)) {
    Hot h = S().HotAt(c->hot);
    h.bits = unscaled ? h.bits | kUnscaled : h.bits & ~kUnscaled;
    S().Edited();
  }
  return *this;
}

Tween Tween::SetTarget(const Object* target) const {
  if (Access::Get(*this)) {
    detail::SetTarget(index_, target);
  }
  return *this;
}

Tween Tween::Append(Tween tween) const {
  Store& s = S();
  Cold* seq = Access::Get(*this);
  if (!seq || seq->kind != &kSequenceKind) {
    if (seq) Log::Warning("Tween: Append needs a sequence");
    return *this;
  }
  Cold* child = Access::Get(tween);
  if (!child) return *this;
  bool ancestor = false;
  // The walk begins at this sequence itself, so appending a sequence to itself is refused along
  // with appending one of its parents. A cycle would leave this walk without an end.
  for (std::uint32_t p = index_; p != kNone; p = s.ColdAt(p).parent)
    if (p == tween.index_) ancestor = true;
  if (ancestor || child->parent != kNone || (s.HotAt(child->hot).bits & kStarted)) {
    Log::Warning("Tween: only a fresh tween that belongs to no sequence can be appended");
    return *this;
  }
  child->parent = index_;
  s.HotAt(child->hot).bits |= kChild;
  // The generation is kept with the index so that a step whose slot was freed and reused is not
  // taken for the child.
  seq->steps.push_back({tween.index_, tween.generation_});
  Layout(index_);
  return *this;
}

Tween Tween::AppendInterval(float seconds) const {
  Cold* seq = Access::Get(*this);
  if (!seq || seq->kind != &kSequenceKind) return *this;
  // Allocated only after the sequence check, or a refused call would leave an interval that nobody
  // owns. Allocate may compact the hot data, so hot positions taken before it may no longer hold.
  std::uint32_t slot = S().Allocate(kIntervalKind);
  S().HotOf(slot).duration = seconds > 0 ? seconds : 0;
  return Append(Access::Make(slot));
}

float Tween::Duration() const {
  Cold* c = Access::Get(*this);
  if (!c) return 0;
  // Lays the sequence out again first, so the length read below is current.
  if (c->kind == &kSequenceKind) Layout(index_);
  return static_cast<float>(S().HotAt(c->hot).duration);
}

float Tween::Elapsed() const {
  Cold* c = Access::Get(*this);
  if (!c) return 0;
  Hot h = S().HotAt(c->hot);
  // Until the start the time field holds the delay, so 0 is returned instead.
  return h.bits & kStarted ? static_cast<float>(h.time) : 0;
}

}  // namespace engine::tween
