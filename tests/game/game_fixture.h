#pragma once
// The shipped game scene with the test's level. Tests describe the level and a few
// options, load the scene as build index 1 and drive it with pointer events and frame
// steps.
#include <gtest/gtest.h>

#include "support/files.h"
#include "support/fresh_engine.h"
#include <stdlib.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/game_scene.h"
#include "engine/audio/audio.h"
#include "engine/audio/audio_clip.h"
#include "engine/audio/recording_backend.h"
#include "engine/core/layers.h"
#include "engine/core/scene.h"
#include "engine/input/event_system.h"
#include "engine/input/input.h"
#include "engine/physics/box_collider.h"
#include "engine/platform/frame_loop.h"
#include "engine/platform/screen.h"
#include "engine/render/camera.h"
#include "engine/render/particle_system.h"
#include "engine/render/renderer.h"
#include "engine/services/analytics.h"
#include "engine/services/haptics.h"
#include "engine/services/log.h"
#include "engine/storage/paths.h"
#include "engine/storage/store.h"
#include "engine/time/time.h"
#include "engine/tween/tween.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"
#include "engine/ui/layout_group.h"
#include "engine/ui/rect_transform.h"
#include "game/board/block.h"
#include "game/board/feature.h"
#include "game/board/grid.h"
#include "game/board/grid_manager.h"
#include "game/input/input_manager.h"
#include "game/level/game_manager.h"
#include "game/level/level.h"
#include "game/level/registry.h"
#include "game/presentation/analytics.h"
#include "game/presentation/objective.h"
#include "game/presentation/sound_manager.h"
#include "game/presentation/ui_manager.h"
#include "game/tray/inventory_manager.h"
#include "game/tray/inventory_slot.h"
#include "toolkit/utilities/input_panel.h"

namespace gametest {

// A feature that records what the block asks of it. Stands in for the barrel and gum
// rows of the feature table when a test asks for probes.
class ProbeFeature : public engine::ComponentOf<ProbeFeature, Feature> {
 public:
  bool allowLeave = false;  // TapCondition's answer
  int initializeCalls = 0;
  int tapCalls = 0;
  std::vector<engine::Ref<Block>> departures;
  // Whether the leaving block's cell still named it when this feature was told.
  std::vector<bool> cellHeldLeaver;

