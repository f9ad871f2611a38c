/*
 * Runs tweens kept as records in a chunked store and named outside by slot index and generation,
 * so a handle to an ended tween stops matching. Factories fill a record, the handle's setters
 * adjust it, and UpdateAll walks the top-level tweens in start order: it waits out the delay,
 * captures the start value and shows the eased progress. A sequence shows its steps itself from
 * its own time. Getters, setters and callbacks may start or kill tweens meanwhile, so a busy count
 * delays the reuse of dead records until nothing runs.
 */
#include "engine/tween/tween.h"

#include <algorithm>
#include <cstddef>
#include <limits>
#include <memory>
#include <vector>

#include "engine/core/object.h"
#include "engine/core/scene.h"
#include "engine/core/transform.h"
#include "engine/services/log.h"
#include "engine/services/random.h"

namespace engine::tween {

namespace {

// Means no slot: the parent of a tween outside any sequence, and the result of a factory that
// started nothing.
constexpr std::uint32_t kNone = std::numeric_limits<std::uint32_t>::max();
// Slot 300 lies in chunk 300 >> 8 = 1 at place 300 & 255 = 44. The mask works only while the chunk
// size is a power of two.
constexpr std::uint32_t kChunkBits = 8;
constexpr std::uint32_t kChunkSize = 1u << kChunkBits;

// Capture and Render switch on this, so a new kind needs a case in both: how its start is read and
// how its progress is shown.
enum class Kind : std::uint8_t {
  Value,
  Move,
  LocalMove,
  LocalMoveAxis,
  Jump,
  LocalJump,
  Rotate,
  LocalRotate,
  Scale,
  ShakePosition,
  ShakeRotation,
  Sequence,
  Interval,
};

// The generation is kept with the index because a step can be killed on its own and its slot given
// to another tween.
struct Step {
  std::uint32_t index;
  std::uint32_t generation;
  double offset = 0;  // start within the sequence
  double span = 0;    // delay + all loops; kept for steps that were killed
};

// The fields the per-frame path of a value tween reads come first, within two cache lines.
struct alignas(64) Slot {
  // Rises each time the slot is freed, which outdates the handles, steps and entries holding the
  // old number.
  std::uint32_t generation = 1;
  bool alive = false;
  Kind kind = Kind::Value;
  Ease ease = Ease::OutQuad;
  bool started = false;
  bool unscaled = false;
  bool finishing = false;  // being completed by Kill(true)
  LoopType loopType = LoopType::Restart;
  std::uint32_t parent = kNone;
  int loops = 1;  // -1: forever
  double duration = 0;
  double delayLeft = 0;  // countdown of a top-level tween
  // Time played over all loops, without the delay; LoopLocal turns it into a time within one play.
  double elapsed = 0;
  // Lives of the transform and of the target, kept by the shared handles below.
  const ObjectLife* transformAlive = nullptr;
  const ObjectLife* targetAlive = nullptr;
  double fromX = 0, toX = 0;  // value tweens; y below, as 2D values are rare
  detail::Setter setter;
  double fromY = 0, toY = 0;

  // A sequence or interval stays linear until this is set, whatever `ease` holds.
  bool easeSet = false;
  bool snapping = false;
  bool fadeOut = false;
  bool stepDone = false;  // as a sequence step: its end has been reached
  RotateMode rotateMode = RotateMode::Shortest;
  std::uint8_t axis = 0;
  // Creation number, rising across the whole store; KillTarget uses it to pass over tweens started
  // during its own run.
  std::uint64_t serial = 0;
  double delay = 0;       // as configured
  double lastLocal = -1;  // as a sequence step: the local time last rendered

  Transform* transform = nullptr;
  std::shared_ptr<ObjectLife> transformLife;
  const Object* target = nullptr;
  std::shared_ptr<ObjectLife> targetLife;

  // Positions, scales or Euler angles, depending on the kind. A single-axis move keeps its one
  // coordinate in x.
  Vec3 from{0}, to{0};
  // Used by shortest-way rotations; a rotation shake keeps its resting pose in fromQ.
  Quat fromQ{1, 0, 0, 0}, toQ{1, 0, 0, 0};
  float jumpPower = 0;
  int numJumps = 1;

  // Optional. When set, it is called as the tween starts and its result replaces fromX and fromY.
  detail::Getter getter;

  // Shake walk: waypoints are drawn from (seed, index), so any progress can be rebuilt.
  Vec3 strength{0};
  float randomness = 0;
  int segments = 2;
  std::uint64_t seed = 0;
  // The segment whose ends are walkFrom and walkTo; walkDir is the direction that gave walkTo.
  // These must change together, since the next waypoint is built on them.
  int walkSegment = 0;
  Vec3 walkFrom{0}, walkTo{0}, walkDir{0};

  Callback onComplete;
  std::vector<Step> steps;

  void SetTransform(Transform* t);
  void SetTarget(const Object* o);
};

// The generation shows whether the slot still belongs to the tween that was listed, as a freed
// slot may hold another one by now.
struct Entry {
  Slot* slot;
  std::uint32_t index;
  std::uint32_t generation;
};

struct Store {
  // Growing the vector moves only the chunk pointers, so a Slot& or Entry::slot stays good while
  // callbacks allocate more tweens.
  std::vector<std::unique_ptr<Slot[]>> chunks;
  std::uint32_t slotCount = 0;
  std::vector<std::uint32_t> freeList;
  std::vector<std::uint32_t> pendingFree;  // dead, callables kept until nothing runs
  std::vector<Entry> active;               // top-level tweens in start order
  // Counts sequence steps and intervals too, not just top-level tweens.
  int live = 0;
  // A depth rather than a flag, because a callback run under one guard may call KillAll or
  // KillTarget, which take another.
  int busy = 0;
  std::uint64_t nextSerial = 1;

