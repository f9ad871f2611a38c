#include "game/board/gum.h"

#include <unordered_map>

#include "engine/core/game_object.h"
#include "engine/core/scene.h"
#include "engine/core/transform.h"
#include "engine/tween/tween.h"
#include "game/board/block.h"
#include "game/level/game_manager.h"
#include "game/presentation/sound_manager.h"
#include "game/tray/inventory_manager.h"

namespace tw = engine::tween;

void Gum::Remap(const engine::CloneMap& m) {
  Feature::Remap(m);
  for (GumData& link : connectedGums) {
    link.gum.Remap(m);
    link.connectedWith.Remap(m);
  }
  for (auto* strand : {&slimeForward, &slimeBack, &slimeRight, &slimeLeft, &slimeUp, &slimeDown}) strand->Remap(m);
  animator.Remap(m);
}

engine::Ref<engine::SkinnedMeshRenderer>& Gum::Strand(GumStrand strand) {
  switch (strand) {
    case GumStrand::Right: return slimeRight;
    case GumStrand::Left: return slimeLeft;
    case GumStrand::Down: return slimeDown;
    case GumStrand::Up: return slimeUp;
    case GumStrand::Back: return slimeBack;
    case GumStrand::Forward: break;
  }
  return slimeForward;
}

void Gum::Initialize(Block* block) {
  Feature::Initialize(block);
  animator = engine::Ref<engine::Animator>(GetComponent<engine::Animator>());
}

void Gum::InitializeGum() {
  for (Gum* other : engine::FindAll<Gum>()) {
    if (other == this) continue;
    const std::optional<GumStrand> facing = GumStrandToward(gridIndex, other->gridIndex);
    if (!facing) continue;
    engine::Ref<engine::SkinnedMeshRenderer>& strand = Strand(*facing);
    if (strand) strand->gameObject()->SetActive(true);
    connectedGums.push_back({engine::Ref<Gum>(other), strand});
  }
}

bool Gum::TapCondition() {
  StartRoutine(SendBlockInventory(0));
  return false;
}

namespace {

struct GroupSweep {
  std::vector<engine::Ref<Gum>> gums;  // in sweep order, the start first when it is unfinished
  std::optional<int32_t> addingCount;  // the tray's expected arrivals for the group
};

// The sweep of a pull started on `start`, walked through the links the gums made at
// the level's start.
GroupSweep SweepFrom(Gum* start) {
  std::vector<Gum*> gums;
  std::unordered_map<const Gum*, size_t> indexOf;
  const auto add = [&](Gum* g) {
    if (indexOf.emplace(g, gums.size()).second) gums.push_back(g);
  };
  add(start);
  for (size_t i = 0; i < gums.size(); ++i)
    for (const GumData& link : gums[i]->connectedGums)
      if (link.gum) add(link.gum.get());

  std::vector<std::vector<GumLink>> links(gums.size());
  std::vector<bool> finished(gums.size());
  for (size_t i = 0; i < gums.size(); ++i) {
    finished[i] = gums[i]->finished;
    for (const GumData& link : gums[i]->connectedGums) {
      if (!link.gum) continue;
      const auto strand = GumStrandToward(gums[i]->gridIndex, link.gum->gridIndex);
      links[i].push_back({indexOf.at(link.gum.get()), strand.value_or(GumStrand::Forward)});
    }
  }
  const GumPull pull = SweepGumGroup(0, links, finished);
  GroupSweep sweep;
  sweep.addingCount = pull.addingCount;
  for (size_t i : pull.swept) sweep.gums.emplace_back(gums[i]);
  return sweep;
}

}  // namespace

// The first step of every gum of the group runs inside the tap's step, in sweep order.
// The gum that is tapped takes the sweep from the rules and starts the others' pulls one
// after the other, in that order, rather than each gum starting its links' pulls from
// within its own first step: the effects and their order are the same, and a long chain
// of gums cannot run the call stack out. The tapped gum also sends the whole group, in
// sweep order, so the tray's count of expected arrivals covers every block of it.
engine::Routine Gum::SendBlockInventory(float delay) {
  GameManager* game = GameManager::Instance();
  game->isGumInProgress = true;
  if (finished) co_return;  // the pull that reached this gum lowers the flag
  const bool leads = !sweeping_;
  const GroupSweep group = leads ? SweepFrom(this) : GroupSweep{};

  finished = true;
  if (featuredBlock) featuredBlock->featureType = FeatureType::None;
  if (animator) animator->CrossFade(kStretchState, 0);
  SoundManager::Instance()->PlaySound(SoundType::GumStretch);
  for (const GumData& link : connectedGums)
    if (link.connectedWith)
      tw::Scale(link.connectedWith->transform(), engine::Vec3(0), kStrandShrinkTime)
          .SetEase(tw::Ease::InQuad)
          .SetDelay(kStrandShrinkDelay);
  if (featuredBlock)
    tw::ShakePosition(featuredBlock->transform(), kShakeTime, kShakeStrength, kShakeVibrato, kShakeRandomness, false,
                      true);
  if (!leads) co_return;  // the gum that leads the pull sends this gum's block

  if (group.addingCount) InventoryManager::Instance()->addingCount = *group.addingCount;
  for (size_t i = 1; i < group.gums.size(); ++i) {
    group.gums[i]->sweeping_ = true;
    StartRoutine(group.gums[i]->SendBlockInventory(0));
    group.gums[i]->sweeping_ = false;
  }

  co_await engine::Wait{delay + kGumPullDelay};
  // A tap refused during the wait may have set the count to 1: the group announces
  // itself again as it leaves.
  if (group.addingCount) InventoryManager::Instance()->addingCount = *group.addingCount;
  for (const engine::Ref<Gum>& gum : group.gums)
    if (gum && gum->featuredBlock) gum->featuredBlock->GoToInventory(true);
  co_await engine::Wait{kGumReleaseDelay};
  game->isGumInProgress = false;
}
