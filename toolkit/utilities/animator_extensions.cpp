/*
 * Starts animator states and reports how long their clips last, with the state given by name or by
 * number. Both kinds of key go through the same templates, where the key's type selects the
 * FindClip and animator overloads. The calls that give a length look the clip up first, then play,
 * then read the length. The Safe calls and PlayAnimationByType go to the animator without looking
 * for a clip.
 */
#include "toolkit/utilities/animator_extensions.h"

#include <memory>

namespace Trevalin {

namespace {

// Scans the controller's clips in order, so with duplicate names the first one wins. Null entries
// are skipped, and an animator without a controller gives null, just as a failed search does.
std::shared_ptr<engine::AnimationClip> FindClip(const engine::Animator& animator, std::string_view name) {
  if (!animator.controller) return nullptr;
  for (const auto& clip : animator.controller->animationClips())
    if (clip && clip->name == name) return clip;
  return nullptr;
}

std::shared_ptr<engine::AnimationClip> FindClip(const engine::Animator& animator, int id) {
  if (!animator.controller) return nullptr;
  for (const auto& clip : animator.controller->animationClips())
    if (clip && clip->GetInstanceID() == id) return clip;
  return nullptr;
}

// crossFadeTime matters for CrossFade alone; Regular ignores it.
template <class Key>
void PlayByType(engine::Animator& animator, Key key, AnimationPlayType playType, float crossFadeTime) {
  switch (playType) {
    case AnimationPlayType::CrossFade: animator.CrossFade(key, crossFadeTime); break;
    case AnimationPlayType::Regular: animator.Play(key); break;
    case AnimationPlayType::DurationOnly: break;
  }
}

// Searches before playing, so a key without a clip leaves the animator as it was. The empty
// optional keeps "no clip" apart from a clip whose length is 0.
template <class Key>
std::optional<float> PlayClip(engine::Animator& animator, Key key, AnimationPlayType playType, float crossFadeTime) {
  const auto clip = FindClip(animator, key);
  if (!clip) return std::nullopt;
  // The key that found the clip is also the state key, so it has to suit both lookups.
  PlayByType(animator, key, playType, crossFadeTime);
  return clip->length;
}

}  // namespace

void AnimatorExtensions::SafePlay(const engine::Ref<engine::Animator>& animator, std::string_view animationName) {
  if (animator) animator->Play(animationName);
}
void AnimatorExtensions::SafePlay(const engine::Ref<engine::Animator>& animator, int animationId) {
  if (animator) animator->Play(animationId);
}
void AnimatorExtensions::SafeCrossFade(const engine::Ref<engine::Animator>& animator, std::string_view animationName,
                                       float fadeTime) {
  if (animator) animator->CrossFade(animationName, fadeTime);
}
void AnimatorExtensions::SafeCrossFade(const engine::Ref<engine::Animator>& animator, int animationId,
                                       float fadeTime) {
  if (animator) animator->CrossFade(animationId, fadeTime);
}

void AnimatorExtensions::PlayAnimationByType(engine::Animator& animator, std::string_view animationName,
                                             AnimationPlayType playType, float crossFadeTime) {
  PlayByType(animator, animationName, playType, crossFadeTime);
}
void AnimatorExtensions::PlayAnimationByType(engine::Animator& animator, int animationId, AnimationPlayType playType,
                                             float crossFadeTime) {
  PlayByType(animator, animationId, playType, crossFadeTime);
}

float AnimatorExtensions::Duration(engine::Animator& animator, std::string_view animationName,
                                   AnimationPlayType playType, float crossFadeTime) {
  // A missing clip and a clip of length 0 both come out as 0 here; YieldDuration tells them apart.
  return PlayClip(animator, animationName, playType, crossFadeTime).value_or(0.0f);
}
float AnimatorExtensions::Duration(engine::Animator& animator, int id, AnimationPlayType playType,
                                   float crossFadeTime) {
  return PlayClip(animator, id, playType, crossFadeTime).value_or(0.0f);
}

std::optional<engine::Wait> AnimatorExtensions::YieldDuration(engine::Animator& animator, int id,
                                                              AnimationPlayType playType, float crossFadeTime) {
  // The condition tests the optional, not the number in it, so a clip of length 0 still gives a
  // wait.
  if (auto length = PlayClip(animator, id, playType, crossFadeTime)) return engine::Wait{*length};
  return std::nullopt;
}
std::optional<engine::Wait> AnimatorExtensions::YieldDuration(engine::Animator& animator,
                                                              std::string_view animationName,
                                                              AnimationPlayType playType, float crossFadeTime) {
  if (auto length = PlayClip(animator, animationName, playType, crossFadeTime)) return engine::Wait{*length};
  return std::nullopt;
}

}  // namespace Trevalin
