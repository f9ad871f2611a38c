/*
 * Moves, ages and emits the particles of an effect. OnFrame passes the frame's time to Advance,
 * which updates the live particles, then runs down the start delay and hands slices of the cycle
 * to EmitWindow, which creates particles through Emit and EmitOne. The state decides how far
 * Advance gets: paused does nothing, stopped only ages, playing also emits. Playing or emitting
 * requests the frame hook, and OnFrame gives it up once the system is stopped and empty.
 */
#include "engine/render/particle_system.h"

#include <algorithm>
#include <cmath>

#include "engine/core/game_object.h"
#include "engine/core/visible_change.h"
#include "engine/time/time.h"

namespace engine {
namespace {
constexpr double kMinDuration = 0.05;  // a looping zero-length cycle would never end a frame
constexpr float kGravity = 9.81f;
}  // namespace

namespace {
// Every particle system on the objects below `t`, depth first, switched-off ones included.
void CollectBelow(const Transform* t, std::vector<ParticleSystem*>* out) {
  for (Transform* child : t->children()) {
    for (ParticleSystem* ps : child->gameObject()->GetComponents<ParticleSystem>()) out->push_back(ps);
    CollectBelow(child, out);
  }
}
}  // namespace

template <class F>
void ParticleSystem::ForTree(bool withChildren, F&& f) {
  f(*this);
  if (!withChildren || !gameObject()) return;
  std::vector<ParticleSystem*> below;
  CollectBelow(transform(), &below);
  for (ParticleSystem* ps : below) f(*ps);
}

void ParticleSystem::PlaySelf() {
  if (state_ == State::Playing) return;
  // Only a stopped system starts over; a paused one keeps its clock, remaining delay, emission
  // fraction and random state.
  if (state_ == State::Stopped) {
    time_ = 0;
    delayLeft_ = std::max(0.0f, startDelay);
    rateCarry_ = 0;
    // Zero would stay zero under the multiplication in Random01, so seed 0 runs as 1.
    rng_ = randomSeed ? randomSeed : 1;
  }
  state_ = State::Playing;
  SetFrameHookWanted(true);
}

void ParticleSystem::Play(bool withChildren) {
  ForTree(withChildren, [](ParticleSystem& ps) { ps.PlaySelf(); });
}

void ParticleSystem::Pause(bool withChildren) {
  ForTree(withChildren, [](ParticleSystem& ps) {
    if (ps.state_ == State::Playing) ps.state_ = State::Paused;
  });
}

void ParticleSystem::Stop(bool withChildren, ParticleStopBehavior behavior) {
  ForTree(withChildren, [behavior](ParticleSystem& ps) {
    ps.state_ = State::Stopped;
    ps.time_ = 0;
    if (behavior == ParticleStopBehavior::StopEmittingAndClear) ps.particles_.clear();
  });
}

void ParticleSystem::Clear(bool withChildren) {
  ForTree(withChildren, [](ParticleSystem& ps) {
    if (!ps.particles_.empty()) VisibleChange::Mark();
    ps.particles_.clear();
  });
}

void ParticleSystem::OnEnable() {
  if (!playOnAwake) return;
  // Without this, a system that is still playing would return early from PlaySelf and not start
  // over.
  Stop(false, ParticleStopBehavior::StopEmittingAndClear);
  PlaySelf();
}

void ParticleSystem::OnFrame() {
  const bool had = !particles_.empty();
  Advance(useUnscaledTime ? Time::unscaledDeltaTime() : Time::deltaTime());
  // Live particles move every frame; the frame the last one died shows it gone.
  if (had || !particles_.empty()) VisibleChange::Mark();
  // Stopped with nothing left to age: no per-frame work until it plays or emits again.
  if (state_ == State::Stopped && particles_.empty()) SetFrameHookWanted(false);
}

float ParticleSystem::Random01() {
  // Park-Miller minimal standard generator: small, deterministic, seedable per system.
  rng_ = static_cast<uint32_t>((static_cast<uint64_t>(rng_) * 48271u) % 2147483647u);
  // State 1 maps to 0 and state 2147483646 to 1. Seed 1 first steps to 48271, which gives about
  // 0.0000225.
  return static_cast<float>(rng_ - 1) / 2147483646.0f;
}

void ParticleSystem::EmitOne() {
  if (static_cast<int>(particles_.size()) >= maxParticles) return;
  Vec3 origin{0};
  Quat rotation{1, 0, 0, 0};
  if (Transform* t = transform()) {
    origin = t->position();
    rotation = t->rotation();
  }
  // A direction in the cone around up (or anywhere, for a sphere).
  float maxAngle = shape == ParticleShape::Sphere ? 180.0f : std::clamp(shapeAngle, 0.0f, 180.0f);
  float cosMax = std::cos(Deg2Rad(maxAngle));
  // Drawing the cosine evenly, not the angle, spreads directions evenly over the cap instead of
  // crowding them at the axis. For a sphere cosMax is -1, so a draw of 0.5 gives cosine 0,
  // straight sideways.
  float cosTheta = 1.0f - Random01() * (1.0f - cosMax);
  float sinTheta = std::sqrt(std::max(0.0f, 1.0f - cosTheta * cosTheta));
  float phi = Random01() * 6.2831853f;
  Vec3 dir{sinTheta * std::cos(phi), cosTheta, sinTheta * std::sin(phi)};
  if (shape == ParticleShape::Cone) dir = rotation * dir;
  Particle p;
  p.position = origin + dir * (shapeRadius * Random01());
  p.velocity = dir * startSpeed;
  p.color = startColor;
  p.size = startSize;
  p.lifetime = std::max(0.0f, startLifetime);
  particles_.push_back(p);
}

void ParticleSystem::Emit(int count) {
  // A stopped, empty system may have given up its hook, and the new particles need it to age.
  if (count > 0) SetFrameHookWanted(true);
  if (count > 0) VisibleChange::Mark();
  for (int i = 0; i < count; ++i) EmitOne();
}

void ParticleSystem::EmitWindow(double from, double to) {
  // A window includes its start but not its end, so a burst on the border between two windows
  // fires once.
  for (const ParticleBurst& b : bursts)
    if (b.time >= from && b.time < to) Emit(b.count);
  // The fraction carries over: at rate 10 a step of 0.25 gives 2.5, so 2 are emitted and 0.5
  // stays, and the next such step gives 3.
  rateCarry_ += std::max(0.0f, rateOverTime) * (to - from);
  int n = static_cast<int>(rateCarry_);
  rateCarry_ -= n;
  Emit(n);
}

void ParticleSystem::Advance(float seconds) {
  if (state_ == State::Paused || seconds <= 0) return;
  Vec3 gravity = Vec3(0, -kGravity * gravityModifier, 0) * seconds;
  for (Particle& p : particles_) {
    p.age += seconds;
    p.velocity += gravity;
    p.position += p.velocity * seconds;
  }
  std::erase_if(particles_, [](const Particle& p) { return p.age >= p.lifetime; });
  if (state_ != State::Playing) return;

  double step = seconds;
  // Time left after the delay goes to emission: a delay of 0.25 and a step of 0.5 leave 0.25.
  if (delayLeft_ > 0) {
    double d = std::min(delayLeft_, step);
    delayLeft_ -= d;
    step -= d;
    if (delayLeft_ > 0) return;
  }
  const double cycle = std::max<double>(duration, kMinDuration);
  while (step > 0) {
    // A step that crosses the cycle's end is split there: with duration 5, time 4.75 and step 0.5,
    // the windows are 4.75 to 5 and, when looping, 0 to 0.25.
    double end = std::min(time_ + step, cycle);
    EmitWindow(time_, end);
    step -= end - time_;
    time_ = end;
    if (time_ < cycle) break;
    time_ = 0;
    if (!loop) {
      state_ = State::Stopped;
      break;
    }
  }
}

}  // namespace engine
