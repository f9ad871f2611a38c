#pragma once
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/component.h"
#include "engine/math/math.h"

namespace engine {

// A blend shape weight over a clip's time. The keys are (time in seconds, weight) in
// rising time order; between keys the weight runs linearly, outside them it holds.
struct BlendShapeCurve {
  // The object below the animator (or the animator's own) by name whose skinned
  // renderer it drives; empty: every skinned renderer at or below the animator.
  std::string path;
  std::string shape;  // a renderer without a shape of this name is left alone
  std::vector<Vec2> keys;
  float Evaluate(float time) const;  // 0 without keys
};

// A named animation of a fixed length. A shared asset, referred to by states.
class AnimationClip : public Object {
 public:
  AnimationClip() = default;
  AnimationClip(std::string clipName, float clipLength, bool looping = false) : length(clipLength), loop(looping) {
    name = std::move(clipName);
  }
  float length = 0;  // seconds
  bool loop = false;
  std::vector<BlendShapeCurve> blendShapeCurves;
};

struct AnimatorState {
  std::string name;
  int hash = 0;  // Animator::StateHash(name)
  std::shared_ptr<AnimationClip> clip;
  float speed = 1;
};

// The states an animator can be in. A shared asset: every animator copied from a
// template uses the same controller.
class AnimatorController : public Object {
 public:
  AnimatorController() = default;
  explicit AnimatorController(std::string controllerName) { name = std::move(controllerName); }

  // Adds a state; the first state added is the one an animator starts in.
  AnimatorState& AddState(std::string stateName, std::shared_ptr<AnimationClip> clip, float speed = 1);
  const std::vector<AnimatorState>& states() const { return states_; }
  const AnimatorState* FindState(std::string_view stateName) const;
  const AnimatorState* FindState(int hash) const;
  // The clips of the states, in state order (a clip used by two states appears twice).
  std::vector<std::shared_ptr<AnimationClip>> animationClips() const;

 private:
  std::vector<AnimatorState> states_;
};

// Plays the states of a controller. It starts in the controller's first state, goes to
// another at once with Play or blends into it over a time with CrossFade; while blending
// the current state is still the old one and the new one is the next state. State times
// advance with the scaled clock times `speed` and the state's own speed. Switching the
// animator off puts it back into the first state. Each frame the state's clip sets the
// blend shape weights its curves name (a looping clip wraps, another holds its end);
// during a cross-fade the old and the new clip's weights mix by the fade's progress.
class Animator final : public ComponentOf<Animator> {
 public:
  Animator() = default;
  Animator(const Animator&) = default;

  std::shared_ptr<AnimatorController> controller;
  float speed = 1;

  // The number a state is known by besides its name (32-bit FNV-1a of the name).
  static int StateHash(std::string_view stateName);

  bool HasState(std::string_view stateName) const;
  bool HasState(int hash) const;

  // Enters the state at its start. An unknown state (or no controller) logs a warning.
  void Play(std::string_view stateName) { Enter(Lookup(stateName, "Play")); }
  void Play(int hash) { Enter(Lookup(hash, "Play")); }
  // Blends into the state over `transitionDuration` seconds; 0 or less enters it at once.
  void CrossFade(std::string_view stateName, float transitionDuration) {
    Fade(Lookup(stateName, "CrossFade"), transitionDuration);
  }
  void CrossFade(int hash, float transitionDuration) { Fade(Lookup(hash, "CrossFade"), transitionDuration); }

  // Empty texts and nulls when there is no controller or no state.
  std::string currentStateName() const;
  std::shared_ptr<AnimationClip> currentClip() const;
  float currentStateTime() const { return static_cast<float>(stateTime_); }  // seconds in the current state
  // Seconds over the clip length (0 for a clip of length 0).
  float currentNormalizedTime() const;
  bool IsInTransition() const { return next_ >= 0; }
  std::string nextStateName() const;
  float transitionProgress() const;  // 0..1 while in a transition, else 0

  // Advances state times and transitions (the frame hook calls it with the frame's delta).
  void Advance(float seconds);

  // Sets the weights the clips' curves name, as of now (OnFrame calls it after Advance).
  void ApplyBlendShapes();

  void OnFrame() override;
  void OnDisable() override;

 private:
  int Lookup(std::string_view stateName, const char* call) const;
  int Lookup(int hash, const char* call) const;
  int CurrentIndex() const;
  void Enter(int index);
  void Fade(int index, float duration);
  float StateSpeed(int index) const;
  void Warn(const std::string& what) const;

  int current_ = -1;  // -1: the first state, not entered explicitly
  // Double sums keep whole-frame timings exact over long runs.
  double stateTime_ = 0;
  int next_ = -1;
  double nextTime_ = 0;
  double fadeElapsed_ = 0;
  double fadeDuration_ = 0;
};

}  // namespace engine
