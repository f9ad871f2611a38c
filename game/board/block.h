#pragma once
// One tappable symbol block: placed on its cell, sent to the tray when tapped, sent
// back by the tray, and switched off after its match effect. Never destroyed.
#include "engine/core/component.h"
#include "engine/core/object.h"
#include "engine/core/transform.h"
#include "engine/render/particle_system.h"
#include "engine/render/renderer.h"
#include "game/level/level_types.h"

class Grid;
class Feature;

// The physics layer of blocks, which picking casts against; the scene assembly names it
// kBlockLayerName.
inline constexpr int kBlockLayer = 6;
inline constexpr const char* kBlockLayerName = "Block";

class Block : public engine::ComponentOf<Block> {
 public:
  static constexpr float kMoveTime = 0.5f;

  // The template's symbol; never changed.
  BlockType blockType = BlockType::Clover;
  // Home cell, kept while the block is in the tray.
  engine::Ref<Grid> occupiedGrid;
  bool isInInventory = false;
  bool isMatched = false;
  // Holder of the visible model; the feature is created under it.
  engine::Ref<engine::Transform> modelParent;
  // The first active mesh renderer in modelParent or below.
  engine::Ref<engine::MeshRenderer> blockModel;
  // The feature that still holds the block.
  FeatureType featureType = FeatureType::None;
  engine::Ref<Feature> feature;
  // Burst played where the block vanishes after its match: a burst template (see
  // match_burst.h) or a burst of the block's own.
  engine::Ref<engine::ParticleSystem> particle;

  // Stands the block on a cell and creates its feature; the symbol stays the template's.
  void Initialize(Grid* targetGrid, const LevelBlockData& data);
  void CreateFeature();
  void InitializeFeature();
  // Asks the block to leave for the tray; refused while it is in the tray, once it has been
  // matched, while the tray resolves, and (unless pulled by gum) while a gum pull runs.
  void GoToInventory(bool isGumBlock);
  // Back from the tray to the home cell.
  void GoToGrid();
  void Match();
  // The end of the match effect: the burst starts where the block stands.
  void PlayBurst();

  void Remap(const engine::CloneMap& m) override;
};
