/*
 * Plays clips as states, cross-fades from one state to the next and writes the resulting blend
 * shape weights to the skinned meshes at and below the animator's transform. The controller holds
 * the states; the animator keeps indices into them with their play times, and checks those indices
 * against the controller's present list when reading a state. A name or hash is turned into an
 * index by Lookup, and Enter or Fade takes an index to cut or blend. Each frame first advances the
 * times, then applies the weights for the new times.
 */
#include "engine/render/animator.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "engine/core/game_object.h"
#include "engine/core/transform.h"
#include "engine/render/renderer.h"
#include "engine/services/log.h"
#include "engine/time/time.h"

namespace engine {

AnimatorState& AnimatorController::AddState(std::string stateName, std::shared_ptr<AnimationClip> clip, float speed) {
  // Hashed before the push, because stateName is moved from there.
  int hash = Animator::StateHash(stateName);
  states_.push_back(AnimatorState{std::move(stateName), hash, std::move(clip), speed});
  return states_.back();
}

const AnimatorState* AnimatorController::FindState(std::string_view stateName) const {
  for (const AnimatorState& s : states_)
    if (s.name == stateName) return &s;
  return nullptr;
}

// If two states share a hash, the one added first is found.
const AnimatorState* AnimatorController::FindState(int hash) const {
  for (const AnimatorState& s : states_)
    if (s.hash == hash) return &s;
  return nullptr;
}

// States without a clip are skipped; a clip used by two states is listed twice.
std::vector<std::shared_ptr<AnimationClip>> AnimatorController::animationClips() const {
  std::vector<std::shared_ptr<AnimationClip>> out;
  for (const AnimatorState& s : states_)
    if (s.clip) out.push_back(s.clip);
  return out;
}

// 32-bit FNV-1a over the name's bytes. The result is reinterpreted as int, so a hash may well be
// negative and its sign says nothing about validity.
int Animator::StateHash(std::string_view stateName) {
  uint32_t h = 2166136261u;
  for (unsigned char c : stateName) {
    h ^= c;
    h *= 16777619u;
  }
  return static_cast<int>(h);
}

bool Animator::HasState(std::string_view stateName) const {
  return controller && controller->FindState(stateName) != nullptr;
}

bool Animator::HasState(int hash) const { return controller && controller->FindState(hash) != nullptr; }

void Animator::Warn(const std::string& what) const {
  std::string owner = gameObject() ? gameObject()->name : name;
  Log::Warning("Animator on '" + owner + "': " + what);
}

// Unlike HasState, a miss is logged, with the calling operation's name in the warning. The result
// is an index into states(), or -1.
int Animator::Lookup(std::string_view stateName, const char* call) const {
  if (!controller) {
    Warn(std::string(call) + " '" + std::string(stateName) + "': no controller");
    return -1;
  }
  const auto& states = controller->states();
  for (size_t i = 0; i < states.size(); ++i)
    if (states[i].name == stateName) return static_cast<int>(i);
  Warn(std::string(call) + ": no state named '" + std::string(stateName) + "'");
  return -1;
}

int Animator::Lookup(int hash, const char* call) const {
  if (!controller) {
    Warn(std::string(call) + " state " + std::to_string(hash) + ": no controller");
    return -1;
  }
  const auto& states = controller->states();
  for (size_t i = 0; i < states.size(); ++i)
    if (states[i].hash == hash) return static_cast<int>(i);
  Warn(std::string(call) + ": no state with number " + std::to_string(hash));
  return -1;
}

// A current_ of -1 means nothing was entered yet, and the first state then counts as current. The
// result is -1 without a controller, without states or when current_ lies past the end.
int Animator::CurrentIndex() const {
  if (!controller || controller->states().empty()) return -1;
  int n = static_cast<int>(controller->states().size());
  if (current_ >= n) return -1;  // the controller was changed under us
  return current_ < 0 ? 0 : current_;
}

// Cuts to the state at time 0 and drops any fade in progress. The -1 of a failed Lookup is
// ignored, so playback goes on as it was.
void Animator::Enter(int index) {
  if (index < 0) return;
  current_ = index;
  stateTime_ = 0;
  next_ = -1;
  nextTime_ = fadeElapsed_ = fadeDuration_ = 0;
}

// The current state keeps playing as the source while the target starts at 0. A fade begun during
// another replaces its target and restarts the progress.
void Animator::Fade(int index, float duration) {
  if (index < 0) return;
  if (duration <= 0) {
    Enter(index);
    return;
  }
  next_ = index;
  nextTime_ = 0;
  fadeElapsed_ = 0;
  fadeDuration_ = duration;
}

std::string Animator::currentStateName() const {
  int i = CurrentIndex();
  return i < 0 ? std::string() : controller->states()[i].name;
}

std::shared_ptr<AnimationClip> Animator::currentClip() const {
  int i = CurrentIndex();
  return i < 0 ? nullptr : controller->states()[i].clip;
}

// Not wrapped for looping clips: 3 seconds into a 2 second clip gives 1.5.
float Animator::currentNormalizedTime() const {
  auto clip = currentClip();
  return clip && clip->length > 0 ? static_cast<float>(stateTime_ / clip->length) : 0.0f;
}

std::string Animator::nextStateName() const {
  if (next_ < 0 || !controller || next_ >= static_cast<int>(controller->states().size())) return {};
  return controller->states()[next_].name;
}

float Animator::transitionProgress() const {
  if (next_ < 0 || fadeDuration_ <= 0) return 0;
  return static_cast<float>(std::clamp(fadeElapsed_ / fadeDuration_, 0.0, 1.0));
}

float Animator::StateSpeed(int index) const {
  if (index < 0 || !controller || index >= static_cast<int>(controller->states().size())) return 0;
  // The state's own speed times the animator's: 2 and 0.5 play at normal rate.
  return controller->states()[index].speed * speed;
}

void Animator::Advance(float seconds) {
  if (seconds <= 0) return;
  stateTime_ += static_cast<double>(seconds) * StateSpeed(CurrentIndex());
  if (next_ < 0) return;
  nextTime_ += static_cast<double>(seconds) * StateSpeed(next_);
  // The fade runs in unscaled seconds, while both play times follow their state's speed.
  fadeElapsed_ += seconds;
  if (fadeElapsed_ < fadeDuration_) return;
  // Enter zeroes nextTime_, so it is saved first and the target plays on without a jump. With
  // speed 2 and a fade of 0.5 seconds, it carries on from about 1.0.
  double t = nextTime_;
  Enter(next_);
  stateTime_ = t;
}

// Linear between keys, which must be sorted by time (x); outside them the first or last value
// holds. Keys (0, 0) and (2, 100) give 25 at time 0.5.
float BlendShapeCurve::Evaluate(float time) const {
  if (keys.empty()) return 0;
  if (time <= keys.front().x) return keys.front().y;
  for (size_t i = 1; i < keys.size(); ++i) {
    if (time > keys[i].x) continue;
    float span = keys[i].x - keys[i - 1].x;
    float f = span > 0 ? (time - keys[i - 1].x) / span : 1;
    return keys[i - 1].y + (keys[i].y - keys[i - 1].y) * f;
  }
  return keys.back().y;
}

namespace {

// Play times grow without wrapping, so they are brought into the clip here. With length 2 and t 5,
// a looping clip is sampled at 1, any other holds at 2.
float ClipTime(const AnimationClip& clip, double t) {
  if (clip.loop && clip.length > 0) return static_cast<float>(std::fmod(t, static_cast<double>(clip.length)));
  return static_cast<float>(clip.length > 0 ? std::min(t, static_cast<double>(clip.length)) : t);
}

void CollectSkinned(Transform* t, std::vector<SkinnedMeshRenderer*>& out) {
  for (SkinnedMeshRenderer* r : t->gameObject()->GetComponents<SkinnedMeshRenderer>()) out.push_back(r);
  for (int i = 0; i < t->childCount(); ++i) CollectSkinned(t->GetChild(i), out);
}

}  // namespace

void Animator::ApplyBlendShapes() {
  int cur = CurrentIndex();
  if (cur < 0 || !transform()) return;
  const auto& states = controller->states();
  const AnimationClip* from = states[cur].clip.get();
  const AnimationClip* to = next_ >= 0 && next_ < static_cast<int>(states.size()) ? states[next_].clip.get() : nullptr;
  // With no curves on either side, the weights stay untouched and the hierarchy is not walked.
  if ((!from || from->blendShapeCurves.empty()) && (!to || to->blendShapeCurves.empty())) return;
  std::vector<SkinnedMeshRenderer*> renderers;
  CollectSkinned(transform(), renderers);
  // A target without a clip leaves the mix at 0, so the source keeps its full share during the
  // fade.
  const float mix = to ? transitionProgress() : 0;
  // Every (renderer, shape) a clip names gets the mixed weight; a shape only one of the
  // two clips names counts as 0 in the other.
  auto add = [&](const AnimationClip* clip, double time, float share) {
    if (!clip) return;
    for (const BlendShapeCurve& curve : clip->blendShapeCurves) {
      float w = curve.Evaluate(ClipTime(*clip, time)) * share;
      for (SkinnedMeshRenderer* r : renderers) {
        // An empty path matches all collected renderers; otherwise it is compared with the
        // object's name alone.
        if (!curve.path.empty() && r->gameObject()->name != curve.path) continue;
        int index = r->GetBlendShapeIndex(curve.shape);
        if (index < 0) continue;
        // Adds to what is there, which is why the shapes are zeroed before the first call. At mix
        // 0.25, weights 80 and 20 give 60 + 5 = 65.
        r->SetBlendShapeWeight(index, r->GetBlendShapeWeight(index) + w);
      }
    }
  };
  // Clear what either clip drives, then add each clip's share.
  for (const AnimationClip* clip : {from, to})
    if (clip)
      for (const BlendShapeCurve& curve : clip->blendShapeCurves)
        for (SkinnedMeshRenderer* r : renderers)
          if ((curve.path.empty() || r->gameObject()->name == curve.path) && r->GetBlendShapeIndex(curve.shape) >= 0)
            r->SetBlendShapeWeight(r->GetBlendShapeIndex(curve.shape), 0);
  add(from, stateTime_, 1 - mix);
  add(to, nextTime_, mix);
}

void Animator::OnFrame() {
  Advance(Time::deltaTime());
  ApplyBlendShapes();
}

// Forgets the state and any fade, so playback starts again from the first state unless another is
// entered.
void Animator::OnDisable() {
  current_ = -1;
  stateTime_ = 0;
  next_ = -1;
  nextTime_ = fadeElapsed_ = fadeDuration_ = 0;
}

}  // namespace engine
