// The pooled store: slots, the hot sequence, freeing and compaction, and the whole-store
// calls (KillAll, KillTarget, ActiveCount).
#include "engine/tween/pool.h"

#include <cstring>
#include <memory>

#include "engine/core/scene.h"

namespace engine::tween {
namespace detail {

void SetTransform(Cold& c, Transform* t) {
  c.transform = t;
  c.transformLife = t ? t->life() : nullptr;
}

void SetTarget(std::uint32_t slot, const Object* o) {
  Cold& c = S().ColdAt(slot);
  c.target = o;
  c.targetLife = o ? o->life() : nullptr;
  if (c.hot != kNone) S().SetLife(c.hot, c.targetLife.get());
}

bool TargetsAlive(const Cold& c) {
  return (!c.transformLife || c.transformLife->alive) && (!c.targetLife || c.targetLife->alive);
}

std::uint32_t Store::Allocate(const KindOps& kind) {
  if (!listening_) {
    // Every scene change ends every tween (their targets are gone with the old scene).
    listening_ = true;
    SceneManager::AddSceneChangeListener([] { KillAll(); });
  }
  Flush();
  // Tweens made and killed without frames in between must not grow the sequence forever.
  if (!busy() && hotDead_ > kChunkSize && hotDead_ * 2 > hotCount_) Compact();
  std::uint32_t slot;
  if (!freeList_.empty()) {
    slot = freeList_.back();
    freeList_.pop_back();
  } else {
    if ((slotCount_ & (kChunkSize - 1)) == 0) cold_.push_back(std::make_unique<Cold[]>(kChunkSize));
    slot = slotCount_++;
  }
  Cold& c = ColdAt(slot);
  const std::uint32_t generation = c.generation;
  std::vector<Step> steps = std::move(c.steps);  // keeps its capacity
  std::destroy_at(&c);
  std::construct_at(&c);
  c.generation = generation;
  c.steps = std::move(steps);
  c.steps.clear();
  c.alive = true;
  c.kind = &kind;
  c.serial = nextSerial_++;

  if ((hotCount_ & (kChunkSize - 1)) == 0 && (hotCount_ >> kChunkBits) == hot_.size())
    hot_.push_back(std::make_unique<HotChunk>());
  const std::uint32_t pos = hotCount_++;
  Hot h = HotAt(pos);
  h.time = 0;
  h.duration = 0;
  h.bits = 0;
  h.ease = DefaultEase();
  h.from = 0;
  h.to = 0;
  SetLife(pos, nullptr);
  h.apply = nullptr;
  std::memset(h.capture, 0, ValueSetter::kCaptureSize);
  ChunkOf(pos).slots[pos & (kChunkSize - 1)] = slot;
  c.hot = pos;
  ++live_;
  return slot;
}

void Store::Free(std::uint32_t slot) {
  Cold& c = ColdAt(slot);
  if (!c.alive) return;
  c.alive = false;
  if (++c.generation == 0) c.generation = 1;
  HotAt(c.hot).bits |= kDead;
  ++hotDead_;
  --live_;
  for (const Step& step : c.steps)
    if (Valid(step.index, step.generation)) Free(step.index);
  pendingFree_.push_back(slot);
  Flush();
}

void Store::Leave() {
  if (--busy_ == 0) Flush();
}

// Frees the callables of dead slots and makes the slots reusable, once no callable of
// ours is running (a setter may kill its own tween).
void Store::Flush() {
  if (busy()) return;
  // Latest first, so that after a KillAll the lowest slots are reused first.
  for (auto it = pendingFree_.rbegin(); it != pendingFree_.rend(); ++it) {
    Cold& c = ColdAt(*it);
    c.getter.Reset();
    c.spilled.Reset();
    c.onComplete.Reset();
    SetTransform(c, nullptr);
    c.target = nullptr;
    c.targetLife.reset();
    c.steps.clear();
    c.hot = kNone;
    freeList_.push_back(*it);
  }
  pendingFree_.clear();
}

void Store::Compact() {
  if (busy() || hotDead_ == 0) return;
  std::uint32_t write = 0;
  for (std::uint32_t read = 0; read < hotCount_; ++read) {
    HotChunk& from = ChunkOf(read);
    const std::uint32_t r = read & (kChunkSize - 1);
    if (from.bits[r] & kDead) continue;
    const std::uint32_t slot = from.slots[r];
    if (write != read) {
      // A setter kept whole is reached through the cold record, which does not move.
      HotChunk& to = ChunkOf(write);
      const std::uint32_t w = write & (kChunkSize - 1);
      to.time[w] = from.time[r];
      to.duration[w] = from.duration[r];
      to.bits[w] = from.bits[r];
      to.ease[w] = from.ease[r];
      to.from[w] = from.from[r];
      to.to[w] = from.to[r];
      SetLife(write, from.life[r]);
      to.apply[w] = from.apply[r];
      to.capture[w] = from.capture[r];
      to.slots[w] = slot;
    }
    ColdAt(slot).hot = write++;
  }
  hotCount_ = write;
  hotDead_ = 0;
}

}  // namespace detail

using namespace detail;

void KillAll() {
  Store& s = S();
  {
    Busy busy;
    for (std::uint32_t i = 0; i < s.slotCount(); ++i)
      if (s.ColdAt(i).alive) s.Free(i);
  }
  s.Compact();
}

int KillTarget(const Object* target, bool complete) {
  if (!target) return 0;
  Store& s = S();
  Busy busy;
  const std::uint64_t before = s.nextSerial();
  int killed = 0;
  for (std::uint32_t i = 0; i < s.slotCount(); ++i) {
    const Cold& c = s.ColdAt(i);
    if (!c.alive || c.serial >= before || c.target != target) continue;
    KillOne(i, complete);
    ++killed;
  }
  return killed;
}

int ActiveCount() { return S().live(); }

}  // namespace engine::tween
