#pragma once
// Inside the tween store (not for use outside engine/tween/).
//
// Every live tween has a cold record, found by its slot index (the handle's index, stable
// for the tween's life), and hot fields at its position in the hot sequence, which lists
// the tweens in start order and is what UpdateAll walks. The hot fields are what the
// steady step of a value tween reads and writes (62 bytes, kept in per-field arrays of 256
// tweens); the cold record holds the rest and is touched only on start, completion, kill,
// loops, sequences and by the other kinds.
//
// Records never move while any callable of ours runs: both kinds live in fixed chunks, and
// the hot sequence is compacted (dead entries dropped, order kept) only when nothing runs.
// The block step computes each tween's next time and eased progress ahead; a change to
// what those are made of (a tween's ease or its frame time) goes through Store::Edited.
// Kills, starts and the rest are seen in the fields as they are when each tween's turn comes.
#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

#include "engine/core/object.h"
#include "engine/math/math.h"
#include "engine/tween/tween.h"

namespace engine::tween::detail {

constexpr std::uint32_t kNone = std::numeric_limits<std::uint32_t>::max();

struct Cold;
struct Hot;

// What makes one kind of tween: how it reads its start value and how it shows a given
// eased progress. Each kind is one KindOps object, defined beside its factory.
struct KindOps {
  // Reads the start value from the target (the tween has just started).
  void (*capture)(Cold& c, const Hot& h);
  // Shows the tween (slot, with its cold record c) at eased progress e; its targets are
  // known to be alive.
  void (*render)(std::uint32_t slot, Cold& c, float e);
  // Sequences and intervals: progress is linear unless an ease was set.
  bool timeline = false;
};

// The kinds the generic code tells apart; the rest are known only to their own files.
extern const KindOps kValueKind;
extern const KindOps kSequenceKind;
extern const KindOps kIntervalKind;

// Bits of Hot::bits.
enum : std::uint8_t {
  kStarted = 1 << 0,
  kFastValue = 1 << 1,  // a one- or integer-valued value tween, wholly in its hot record
  kLooped = 1 << 2,     // plays more than once
  kChild = 1 << 3,      // a sequence step: the sequence advances it
  kDead = 1 << 4,
  kUnscaled = 1 << 5,
  kWideValue = 1 << 6,  // x lies beyond a float's exact range: the cold record holds it
  kDirect = 1 << 7,    // the capture is a float* written directly, with no setter call
};
// A tween whose bits under kSteadyMask equal kSteadyBits advances by the batched path.
constexpr std::uint8_t kSteadyMask = kStarted | kFastValue | kLooped | kChild | kDead | kWideValue;
constexpr std::uint8_t kSteadyBits = kStarted | kFastValue;

struct Capture {
  alignas(void*) unsigned char bytes[ValueSetter::kCaptureSize];
};

// The hot fields of 256 tweens, one array per field, so that the steady step reads each
// field as a dense run (and the progress of a run is computed in vector code): 62 bytes
// a tween in all.
struct HotChunk {
  static constexpr std::uint32_t kSize = 256;
  double time[kSize];      // played time over all loops; before the start, the delay left
  double duration[kSize];  // of one play (a sequence: of all its steps)
  std::uint8_t bits[kSize];
  Ease ease[kSize];
  float from[kSize], to[kSize];  // value tweens: x, unless wide
  const ObjectLife* life[kSize];  // of the target, when there is one (set by Store::SetLife)
  std::uint32_t owned = 0;        // entries of life that are set, stale ones included
  ValueSetter::Apply apply[kSize];
  Capture capture[kSize];
  std::uint32_t slots[kSize];  // the cold record of each
};

// One tween's hot fields, by reference.
struct Hot {
  double& time;
  double& duration;
  std::uint8_t& bits;
  Ease& ease;
  float& from;
  float& to;
  const ObjectLife* const& life;
  ValueSetter::Apply& apply;
  unsigned char* capture;
};

struct Step {
  std::uint32_t index;
  std::uint32_t generation;
  double offset = 0;  // start within the sequence
  double span = 0;    // delay + all loops; kept for steps that were killed
};

struct Cold {
  std::uint32_t generation = 1;
  std::uint32_t hot = kNone;  // position in the hot sequence
  bool alive = false;
  bool easeSet = false;
  bool snapping = false;
  bool fadeOut = false;
  bool finishing = false;  // being completed by Kill(true)
  bool stepDone = false;   // as a sequence step: its end has been reached
  LoopType loopType = LoopType::Restart;
  RotateMode rotateMode = RotateMode::Shortest;
  std::uint8_t axis = 0;
  const KindOps* kind = &kValueKind;
  std::uint32_t parent = kNone;
  int loops = 1;  // -1: forever
  std::uint64_t serial = 0;
  double delay = 0;       // as configured
  double lastLocal = -1;  // as a sequence step: the local time last rendered

  Transform* transform = nullptr;
  std::shared_ptr<ObjectLife> transformLife;
  const Object* target = nullptr;
  std::shared_ptr<ObjectLife> targetLife;

  // Transform tweens.
  Vec3 from{0}, to{0};
  Quat fromQ{1, 0, 0, 0}, toQ{1, 0, 0, 0};
  float jumpPower = 0;
  int numJumps = 1;

  // Value tweens: x as given (the hot record has it as a float when that is exact), y of 2D
  // values, the start getter and a setter too large for the hot record.
  double fromX = 0, toX = 0;
  double fromY = 0, toY = 0;
  Getter getter;
  ValueSetter::Spilled spilled;