  void Initialize(Block* block) override {
    Feature::Initialize(block);
    ++initializeCalls;
  }
  bool TapCondition() override {
    ++tapCalls;
    return allowLeave;
  }
  void GoToInventoryCondition(Block* block) override {
    departures.emplace_back(block);
    cellHeldLeaver.push_back(block->occupiedGrid && block->occupiedGrid->occupiedBlock.get() == block);
  }
};

// One analytics event as the back end received it.
struct AnalyticsEvent {
  std::string event;
  int level;
  friend bool operator==(const AnalyticsEvent&, const AnalyticsEvent&) = default;
};

struct SceneSetup {
  // The level placed in the scene (GameManager then ignores levelList)...
  std::optional<LevelDefinition> placedLevel;
  // ...or the level templates of levelList.
  std::vector<LevelDefinition> levelTemplates;
  int slotCount = 7;
  int coinCount = 10;
  // Symbols whose block template carries another symbol than its table row.
  std::vector<std::pair<BlockType, BlockType>> templateSymbolOverrides;
  // Probe features in place of the shipped barrel and gum templates.
  bool probeFeatures = false;
  // Changes to the shipped scene values, made before the assembly.
  std::function<void(app::SceneValues&)> editValues;
};

// The shipped scene values, read once.
inline const app::SceneValues& ShippedValues() {
  static const app::SceneValues values =
      app::LoadSceneValues(std::filesystem::path(TAPHEAP_CONTENT_DIR) / "scene.json");
  return values;
}

// The picture of a symbol in the shipped symbol table.
inline std::string SpriteName(BlockType type) {
  for (const auto& row : ShippedValues().symbols)
    if (row.blockType == type) return row.sprite;
  return {};
}

// Builds the game scene described by setup into `scene` (a scene builder): the shipped
// assembly from the shipped content/scene.json, with only these changes: the levels
// and the slot and coin counts of the setup; silent clips named "clip_<cue>" (0.2 s)
// that the tests count; the setup's edits of the values; probe features in the feature
// table when asked; the template symbol overrides.
inline void BuildGameScene(engine::Scene& scene, const SceneSetup& setup) {
  using namespace engine;

  app::GameContent content;
  content.contentDir = TAPHEAP_CONTENT_DIR;
  content.values = ShippedValues();
  content.values.tray.slotCount = setup.slotCount;
  content.values.ui.coins.count = setup.coinCount;
  for (size_t i = 0; i < content.values.sounds.size(); ++i) {
    auto& row = content.values.sounds[i];
    row.clip = "clip_" + std::string(SoundTypeName(static_cast<SoundType>(i)));
    row.length = 0.2f;
  }
  if (setup.editValues) setup.editValues(content.values);
  for (size_t i = 0; i < setup.levelTemplates.size(); ++i)
    content.levels.push_back({"template " + std::to_string(i), setup.levelTemplates[i]});
  if (setup.placedLevel) content.placed = LevelFile{"placed", *setup.placedLevel};
  content.devTools = true;

  app::GameSceneBuilder builder(scene, content);
  builder.Build();
  GameManager* game = builder.parts.game;

  if (setup.probeFeatures) {
    game->featureDatas.clear();
    for (FeatureType type : {FeatureType::Barrel, FeatureType::Gum}) {
      GameObject* f = scene.CreateTemplate(std::string(FeatureTypeName(type)));
      auto* probe = f->AddComponent<ProbeFeature>();
      probe->featureType = type;
      game->featureDatas.push_back({type, Ref<Feature>(probe)});
    }
  }
  for (auto [row, symbol] : setup.templateSymbolOverrides)
    for (BlockData& data : game->blockDataList)
      if (data.blockType == row) data.blockPrefab->blockType = symbol;
}

// A lattice of one row of blocks along x: symbols[i] at (i, 0, 0).
inline LevelDefinition RowLevel(const std::vector<BlockType>& symbols, std::vector<LevelObjective> objectives = {}) {
  LevelDefinition level;
  level.gridLength = engine::IVec3(static_cast<int>(symbols.size()), 1, 1);
  for (size_t i = 0; i < symbols.size(); ++i)
    level.levelDataList.push_back({{symbols[i], FeatureType::None}, engine::IVec3(static_cast<int>(i), 0, 0)});
  level.levelObjectiveList = std::move(objectives);
  return level;
}

class GameTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dataDir = tapheap_test::MakeTempDir("game");
    engine::Paths::SetDataDir(dataDir);
    engine::Store::Close();
    engine::Haptics::Reset();
    engine::AudioListener::SetPause(false);
    engine::Audio::SetBackend(nullptr);
    engine::AnalyticsBackend::SetHandler([this](std::string_view event, int level) {
      analytics.push_back({std::string(event), level});
    });
    tapheap_test::ResetEngineState();
  }
  void TearDown() override {
    engine::SceneManager::CreateEmpty();
    engine::SceneManager::ClearRegistry();
    engine::AnalyticsBackend::SetHandler(nullptr);
    engine::Input::Reset();
    engine::UiEventSystem::Reset();
    engine::Store::Close();
    engine::Paths::SetDataDir({});
    std::filesystem::remove_all(dataDir);
  }

  // Registers the scene as build index 1 and loads it (reloads rebuild the same setup).
  void Load(const SceneSetup& s) {
    setup = s;
    engine::SceneManager::Register(GameManager::kGameSceneIndex, "Game",
                                   [s](engine::Scene& scene) { BuildGameScene(scene, s); });
    engine::SceneManager::LoadNow(GameManager::kGameSceneIndex);
  }
  void LoadPlaced(const LevelDefinition& level, bool probeFeatures = false) {
    SceneSetup s;
    s.placedLevel = level;
    s.probeFeatures = probeFeatures;
    Load(s);
  }

  static void Step(int frames = 1) {
    for (int i = 0; i < frames; ++i) engine::FrameLoop::Step(1.0 / 60);
  }
  // Steps until at least `seconds` of game time have passed.
  static void StepFor(float seconds) {
    const double end = engine::Time::timeExact() + seconds - 1e-6;
    while (engine::Time::timeExact() < end) Step();
  }

  static GameManager* game() { return GameManager::Instance(); }
  static InventoryManager* tray() { return InventoryManager::Instance(); }
  static InputManager* input() { return InputManager::Instance(); }
  static UIManager* ui() { return UIManager::Instance(); }

  static Block* BlockAt(engine::IVec3 index) {
    Grid* g = GridManager::Instance()->GetGrid(index);
    if (!g) return nullptr;
    for (Block* b : engine::FindAll<Block>())
      if (b->occupiedGrid.get() == g) return b;
    return nullptr;
  }
  static engine::Vec2 ScreenPointOf(const Block* block) {
    return engine::Vec2(engine::Camera::main()->WorldToScreenPoint(block->transform()->position()));
  }

  // Pointer events through the normal path: queued, then dispatched by the next frame.
  static void Press(engine::Vec2 p, int id = 0) { engine::Input::QueuePointer(engine::PointerEventKind::Down, id, p); }
  static void Move(engine::Vec2 p, int id = 0) { engine::Input::QueuePointer(engine::PointerEventKind::Drag, id, p); }
  static void Release(engine::Vec2 p, int id = 0) { engine::Input::QueuePointer(engine::PointerEventKind::Up, id, p); }
  // Press and release on the block within one frame.
  static void Tap(const Block* block) {
    const engine::Vec2 p = ScreenPointOf(block);
    Press(p);
    Release(p);
    Step();
  }

  // Symbols of the occupied slots in slot order, one letter each (first letter of the
  // name; Sun is 'U', Seashell 'E', Shield 'I', Star 'T').
  static std::string TrayText() {
    std::string s;
    for (const auto& slot : tray()->slots) s += slot->IsOccupied() ? Letter(slot->occupiedBlock->blockType) : '.';
    return s;
  }
  static char Letter(BlockType t) {
    switch (t) {
      case BlockType::Sun:
        return 'U';
      case BlockType::Seashell:
        return 'E';
      case BlockType::Shield:
        return 'I';
      case BlockType::Star:
        return 'T';
      default:
        return BlockTypeName(t)[0];
    }
  }

  static int SoundCount(SoundType type) {
    return engine::Audio::RecordingBackend()->PlayCount("clip_" + std::string(SoundTypeName(type)));
  }
  // The events of the cue clips among `events`; the scene's music plays beside them.
  static std::vector<engine::AudioEvent> CueEvents(std::vector<engine::AudioEvent> events) {
    std::erase_if(events, [](const engine::AudioEvent& e) { return !e.clip.starts_with("clip_"); });
    return events;
  }
  static std::vector<std::string> SoundsPlayed() {
    std::vector<std::string> names;
    for (const auto& e : CueEvents(engine::Audio::RecordingBackend()->Plays())) names.push_back(e.clip.substr(5));
    return names;
  }

  std::filesystem::path dataDir;
  SceneSetup setup;
  std::vector<AnalyticsEvent> analytics;
};

}  // namespace gametest