  Slot& At(std::uint32_t i) { return chunks[i >> kChunkBits][i & (kChunkSize - 1)]; }
};

Store& S() {
  static Store s;
  // Every scene change ends every tween (their targets are gone with the old scene).
  static const int listener = SceneManager::AddSceneChangeListener([] { KillAll(); });
  (void)listener;
  return s;
}

// Slots are aligned to 64 bytes, so offsets below 128 are the first two lines. A field added ahead
// of the setter can break this.
static_assert(offsetof(Slot, setter) + 48 <= 128, "the hot fields of a value tween span two cache lines");

// The shared handle keeps the life record readable after the object itself is gone; the raw copy
// lets the frame path test it without going through the shared pointer.
void Slot::SetTransform(Transform* t) {
  transform = t;
  transformLife = t ? t->life() : nullptr;
  transformAlive = transformLife.get();
}

void Slot::SetTarget(const Object* o) {
  target = o;
  targetLife = o ? o->life() : nullptr;
  targetAlive = targetLife.get();
}

// Frees the callables of dead slots and makes the slots reusable, once no callable of
// ours is running (a setter may kill its own tween).
void Flush() {
  Store& s = S();
  if (s.busy > 0) return;
  // Latest first, so that after a KillAll the lowest slots are reused first.
  for (auto it = s.pendingFree.rbegin(); it != s.pendingFree.rend(); ++it) {
    std::uint32_t i = *it;
    Slot& t = s.At(i);
    // Resetting here and not in Free keeps the captures of a running callable in place until it
    // has returned.
    t.getter.Reset();
    t.setter.Reset();
    t.onComplete.Reset();
    t.SetTransform(nullptr);
    t.SetTarget(nullptr);
    t.steps.clear();
    s.freeList.push_back(i);
  }
  s.pendingFree.clear();
}

// Guards nest, and only the outermost one flushes on leaving. Code that goes on using a slot after
// Free must hold one.
struct Busy {
  Busy() { ++S().busy; }
  ~Busy() {
    if (--S().busy == 0) Flush();
  }
  Busy(const Busy&) = delete;
  Busy& operator=(const Busy&) = delete;
};

bool Valid(std::uint32_t index, std::uint32_t generation) {
  Store& s = S();
  // Generation 0 belongs to no tween, so a handle carrying it fails at once, before any slot is
  // looked up.
  if (generation == 0 || index >= s.slotCount) return false;
  const Slot& t = s.At(index);
  return t.alive && t.generation == generation;
}

// Takes a freed slot if there is one, else the next new one, and lists the tween as top-level.
// Append later makes it a step by setting its parent.
std::uint32_t Allocate(Kind kind) {
  Store& s = S();
  Flush();
  std::uint32_t i;
  if (!s.freeList.empty()) {
    i = s.freeList.back();
    s.freeList.pop_back();
  } else {
    // A count that is a multiple of 256 means the existing chunks are full, or that there are none
    // yet.
    if ((s.slotCount & (kChunkSize - 1)) == 0) s.chunks.push_back(std::make_unique<Slot[]>(kChunkSize));
    i = s.slotCount++;
  }
  Slot& t = s.At(i);
  std::uint32_t generation = t.generation;
  std::vector<Step> steps = std::move(t.steps);  // keeps its capacity
  // Puts each field back to its default so that nothing of the previous tween shows through. The
  // generation is saved around it, or old handles would match again.
  t = Slot{};
  t.generation = generation;
  t.steps = std::move(steps);
  t.steps.clear();
  t.alive = true;
  t.kind = kind;
  // Read once at creation, so a later change of the default leaves existing tweens alone.
  t.ease = DefaultEase();
  t.serial = s.nextSerial++;
  ++s.live;
  s.active.push_back({&t, i, generation});
  return i;
}

// Ends a tween without running its callback. The slot is marked dead first, so a second call does
// nothing, and its steps end with it.
void Free(std::uint32_t index) {
  Store& s = S();
  Slot& t = s.At(index);
  if (!t.alive) return;
  t.alive = false;
  // On wrapping round, 0 is skipped because Valid never accepts it.
  if (++t.generation == 0) t.generation = 1;
  --s.live;
  for (const Step& step : t.steps)
    if (Valid(step.index, step.generation)) Free(step.index);
  // Must come after the loop: freeing a step may flush, and a flush that already found this slot
  // in the list would clear the steps being walked.
  s.pendingFree.push_back(index);
  Flush();
}

// A null life means nothing is bound there, which counts as alive; a value tween without a target
// thus runs on.
bool TargetsAlive(const Slot& t) {
  return (!t.transformAlive || t.transformAlive->alive) && (!t.targetAlive || t.targetAlive->alive);
}

// ---- shake walk ----

std::uint64_t Mix(std::uint64_t x) {
  // Nearby waypoint numbers would otherwise give nearby draws; the mixing spreads a change in one
  // input bit over the whole word.
  x += 0x9e3779b97f4a7c15ull;
  x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ull;
  x = (x ^ (x >> 27)) * 0x94d049bb133111ebull;
  return x ^ (x >> 31);
}

float Rand01(std::uint64_t seed, int k, int j) {
  // Waypoint k owns the inputs 4k to 4k + 3. Draws 0 and 1 make its random direction and draw 2
  // its turning angle.
  std::uint64_t h = Mix(seed ^ Mix(static_cast<std::uint64_t>(k) * 4 + static_cast<std::uint64_t>(j)));
  return static_cast<float>(h >> 40) * (1.0f / 16777216.0f);
}

Vec3 RandomDirection(std::uint64_t seed, int k) {
  float z = 2 * Rand01(seed, k, 0) - 1;
  float phi = 6.2831853f * Rand01(seed, k, 1);
  float r = std::sqrt(std::max(0.0f, 1 - z * z));
  return {r * std::cos(phi), r * std::sin(phi), z};
}

// The walk's direction at waypoint k: the opposite of the previous one, turned by up to
// `randomness` degrees about a random axis.
Vec3 WalkDirection(const Slot& t, int k, Vec3 previous) {
  if (k == 1) return RandomDirection(t.seed, 1);
  Vec3 back = -previous;
  Vec3 axis = glm::cross(back, RandomDirection(t.seed, k));
  float len = glm::length(axis);
  // With almost parallel directions there is no stable axis to turn about, so the walk simply
  // reverses.
  if (len < 1e-4f) return back;
  axis /= len;
  float angle = Deg2Rad(t.randomness) * (2 * Rand01(t.seed, k, 2) - 1);
  return back * std::cos(angle) + glm::cross(axis, back) * std::sin(angle);
}

Vec3 Waypoint(const Slot& t, int k, Vec3 direction) {
  // The first and last waypoints are zero, which returns the target to its captured pose at the
  // end.
  if (k <= 0 || k >= t.segments) return Vec3(0);
  float fade = t.fadeOut ? 1 - static_cast<float>(k) / static_cast<float>(t.segments) : 1;
  return direction * t.strength * fade;
}

void ResetWalk(Slot& t) {
  t.walkSegment = 0;
  t.walkFrom = Vec3(0);
  t.walkDir = WalkDirection(t, 1, Vec3(0));
  t.walkTo = Waypoint(t, 1, t.walkDir);
}

Vec3 ShakeOffset(Slot& t, float p) {
  if (!(p > 0) || p >= 1) return Vec3(0);
  float x = p * static_cast<float>(t.segments);
  int segment = std::min(static_cast<int>(x), t.segments - 1);
  // Looping or rewinding lands in an earlier segment. The walk can only be built forwards, so it
  // starts over and repeats the same waypoints from the seed.
  if (segment < t.walkSegment) ResetWalk(t);
  while (t.walkSegment < segment) {
    ++t.walkSegment;
    int k = t.walkSegment + 1;
    t.walkFrom = t.walkTo;
    t.walkDir = WalkDirection(t, k, t.walkDir);
    t.walkTo = Waypoint(t, k, t.walkDir);
  }
  // With 4 segments, p = 0.625 gives x = 2.5: half of the way from waypoint 2 to waypoint 3.
  return glm::mix(t.walkFrom, t.walkTo, x - static_cast<float>(segment));
}

// ---- evaluation ----

Vec3 Snap(Vec3 v, bool snapping) { return snapping ? glm::round(v) : v; }

// A parabola for each jump, 0 on landing and 1 at the peak. With 3 jumps, e = 0.5 gives x = 1.5, f
// = 0.5 and height 1, the top of the second jump.
float JumpArc(float e, int jumps) {
  float x = e * static_cast<float>(jumps);
  if (!(x > 0) || x >= static_cast<float>(jumps)) return 0;
  float f = x - std::floor(x);
  return 4 * f * (1 - f);
}

Quat Slerp(Quat a, Quat b, float e) {
  if (e == 0) return a;
  if (e == 1) return b;
  // Both signs of a quaternion mean the same rotation; matching them takes the shorter arc.
  if (glm::dot(a, b) < 0) b = -b;
  return glm::normalize(glm::slerp(a, b, e));
}

// Start angles for a full-angle turn: a turn that just ended at 360 reads back as
// 359.99..., which would make the next full turn a tiny one.
Vec3 StartEuler(Quat q) {
  Vec3 e = EulerFromQuat(q);
  for (int i = 0; i < 3; ++i)
    if (e[i] > 359.999f) e[i] -= 360.0f;
  return e;
}

// An endless tween counts as one play wherever a finite length is needed: inside a sequence, or
// when it is completed by a kill.
int PlayCount(const Slot& t) { return t.loops < 0 ? 1 : t.loops; }

// The delay counts once, not per loop: a delay of 0.5 with three plays of 2 s spans 6.5 s.
double Span(const Slot& t) { return t.delay + t.duration * PlayCount(t); }

// Offsets and spans of a sequence's steps, nested sequences first.
void Layout(std::uint32_t index) {
  Store& s = S();
  Slot& t = s.At(index);
  double offset = 0;
  for (Step& step : t.steps) {
    if (Valid(step.index, step.generation)) {
      Slot& c = s.At(step.index);
      if (c.kind == Kind::Sequence) Layout(step.index);
      step.span = Span(c);
    }
    // Steps with spans of 1 and 2 s get offsets 0 and 1, and the sequence lasts 3 s. A killed step
    // keeps its last span, so those after it do not move earlier.
    step.offset = offset;
    offset += step.span;
  }
  t.duration = offset;
}

// Time within the current play, given the time played over all loops.
double LoopLocal(const Slot& t, double played, bool ended) {
  if (t.duration <= 0) return 0;
  bool yoyo = t.loopType == LoopType::Yoyo;
  if (ended) {
    int last = PlayCount(t) - 1;
    // An even number of yoyo plays finishes on a backward one, so two plays end at the start and
    // three at the goal.
    return yoyo && (last & 1) ? 0 : t.duration;
  }
  // With yoyo and a duration of 2, a played time of 2.5 is 0.5 into play 1; odd plays run
  // backwards, giving 1.5.
  double loop = std::floor(played / t.duration);
  double local = played - loop * t.duration;
  if (yoyo && (static_cast<long long>(loop) & 1)) local = t.duration - local;
  return local;
}

void Capture(Slot& t) {
  Transform* tr = t.transform;
  switch (t.kind) {
    case Kind::Move:
    case Kind::Jump:
      t.from = tr->position();
      break;
    case Kind::LocalMove:
    case Kind::LocalJump:
    case Kind::ShakePosition:
      t.from = tr->localPosition();
      break;
    case Kind::LocalMoveAxis:
      t.from.x = tr->localPosition()[t.axis];
      break;
    case Kind::Rotate:
      // Render reads fromQ in Shortest mode and the angles in the others, so only the matching one
      // is filled.
      if (t.rotateMode == RotateMode::Shortest)
        t.fromQ = tr->rotation();
      else
        t.from = StartEuler(tr->rotation());
      break;
    case Kind::LocalRotate:
      if (t.rotateMode == RotateMode::Shortest)
        t.fromQ = tr->localRotation();
      else
        t.from = StartEuler(tr->localRotation());
      break;
    case Kind::Scale:
      t.from = tr->localScale();
      break;
    case Kind::ShakeRotation:
      t.fromQ = tr->localRotation();
      break;
    case Kind::Value:
      // Without a getter, the start value given at creation stands.
      if (t.getter) {
        detail::Num v = t.getter();
        t.fromX = v.x;
        t.fromY = v.y;
      }
      break;
    case Kind::Sequence:
    case Kind::Interval:
      break;
  }
  if (t.kind == Kind::ShakePosition || t.kind == Kind::ShakeRotation) ResetWalk(t);
}

// Starts a tween: captures its start value. False when that ended it.
bool Begin(std::uint32_t index) {
  Slot& t = S().At(index);
  std::uint32_t generation = t.generation;
  t.started = true;
  t.delayLeft = 0;
  // A target can disappear while a delay runs, and reading a start value from it would use a dead
  // object.
  if (!TargetsAlive(t)) {
    Free(index);
    return false;
  }
  Capture(t);
  // A getter is outside code and may have killed this very tween, so the answer is checked afresh.
  return Valid(index, generation);
}

void RenderSequence(std::uint32_t index, double time);

// Shows the tween at a time within one play.
void Render(std::uint32_t index, double local) {
  Slot& t = S().At(index);
  if (!TargetsAlive(t)) {
    Free(index);
    return;
  }
  // A tween without length has no progress to divide, so it shows its goal straight away.
  float p = t.duration > 0 ? static_cast<float>(local / t.duration) : 1.0f;
  bool timeline = t.kind == Kind::Sequence || t.kind == Kind::Interval;
  float e = timeline && !t.easeSet ? std::clamp(p, 0.0f, 1.0f) : Evaluate(t.ease, p);
  Transform* tr = t.transform;
  switch (t.kind) {
    case Kind::Value: {
      detail::Num v{t.fromX + (t.toX - t.fromX) * e, t.fromY + (t.toY - t.fromY) * e};
      t.setter(v);
      break;
    }
    case Kind::Move:
      tr->setPosition(Snap(glm::mix(t.from, t.to, e), t.snapping));
      break;
    case Kind::LocalMove:
      tr->setLocalPosition(Snap(glm::mix(t.from, t.to, e), t.snapping));
      break;
    case Kind::LocalMoveAxis: {
      // Only the tween's own axis is replaced; the others are read back so that tweens on them can
      // run at the same time.
      Vec3 lp = tr->localPosition();
      float v = t.from.x + (t.to.x - t.from.x) * e;
      lp[t.axis] = t.snapping ? std::round(v) : v;
      tr->setLocalPosition(lp);
      break;
    }
    case Kind::Jump:
    case Kind::LocalJump: {
      Vec3 p3 = glm::mix(t.from, t.to, e);
      p3.y += t.jumpPower * JumpArc(e, t.numJumps);
      p3 = Snap(p3, t.snapping);
      if (t.kind == Kind::Jump)
        tr->setPosition(p3);
      else
        tr->setLocalPosition(p3);
      break;
    }
    case Kind::Rotate:
    case Kind::LocalRotate: {
      // Blending angles lets a turn pass 180 degrees or go full circle, which a quaternion blend
      // would shorten.
      Quat q = t.rotateMode == RotateMode::Shortest ? Slerp(t.fromQ, t.toQ, e)
                                                     : QuatFromEuler(glm::mix(t.from, t.to, e));
      if (t.kind == Kind::Rotate)
        tr->setRotation(q);
      else
        tr->setLocalRotation(q);
      break;
    }
    case Kind::Scale:
      tr->setLocalScale(glm::mix(t.from, t.to, e));
      break;
    case Kind::ShakePosition:
      // Adds to the captured position, never to the current one, so successive offsets do not pile
      // up.
      tr->setLocalPosition(Snap(t.from + ShakeOffset(t, std::clamp(e, 0.0f, 1.0f)), t.snapping));
      break;
    case Kind::ShakeRotation: {
      Vec3 offset = ShakeOffset(t, std::clamp(e, 0.0f, 1.0f));
      tr->setLocalRotation(offset == Vec3(0) ? t.fromQ : t.fromQ * QuatFromEuler(offset));
      break;
    }
    case Kind::Sequence:
      // The ease bends the sequence's clock as a whole; its steps then apply their own eases to
      // the bent time.
      RenderSequence(index, static_cast<double>(e) * t.duration);
      break;
    case Kind::Interval:
      break;
  }
}

// Shows every step of a sequence at sequence time `time`. Steps not yet reached are put
// back to their start, latest first, then the reached ones are shown in order, so that
// steps chained on one property hand their values on correctly in both directions.
void RenderSequence(std::uint32_t index, double time) {
  Store& s = S();
  const std::uint32_t generation = s.At(index).generation;
  auto sequenceGone = [&] { return !Valid(index, generation); };
  // At its end every step is at its end, whatever the rounding of the offsets.
  const bool atEnd = time >= s.At(index).duration;

  for (std::size_t n = s.At(index).steps.size(); n-- > 0;) {
    if (sequenceGone()) return;
    // A copy, because rendering may run a callback that appends to this sequence and moves its
    // steps in memory.
    Step step = s.At(index).steps[n];
    if (!Valid(step.index, step.generation)) continue;
    Slot& c = s.At(step.index);
    // A step still in its delay counts as not reached: at time 2, with offset 1.5 and delay 1, it
    // stands at -0.5.
    if (atEnd || time - step.offset - c.delay >= 0) continue;
    c.stepDone = false;
    // A step that never started has no captured value to go back to, and one already at 0 would
    // only be written again.
    if (c.started && c.lastLocal != 0) {
      c.lastLocal = 0;
      Render(step.index, 0);
    }
  }

  for (std::size_t n = 0; n < s.At(index).steps.size(); ++n) {
    if (sequenceGone()) return;
    Step step = s.At(index).steps[n];
    if (!Valid(step.index, step.generation)) continue;
    double played = time - step.offset - s.At(step.index).delay;
    // Infinity makes each step count as ended; min(played, total) below brings it back to a real
    // time.
    if (atEnd) played = std::numeric_limits<double>::infinity();
    if (played < 0) continue;
    // The start is captured only now, after the earlier steps were shown, so a chained step sets
    // out from where they left the property.
    if (!s.At(step.index).started && !Begin(step.index)) continue;
    Slot& c = s.At(step.index);
    double total = c.duration * PlayCount(c);
    bool ended = played >= total;
    double local = LoopLocal(c, std::min(played, total), ended);
    c.elapsed = std::min(played, total);
    // A finished step keeps the same local time and is not written again, so it cannot overwrite a
    // later step on the same property. The initial -1 makes sure of a first showing.
    if (local != c.lastLocal) {
      c.lastLocal = local;
      Render(step.index, local);
      if (!Valid(step.index, step.generation)) continue;
    }
    Slot& after = s.At(step.index);
    if (!ended) {
      after.stepDone = false;
    } else if (!after.stepDone) {
      // The flag limits the callback to once per pass. Falling back before the end clears it, so
      // in a looped sequence it runs again. The step stays alive for that until its sequence ends.
      after.stepDone = true;
      if (after.onComplete) after.onComplete();
    }
  }
}

// Ends a tween normally: frees it, then runs its callback (kept alive until the flush).
void Finish(std::uint32_t index, bool runCallback) {
  // Callers must hold a Busy guard; without one, Free would flush and reset the callback before it
  // could run. Freeing first means the callback already sees the tween as inactive.
  Slot& t = S().At(index);
  Free(index);
  if (runCallback && t.onComplete) t.onComplete();
}

void Advance(std::uint32_t index, Slot& t, double dt) {
  const std::uint32_t generation = t.generation;
  if (!TargetsAlive(t)) {
    Free(index);
    return;
  }
  if (!t.started) {
    t.delayLeft -= dt;
    if (t.delayLeft > 0) return;
    // Time left over from the delay goes into the play: with 0.01 s to wait and a frame of 0.03 s,
    // the tween starts 0.02 s in. Read it before Begin, which clears delayLeft.
    dt = -t.delayLeft;
    if (!Begin(index)) return;
  }
  t.elapsed += dt;
  // The steady path of a plain value tween: one play, not at its end yet.
  if (t.kind == Kind::Value && t.loops == 1 && t.elapsed < t.duration) {
    float e = Evaluate(t.ease, static_cast<float>(t.elapsed / t.duration));
    // Nothing of the tween is touched after this call, as the setter may have killed it.
    t.setter({t.fromX + (t.toX - t.fromX) * e, t.fromY + (t.toY - t.fromY) * e});
    return;
  }
  // Loops or delays of the steps may have changed since the last frame, and the end test below
  // needs the current length.
  if (t.kind == Kind::Sequence) Layout(index);
  // A tween of no length ends at once even when set to loop forever, since its plays would never
  // use up any time.
  bool ended = t.duration <= 0 || (t.loops >= 0 && t.elapsed >= t.duration * t.loops);
  if (ended) t.elapsed = t.duration * PlayCount(t);
  Render(index, LoopLocal(t, t.elapsed, ended));
  // Showing it may have killed the tween or found its target gone; its callback must not run then.
  if (!Valid(index, generation)) return;
  if (ended) Finish(index, true);
}

void KillOne(std::uint32_t index, bool complete) {
  Store& s = S();
  const std::uint32_t generation = s.At(index).generation;
  // A plain kill leaves the target as it stands and runs no callback.
  if (!complete) {
    Free(index);
    return;
  }
  if (s.At(index).finishing) return;  // a callback of this very completion asked again
  // Also needed when called from outside an update: it keeps the slot and its callback intact
  // through Begin, Render and Finish.
  Busy busy;
  s.At(index).finishing = true;
  // A tween killed during its delay still captures its start, since eases and yoyo may need it to
  // find the final value.
  if (!s.At(index).started && !Begin(index)) return;
  Slot& t = s.At(index);
  if (t.kind == Kind::Sequence) Layout(index);
  // A step that already reached its end has run its callback from the sequence, so it is not run
  // twice.
  bool alreadyDone = t.parent != kNone && t.stepDone;
  t.elapsed = t.duration * PlayCount(t);
  double local = LoopLocal(t, t.elapsed, true);
  if (local != t.lastLocal) {
    t.lastLocal = local;
    Render(index, local);
  }
  if (!Valid(index, generation)) return;
  Finish(index, !alreadyDone);
}

}  // namespace

namespace detail {
struct Access {
  static Tween Make(std::uint32_t index) {
    Tween h;
    h.index_ = index;
    h.generation_ = S().At(index).generation;
    return h;
  }
  static std::uint32_t Index(const Tween& h) { return h.index_; }
  static Slot* Get(const Tween& h) { return Valid(h.index_, h.generation_) ? &S().At(h.index_) : nullptr; }
};
}  // namespace detail

using detail::Access;

// ---- handle ----

bool Tween::IsActive() const { return Access::Get(*this) != nullptr; }

bool Tween::IsSequence() const {
  Slot* t = Access::Get(*this);
  return t && t->kind == Kind::Sequence;
}

void Tween::Kill(bool complete) const {
  if (Access::Get(*this)) KillOne(index_, complete);
}

Tween Tween::SetEase(Ease ease) const {
  if (Slot* t = Access::Get(*this)) {
    // The ease applies from the next showing, even in mid-play, so a late change can make the
    // value jump.
    t->ease = ease;
    t->easeSet = true;
  }
  return *this;
}

Tween Tween::SetDelay(float seconds) const {
  // Ignored once started, as the delay is already spent. `delay` keeps the full amount for
  // sequence layout while delayLeft counts down.
  if (Slot* t = Access::Get(*this); t && !t->started) {
    t->delay = seconds > 0 ? seconds : 0;
    t->delayLeft = t->delay;
  }
  return *this;
}

Tween Tween::SetLoops(int count, LoopType type) const {
  if (Slot* t = Access::Get(*this)) {
    // Any negative count becomes -1, endless, and 0 becomes a single play.
    t->loops = count < 0 ? -1 : std::max(count, 1);
    t->loopType = type;
  }
  return *this;
}

Tween Tween::OnComplete(Callback callback) const {
  if (Slot* t = Access::Get(*this)) t->onComplete = std::move(callback);
  return *this;
}

Tween Tween::SetUnscaled(bool unscaled) const {
  if (Slot* t = Access::Get(*this)) t->unscaled = unscaled;
  return *this;
}

Tween Tween::SetTarget(const Object* target) const {
  if (Slot* t = Access::Get(*this)) {
    // Changes what KillTarget matches and whose death ends the tween. A transform tween goes on
    // moving its own transform and still ends with it.
    t->SetTarget(target);
  }
  return *this;
}

Tween Tween::Append(Tween tween) const {
  Slot* seq = Access::Get(*this);
  if (!seq || seq->kind != Kind::Sequence) {
    if (seq) Log::Warning("Tween: Append needs a sequence");
    return *this;
  }
  Slot* child = Access::Get(tween);
  if (!child) return *this;
  bool ancestor = false;
  // Climbs from this sequence through its parents. Meeting the tween, itself included, means
  // appending would close a loop that Layout would follow forever.
  for (std::uint32_t p = index_; p != kNone; p = S().At(p).parent)
    if (p == tween.index_) ancestor = true;
  if (ancestor || child->parent != kNone || child->started) {
    Log::Warning("Tween: only a fresh tween that belongs to no sequence can be appended");
    return *this;
  }
  // From now on UpdateAll passes the child over, and its time comes from the sequence alone.
  child->parent = index_;
  seq->steps.push_back({tween.index_, tween.generation_});
  Layout(index_);
  return *this;
}

Tween Tween::AppendInterval(float seconds) const {
  Slot* seq = Access::Get(*this);
  // Checked before allocating, so that a refused call leaves no stray interval running by itself.
  if (!seq || seq->kind != Kind::Sequence) return *this;
  std::uint32_t i = Allocate(Kind::Interval);
  S().At(i).duration = seconds > 0 ? seconds : 0;
  return Append(Access::Make(i));
}

// Length of one play, without delay or loops. A sequence is laid out first, because its steps may
// have changed since they were appended.
float Tween::Duration() const {
  Slot* t = Access::Get(*this);
  if (!t) return 0;
  if (t->kind == Kind::Sequence) Layout(index_);
  return static_cast<float>(t->duration);
}

float Tween::Elapsed() const {
  Slot* t = Access::Get(*this);
  return t ? static_cast<float>(t->elapsed) : 0;
}

// ---- creation ----

namespace {

std::uint32_t NewTransformTween(Kind kind, Transform* target, float duration) {
  if (!Exists(target)) {
    Log::Warning("Tween: the target transform is missing or destroyed; no tween started");
    return kNone;
  }
  // Reached only with a living target, so a refused call uses up no slot.
  std::uint32_t i = Allocate(kind);
  Slot& t = S().At(i);
  t.SetTransform(target);
  t.SetTarget(target);
  t.duration = duration > 0 ? duration : 0;
  return i;
}

Tween HandleOf(std::uint32_t index) { return index == kNone ? Tween{} : Access::Make(index); }

Tween MoveLike(Kind kind, Transform* target, Vec3 to, float duration, bool snapping) {
  std::uint32_t i = NewTransformTween(kind, target, duration);
  if (i != kNone) {
    // The goal only; the start is read by Capture when the tween begins, after any delay.
    S().At(i).to = to;
    S().At(i).snapping = snapping;
  }
  return HandleOf(i);
}

Tween MoveAxis(Transform* target, int axis, float to, float duration, bool snapping) {
  std::uint32_t i = NewTransformTween(Kind::LocalMoveAxis, target, duration);
  if (i != kNone) {
    Slot& t = S().At(i);
    t.axis = static_cast<std::uint8_t>(axis);
    t.to.x = to;
    t.snapping = snapping;
  }
  return HandleOf(i);
}

Tween JumpLike(Kind kind, Transform* target, Vec3 to, float jumpPower, int numJumps, float duration, bool snapping) {
  std::uint32_t i = NewTransformTween(kind, target, duration);
  if (i != kNone) {
    Slot& t = S().At(i);
    t.to = to;
    t.jumpPower = jumpPower;
    t.numJumps = std::max(numJumps, 1);
    t.snapping = snapping;
  }
  return HandleOf(i);
}

Tween RotateLike(Kind kind, Transform* target, Vec3 euler, float duration, RotateMode mode) {
  std::uint32_t i = NewTransformTween(kind, target, duration);
  if (i != kNone) {
    Slot& t = S().At(i);
    t.rotateMode = mode;
    // Both forms are stored because the mode decides at showing time which one is used.
    t.to = euler;
    t.toQ = QuatFromEuler(euler);
  }
  return HandleOf(i);
}

Tween RotateToQuat(Kind kind, Transform* target, Quat to, float duration) {
  std::uint32_t i = NewTransformTween(kind, target, duration);
  // Slerp hands this back unchanged at the end of the turn, so it must have unit length from the
  // outset.
  if (i != kNone) S().At(i).toQ = glm::normalize(to);
  return HandleOf(i);
}

Tween ShakeLike(Kind kind, Transform* target, float duration, Vec3 strength, int vibrato, float randomness,
                bool snapping, bool fadeOut) {
  std::uint32_t i = NewTransformTween(kind, target, duration);
  if (i != kNone) {
    Slot& t = S().At(i);
    t.strength = strength;
    t.randomness = std::clamp(randomness, 0.0f, 180.0f);
    t.snapping = snapping;
    t.fadeOut = fadeOut;
    // Vibrato is a number of segments per second, so 20 over 0.25 s gives 5. At least 2 are needed
    // for one waypoint away from rest.
    t.segments = std::max(2, static_cast<int>(std::lround(static_cast<float>(vibrato) * t.duration)));
    std::mt19937& random = Random::Generator();
    // Drawn once per shake, in a fixed order, so that the whole walk can be repeated from the
    // seed.
    std::uint64_t high = random();
    t.seed = (high << 32) | random();
  }
  return HandleOf(i);
}

}  // namespace

Tween Move(Transform* target, Vec3 to, float duration, bool snapping) {
  return MoveLike(Kind::Move, target, to, duration, snapping);
}
Tween LocalMove(Transform* target, Vec3 to, float duration, bool snapping) {
  return MoveLike(Kind::LocalMove, target, to, duration, snapping);
}
Tween LocalMoveX(Transform* target, float to, float duration, bool snapping) {
  return MoveAxis(target, 0, to, duration, snapping);
}
Tween LocalMoveY(Transform* target, float to, float duration, bool snapping) {
  return MoveAxis(target, 1, to, duration, snapping);
}
Tween LocalMoveZ(Transform* target, float to, float duration, bool snapping) {
  return MoveAxis(target, 2, to, duration, snapping);
}
Tween Jump(Transform* target, Vec3 to, float jumpPower, int numJumps, float duration, bool snapping) {
  return JumpLike(Kind::Jump, target, to, jumpPower, numJumps, duration, snapping);
}
Tween LocalJump(Transform* target, Vec3 to, float jumpPower, int numJumps, float duration, bool snapping) {
  return JumpLike(Kind::LocalJump, target, to, jumpPower, numJumps, duration, snapping);
}
Tween Rotate(Transform* target, Vec3 eulerDegrees, float duration, RotateMode mode) {
  return RotateLike(Kind::Rotate, target, eulerDegrees, duration, mode);
}
Tween LocalRotate(Transform* target, Vec3 eulerDegrees, float duration, RotateMode mode) {
  return RotateLike(Kind::LocalRotate, target, eulerDegrees, duration, mode);
}
Tween Rotate(Transform* target, Quat to, float duration) { return RotateToQuat(Kind::Rotate, target, to, duration); }
Tween LocalRotate(Transform* target, Quat to, float duration) {
  return RotateToQuat(Kind::LocalRotate, target, to, duration);
}
Tween Scale(Transform* target, Vec3 to, float duration) {
  return MoveLike(Kind::Scale, target, to, duration, false);
}
// One number scales the three axes alike.
Tween Scale(Transform* target, float to, float duration) { return Scale(target, Vec3(to), duration); }
Tween ShakePosition(Transform* target, float duration, Vec3 strength, int vibrato, float randomness, bool snapping,
                    bool fadeOut) {
  return ShakeLike(Kind::ShakePosition, target, duration, strength, vibrato, randomness, snapping, fadeOut);
}
Tween ShakePosition(Transform* target, float duration, float strength, int vibrato, float randomness, bool snapping,
                    bool fadeOut) {
  return ShakePosition(target, duration, Vec3(strength), vibrato, randomness, snapping, fadeOut);
}
Tween ShakeRotation(Transform* target, float duration, Vec3 strength, int vibrato, float randomness, bool fadeOut) {
  // Snapping is passed as false: whole units make sense for positions, and the rotation shake does
  // not read the flag.
  return ShakeLike(Kind::ShakeRotation, target, duration, strength, vibrato, randomness, false, fadeOut);
}
Tween ShakeRotation(Transform* target, float duration, float strength, int vibrato, float randomness, bool fadeOut) {
  return ShakeRotation(target, duration, Vec3(strength), vibrato, randomness, fadeOut);
}

Tween Sequence() {
  std::uint32_t i = Allocate(Kind::Sequence);
  S().At(i).ease = Ease::Linear;
  return Access::Make(i);
}

Tween detail::MakeValue(Num from, Getter fromGetter, Num to, float duration, Setter setter,
                        const Object* target) {
  // An empty handle comes back for a dead target; a null target is allowed and means the tween is
  // bound to nothing.
  if (target && !target->IsAlive()) return {};
  std::uint32_t i = Allocate(Kind::Value);
  Slot& t = S().At(i);
  t.fromX = from.x;
  t.fromY = from.y;
  t.toX = to.x;
  t.toY = to.y;
  // `from` is only provisional when this getter is set, since Capture overwrites it at the start.
  t.getter = std::move(fromGetter);
  t.setter = std::move(setter);
  t.duration = duration > 0 ? duration : 0;
  t.SetTarget(target);
  return Access::Make(i);
}

// ---- the store ----

void UpdateAll(float scaledDelta, float unscaledDelta) {
  Store& s = S();
  {
    Busy busy;
    // Tweens started during this pass wait for the next one.
    const std::size_t count = s.active.size();
    for (std::size_t n = 0; n < count; ++n) {
      // Copied because a tween started by a callback can make the list grow and move its entries.
      const Entry e = s.active[n];
      Slot& t = *e.slot;
      // A step's entry stays in the list until the clean-up below, so its parent has to be tested
      // here.
      if (t.generation != e.generation || !t.alive || t.parent != kNone) continue;
      Advance(e.index, t, t.unscaled ? unscaledDelta : scaledDelta);
    }
  }
  // If a callback called this, an outer pass is still indexing the list, so entries may only be
  // removed by the outermost one.
  if (s.busy == 0) {
    std::erase_if(s.active, [](const Entry& e) {
      return e.slot->generation != e.generation || !e.slot->alive || e.slot->parent != kNone;
    });
  }
}

void KillAll() {
  Store& s = S();
  {
    Busy busy;
    // No completion callbacks run here. Steps already ended through their sequence are no longer
    // alive and are skipped.
    for (std::uint32_t i = 0; i < s.slotCount; ++i)
      if (s.At(i).alive) Free(i);
  }
  // During an update the pass still walks the list by index; the dead entries are then skipped and
  // removed when it ends.
  if (s.busy == 0) s.active.clear();
}

int KillTarget(const Object* target, bool complete) {
  // Null would match the tweens that have no target, so it is turned away.
  if (!target) return 0;
  Store& s = S();
  Busy busy;
  const std::uint64_t before = s.nextSerial;
  int killed = 0;
  for (std::uint32_t i = 0; i < s.slotCount; ++i) {
    const Slot& t = s.At(i);
    // Without the serial test, a completion callback that starts a new tween on the same target
    // would see it ended in this same call.
    if (!t.alive || t.serial >= before || t.target != target) continue;
    KillOne(i, complete);
    ++killed;
  }
  return killed;
}

int ActiveCount() { return S().live; }

}  // namespace engine::tween
