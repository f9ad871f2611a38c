#pragma once
// Gum ties face-adjacent gummed blocks together. At the level's start every gum links
// to its neighbours and shows the strand facing each one. A tap on a gummed block starts
// a pull: it sweeps the linked group depth-first within the tap's step (every gum
// stretches, its strands shrink, its block shakes), and 0.5 s later every block of the
// group leaves for the tray in the same frame, sent by the tapped gum in sweep order;
// taps that do not come from a gum are refused until 0.05 s after that. Which gums
// link, which strand faces which neighbour, which gums a pull reaches and how many
// arrivals the tray expects from them come from board_rules.h.
#include <vector>

#include "engine/core/object.h"
#include "engine/render/animator.h"
#include "engine/render/renderer.h"
#include "engine/routine/routine.h"
#include "game/board/feature.h"
#include "game/rules/board_rules.h"

class Gum;

// One link of a gum: the neighbour and the strand of this gum that faces it.
struct GumData {
  engine::Ref<Gum> gum;
  engine::Ref<engine::SkinnedMeshRenderer> connectedWith;
};

class Gum : public engine::ComponentOf<Gum, Feature> {
 public:
  static constexpr const char* kStretchState = "SlimeAnimCtrl";
  static constexpr float kStrandShrinkDelay = 0.4f;
  static constexpr float kStrandShrinkTime = 0.5f;
  static constexpr float kShakeTime = 0.4f;
  static constexpr float kShakeStrength = 0.1f;
  static constexpr int kShakeVibrato = 30;
  static constexpr float kShakeRandomness = 90;

  std::vector<GumData> connectedGums;
  // Strands toward the neighbouring cells, named by direction; off in the template.
  engine::Ref<engine::SkinnedMeshRenderer> slimeForward;  // z + 1
  engine::Ref<engine::SkinnedMeshRenderer> slimeBack;     // z - 1
  engine::Ref<engine::SkinnedMeshRenderer> slimeRight;    // x + 1
  engine::Ref<engine::SkinnedMeshRenderer> slimeLeft;     // x - 1
  engine::Ref<engine::SkinnedMeshRenderer> slimeUp;       // y + 1
  engine::Ref<engine::SkinnedMeshRenderer> slimeDown;     // y - 1
  // This gum's pull has run.
  bool finished = false;
  // Found on the gum's own object by Initialize.
  engine::Ref<engine::Animator> animator;

  void Initialize(Block* block) override;
  // Links to every active gum on a face-adjacent cell, in the scene's search order.
  void InitializeGum();
  // Starts the pull; the block stays until the pull sends it.
  bool TapCondition() override;
  // The pull of this gum; `delay` is added to the wait before its block leaves.
  engine::Routine SendBlockInventory(float delay);

  // The strand facing a neighbour in that direction.
  engine::Ref<engine::SkinnedMeshRenderer>& Strand(GumStrand strand);

  void Remap(const engine::CloneMap& m) override;

 private:
  // Set while the tapped gum starts this gum's pull as part of its sweep.
  bool sweeping_ = false;
};
