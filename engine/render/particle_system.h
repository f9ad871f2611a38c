#pragma once
#include <cstdint>
#include <vector>

#include "engine/core/component.h"
#include "engine/math/math.h"

namespace engine {

enum class ParticleStopBehavior {
  StopEmittingAndClear = 0,  // stop and remove the live particles
  StopEmitting = 1,          // stop; live particles fade out over their lifetime
};

enum class ParticleShape { Cone, Sphere };

struct ParticleBurst {
  float time = 0;  // seconds into each cycle
  int count = 30;
};

struct Particle {
  Vec3 position{0};  // world space
  Vec3 velocity{0};
  Color color{};
  float size = 1;
  float age = 0;
  float lifetime = 1;
};

// A particle effect: emits particles for `duration` seconds per cycle (repeating when
// `loop`), each living `startLifetime` seconds. isPlaying() is true while the effect
// runs its cycles; a non-looping effect stops by itself once its duration has passed,
// and the particles it emitted then live out their lifetime (IsAlive() covers both).
// Particles are simulated in world space on the scaled clock (unscaled when
// useUnscaledTime), only while the object is active.
class ParticleSystem final : public ComponentOf<ParticleSystem> {
 public:
  ParticleSystem() = default;
  ParticleSystem(const ParticleSystem&) = default;

  // Settings.
  float duration = 5;
  bool loop = true;
  bool playOnAwake = true;  // plays from the start each time the component becomes active
  float startDelay = 0;
  float startLifetime = 5;
  float startSpeed = 5;
  float startSize = 1;
  Color startColor{};
  float gravityModifier = 0;  // times 9.81 down
  int maxParticles = 1000;
  float rateOverTime = 10;  // particles per second
  std::vector<ParticleBurst> bursts;
  ParticleShape shape = ParticleShape::Cone;
  float shapeAngle = 25;  // cone half angle in degrees, around the object's up axis
  float shapeRadius = 0;  // particles start up to this far from the object's position
  bool useUnscaledTime = false;
  uint32_t randomSeed = 1;  // each play from the stopped state restarts the same sequence

  // Plays, pauses, stops or clears this system and, with `withChildren`, the particle
  // systems on every object below this one (switched-off ones included).
  // Play resumes a paused system, restarts a stopped one and leaves a playing one as is.
  void Play(bool withChildren = true);
  void Pause(bool withChildren = true);
  void Stop(bool withChildren = true, ParticleStopBehavior behavior = ParticleStopBehavior::StopEmitting);
  void Clear(bool withChildren = true);
  // Emits `count` particles at once (within maxParticles), playing or not.
  void Emit(int count);

  bool isPlaying() const { return state_ == State::Playing; }
  bool isPaused() const { return state_ == State::Paused; }
  bool isStopped() const { return state_ == State::Stopped; }
  // Emitting now: playing and past the start delay.
  bool isEmitting() const { return state_ == State::Playing && delayLeft_ <= 0; }
  // Playing, paused, or with particles still alive.
  bool IsAlive() const { return state_ != State::Stopped || !particles_.empty(); }
  // Seconds into the current cycle.
  float time() const { return static_cast<float>(time_); }
  int particleCount() const { return static_cast<int>(particles_.size()); }
  const std::vector<Particle>& particles() const { return particles_; }

  // Runs the simulation for `seconds` (the frame hook calls it with the frame's delta).
  void Advance(float seconds);

  void OnEnable() override;
  void OnFrame() override;

 private:
  enum class State { Stopped, Playing, Paused };
  template <class F>
  void ForTree(bool withChildren, F&& f);
  void PlaySelf();
  void EmitWindow(double from, double to);
  void EmitOne();
  float Random01();

  State state_ = State::Stopped;
  double time_ = 0;
  double delayLeft_ = 0;
  double rateCarry_ = 0;
  uint32_t rng_ = 1;
  std::vector<Particle> particles_;
};

}  // namespace engine
