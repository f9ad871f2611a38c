#pragma once
// Animator helpers. Each takes a state by name or by number. The Safe forms do nothing
// on an empty or destroyed animator; the others expect a live one. Duration and
// YieldDuration find a clip of the controller (by name, or by the clip's instance id),
// play the state as playType says and give the clip's length.
#include <cstdint>
#include <optional>
#include <string_view>

#include "engine/core/object.h"
#include "engine/render/animator.h"
#include "engine/routine/routine.h"

namespace Trevalin {

enum class AnimationPlayType : std::int32_t {
  DurationOnly = 0,  // play nothing
  Regular = 1,       // play the state at once
  CrossFade = 2,     // cross-fade into the state
};

struct AnimatorExtensions {
  static constexpr float kDefaultFade = 0.1f;

  static void SafePlay(const engine::Ref<engine::Animator>& animator, std::string_view animationName);
  static void SafePlay(const engine::Ref<engine::Animator>& animator, int animationId);
  static void SafeCrossFade(const engine::Ref<engine::Animator>& animator, std::string_view animationName,
                            float fadeTime = kDefaultFade);
  static void SafeCrossFade(const engine::Ref<engine::Animator>& animator, int animationId,
                            float fadeTime = kDefaultFade);

  static void PlayAnimationByType(engine::Animator& animator, std::string_view animationName,
                                  AnimationPlayType playType, float crossFadeTime = kDefaultFade);
  static void PlayAnimationByType(engine::Animator& animator, int animationId, AnimationPlayType playType,
                                  float crossFadeTime = kDefaultFade);

  // The clip's length in seconds; 0 (and nothing played) when no clip matches.
  static float Duration(engine::Animator& animator, std::string_view animationName,
                        AnimationPlayType playType = AnimationPlayType::DurationOnly,
                        float crossFadeTime = kDefaultFade);
  static float Duration(engine::Animator& animator, int id,
                        AnimationPlayType playType = AnimationPlayType::DurationOnly,
                        float crossFadeTime = kDefaultFade);

  // A wait of the clip's length for a routine (co_await *wait), nothing when no clip matches.
  static std::optional<engine::Wait> YieldDuration(engine::Animator& animator, int id,
                                                   AnimationPlayType playType = AnimationPlayType::DurationOnly,
                                                   float crossFadeTime = kDefaultFade);
  static std::optional<engine::Wait> YieldDuration(engine::Animator& animator, std::string_view animationName,
                                                   AnimationPlayType playType = AnimationPlayType::DurationOnly,
                                                   float crossFadeTime = kDefaultFade);
};

}  // namespace Trevalin
