/*
 * Plays pooled copies of burst templates and gives each back when its particles are done. PlayAt
 * stores the pool's handle in the copy's MatchBurst, and OnFrame polls the particle system and
 * returns the copy through that handle.
 */
#include "game/board/match_burst.h"

#include <utility>

#include "engine/core/game_object.h"

engine::ParticleSystem* MatchBurst::PlayAt(const engine::ParticleSystem& burstTemplate, const engine::Transform& at) {
  engine::GameObject* templateObject = burstTemplate.gameObject();
  const engine::Transform* local = templateObject->transform();
  // The copy has no parent, so the pose it would have as a child of `at` is worked out here in
  // world space.
  Trevalin::PoolableRef member = Trevalin::PoolingManager::Instance()->GetObject(
      templateObject, at.TransformPoint(local->localPosition()), at.rotation() * local->localRotation(), nullptr);
  if (!member || !member->gameObject()) return nullptr;
  engine::GameObject* copy = member->gameObject();
  copy->transform()->setLocalScale(at.lossyScale() * local->localScale());
  if (auto* burst = copy->GetComponent<MatchBurst>()) *burst->member_ = member;
  auto* particles = copy->GetComponent<engine::ParticleSystem>();
  if (!particles) return nullptr;
  // A copy taken over while still playing (its pool at the limit) starts again too.
  particles->Stop(true, engine::ParticleStopBehavior::StopEmittingAndClear);
  particles->Play();
  return particles;
}

void MatchBurst::OnEnable() { SetFrameHookWanted(true); }

void MatchBurst::OnFrame() {
  const auto* particles = GetComponent<engine::ParticleSystem>();
  if (*member_ && particles && particles->IsAlive()) return;
  // OnEnable asks for the frame hook again when the copy is next switched on.
  SetFrameHookWanted(false);
  if (!*member_) return;
  // The handle is taken out before the release, so inUse() is already false while the pool handles
  // the copy and the same handle cannot be released twice.
  const Trevalin::PoolableRef member = std::exchange(*member_, nullptr);
  Trevalin::PoolingManager::Instance()->ReleaseObject(member);
}