  // Shake walk: waypoints are drawn from (seed, index), so any progress can be rebuilt.
  Vec3 strength{0};
  float randomness = 0;
  int segments = 2;
  std::uint64_t seed = 0;
  int walkSegment = 0;
  Vec3 walkFrom{0}, walkTo{0}, walkDir{0};

  Callback onComplete;
  std::vector<Step> steps;
};

class Store {
 public:
  static constexpr std::uint32_t kChunkBits = 8;
  static constexpr std::uint32_t kChunkSize = 1u << kChunkBits;
  static_assert(kChunkSize == HotChunk::kSize);

  Cold& ColdAt(std::uint32_t slot) { return cold_[slot >> kChunkBits][slot & (kChunkSize - 1)]; }
  HotChunk& ChunkOf(std::uint32_t pos) { return *hot_[pos >> kChunkBits]; }
  Hot HotAt(std::uint32_t pos) {
    HotChunk& k = ChunkOf(pos);
    const std::uint32_t i = pos & (kChunkSize - 1);
    return {k.time[i], k.duration[i], k.bits[i], k.ease[i],        k.from[i],
            k.to[i],   k.life[i],     k.apply[i], k.capture[i].bytes};
  }
  void SetLife(std::uint32_t pos, const ObjectLife* life) {
    HotChunk& k = ChunkOf(pos);
    const ObjectLife*& at = k.life[pos & (kChunkSize - 1)];
    k.owned += static_cast<std::uint32_t>(life != nullptr) - static_cast<std::uint32_t>(at != nullptr);
    at = life;
  }
  std::uint32_t SlotAt(std::uint32_t pos) { return ChunkOf(pos).slots[pos & (kChunkSize - 1)]; }
  Hot HotOf(std::uint32_t slot) { return HotAt(ColdAt(slot).hot); }

  std::uint32_t slotCount() const { return slotCount_; }
  std::uint32_t hotCount() const { return hotCount_; }
  int live() const { return live_; }
  bool busy() const { return busy_ > 0; }
  // Rises with every change to a tween's ease or frame time.
  std::uint64_t edits() const { return edits_; }
  void Edited() { ++edits_; }

  bool Valid(std::uint32_t slot, std::uint32_t generation) {
    if (generation == 0 || slot >= slotCount_) return false;
    const Cold& c = ColdAt(slot);
    return c.alive && c.generation == generation;
  }

  // A fresh tween of `kind` at the end of the hot sequence.
  std::uint32_t Allocate(const KindOps& kind);
  // Ends a tween and its sequence steps; its callables stay until nothing runs.
  void Free(std::uint32_t slot);
  void Enter() { ++busy_; }
  void Leave();
  // Drops dead hot records, keeping the order, once nothing runs.
  void Compact();

 private:
  void Flush();

  std::vector<std::unique_ptr<Cold[]>> cold_;
  std::vector<std::unique_ptr<HotChunk>> hot_;
  std::uint32_t slotCount_ = 0;
  std::uint32_t hotCount_ = 0;
  std::uint32_t hotDead_ = 0;
  std::vector<std::uint32_t> freeList_;
  std::vector<std::uint32_t> pendingFree_;  // dead, callables kept until nothing runs
  int live_ = 0;
  int busy_ = 0;
  std::uint64_t nextSerial_ = 1;
  std::uint64_t edits_ = 0;
  bool listening_ = false;

 public:
  std::uint64_t nextSerial() const { return nextSerial_; }
};

inline Store& S() {
  static Store s;
  return s;
}

// Marks the store busy while callables of ours may run (they may kill and start tweens).
struct Busy {
  Busy() { S().Enter(); }
  ~Busy() { S().Leave(); }
  Busy(const Busy&) = delete;
  Busy& operator=(const Busy&) = delete;
};

void SetTransform(Cold& c, Transform* t);
void SetTarget(std::uint32_t slot, const Object* o);
bool TargetsAlive(const Cold& c);

// Evaluation (update.cpp).
bool Begin(std::uint32_t slot);
void Render(std::uint32_t slot, double local);
void KillOne(std::uint32_t slot, bool complete);
int PlayCount(const Cold& c);
// Time within the current play, given the time played over all loops.
double LoopLocal(const Cold& c, double duration, double played, bool ended);
double Span(std::uint32_t slot);
void SetLoops(std::uint32_t slot, int loops);

// Sequences (sequence.cpp).
void Layout(std::uint32_t slot);
void RenderSequence(std::uint32_t slot, double time);

// A new transform tween, or kNone (with a warning) when the transform is missing.
std::uint32_t NewTransformTween(const KindOps& kind, Transform* target, float duration);

struct Access {
  static Tween Make(std::uint32_t slot) {
    Tween h;
    h.index_ = slot;
    h.generation_ = S().ColdAt(slot).generation;
    return h;
  }
  static Tween Of(std::uint32_t slot) { return slot == kNone ? Tween{} : Make(slot); }
  static std::uint32_t Index(const Tween& h) { return h.index_; }
  static std::uint32_t Generation(const Tween& h) { return h.generation_; }
  static Cold* Get(const Tween& h) { return S().Valid(h.index_, h.generation_) ? &S().ColdAt(h.index_) : nullptr; }
};

}  // namespace engine::tween::detail
