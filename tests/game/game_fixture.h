#pragma once
// A minimal game scene built in code, the way the scene assembly builds it from
// content: the managers, the camera rig, the cell and block templates, the tray, the
// overlay, the sound table and one level. Tests describe the level and a few options,
// load the scene as build index 1 and drive it with pointer events and frame steps.
#include <gtest/gtest.h>

#include "support/files.h"
#include <stdlib.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/scene_overlays.h"
#include "engine/audio/audio.h"
#include "engine/audio/audio_clip.h"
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
// rows of the feature table.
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
  // The scene's real overlays (hints with pictures, settings, hand, music) instead of
  // three bare hint objects.
  std::optional<app::OverlayValues> overlays;
};

inline const char* SpriteName(BlockType type) {
  static std::string names[kBlockTypeCount];
  std::string& n = names[static_cast<int>(type)];
  if (n.empty()) n = "block_" + std::string(BlockTypeName(type));
  return n.c_str();
}

// Builds the game scene described by setup into `scene` (a scene builder).
inline void BuildGameScene(engine::Scene& scene, const SceneSetup& setup) {
  using namespace engine;

  // Camera rig: the pivot at the origin, the main camera 10 units behind it.
  GameObject* pivot = scene.CreateObject("CameraPivot");
  GameObject* camObject = scene.CreateObject("Main Camera", pivot->transform());
  camObject->transform()->setLocalPosition({0, 0, -10});
  camObject->tag = Camera::kMainCameraTag;
  camObject->AddComponent<Camera>()->isMain = true;

  // Cell template.
  GameObject* cellTemplate = scene.CreateTemplate("Cell");
  Grid* cell = cellTemplate->AddComponent<Grid>();

  // Block templates, one per symbol.
  std::vector<BlockData> blockRows;
  for (BlockType type : AllBlockTypes()) {
    BlockType carried = type;
    for (auto [row, symbol] : setup.templateSymbolOverrides)
      if (row == type) carried = symbol;
    GameObject* root = scene.CreateTemplate(std::string("Block ") + std::string(BlockTypeName(type)));
    root->layer = Layers::kBlock;
    root->AddComponent<BoxCollider>()->size = Vec3(0.96f);
    Block* block = root->AddComponent<Block>();
    block->blockType = carried;
    GameObject* model = scene.CreateTemplate("Model", root->transform());
    model->AddComponent<MeshRenderer>();
    GameObject* burst = scene.CreateTemplate("Particle", root->transform());
    auto* ps = burst->AddComponent<ParticleSystem>();
    ps->playOnAwake = false;
    ps->loop = false;
    ps->duration = 0.5f;
    block->modelParent = Ref<Transform>(model->transform());
    block->particle = Ref<ParticleSystem>(ps);
    blockRows.push_back({type, Ref<Block>(block), SpriteName(type)});
  }

  // Feature templates: probes for both feature rows.
  std::vector<FeatureData> featureRows;
  for (FeatureType type : {FeatureType::Barrel, FeatureType::Gum}) {
    GameObject* f = scene.CreateTemplate(std::string(FeatureTypeName(type)));
    auto* probe = f->AddComponent<ProbeFeature>();
    probe->featureType = type;
    featureRows.push_back({type, Ref<Feature>(probe)});
  }

  // Managers.
  auto* game = scene.CreateObject("GameManager")->AddComponent<GameManager>();
  game->blockDataList = blockRows;
  game->featureDatas = featureRows;
  game->cameraRotationMultiplier = 0.25f;
  game->cameraRotateTime = 0.4f;
  for (size_t i = 0; i < setup.levelTemplates.size(); ++i) {
    GameObject* t = scene.CreateTemplate("Level template " + std::to_string(i));
    game->levelList.emplace_back(t->AddComponent<Level>(setup.levelTemplates[i]));
  }
  if (setup.placedLevel) scene.CreateObject("Level")->AddComponent<Level>(*setup.placedLevel);

  GameObject* gridObject = scene.CreateObject("GridManager");
  auto* grids = gridObject->AddComponent<GridManager>();
  auto* creator = gridObject->AddComponent<GridCreator>();
  creator->gridPrefab = Ref<Grid>(cell);
  grids->gridCreator = Ref<GridCreator>(creator);

  // Tray: slots in a row in front of the camera, front slot on the left.
  auto* tray = scene.CreateObject("InventoryManager")->AddComponent<InventoryManager>();
  GameObject* slotRow = scene.CreateObject("Slots", camObject->transform());
  slotRow->transform()->setLocalPosition({0, -2.2f, 5});
  tray->inventoryArea = Ref<Transform>(slotRow->transform());
  for (int i = 0; i < setup.slotCount; ++i) {
    GameObject* s = scene.CreateObject("Slot " + std::to_string(i), slotRow->transform());
    s->transform()->setLocalPosition({(i - (setup.slotCount - 1) * 0.5f) * 0.44f, 0, 0});
    s->transform()->setLocalScale(Vec3(0.38f));
    tray->slots.emplace_back(s->AddComponent<InventorySlot>());
  }
  tray->slotCount = setup.slotCount;

  scene.CreateObject("InputManager")->AddComponent<InputManager>();
  scene.CreateObject("Analytics")->AddComponent<Analytics>();

  auto* sounds = scene.CreateObject("SoundManager")->AddComponent<SoundManager>();
  for (int i = 0; i < kSoundTypeCount; ++i) {
    std::string name(SoundTypeName(static_cast<SoundType>(i)));
    sounds->sounds.push_back({name, AudioClip::Silent("clip_" + name, 0.2f), i == 9 ? 0.8f : 1.f});
  }

  // Overlay: the full-screen input panel under everything else.
  GameObject* canvasObject = scene.CreateObject("Canvas");
  canvasObject->AddComponent<Canvas>();
  auto rect = [&](const std::string& name, Transform* parent, Vec2 size, bool templ = false) {
    GameObject* g = templ ? scene.CreateTemplate(name, parent) : scene.CreateObject(name, parent);
    g->AddComponent<RectTransform>()->setSizeDelta(size);
    return g;
  };
  // HUD pictures must not catch the pointer, or they would swallow taps meant for the panel.
  auto picture = [](GameObject* g, const char* sprite) {
    auto* image = g->AddComponent<Image>();
    image->sprite = sprite;
    image->raycastTarget = false;
    return image;
  };
  GameObject* panelObject = rect("InputPanel", canvasObject->transform(), {0, 0});
  panelObject->GetComponent<RectTransform>()->setAnchors({0, 0}, {1, 1});
  panelObject->AddComponent<Image>()->color = Color{1, 1, 1, 0};
  panelObject->AddComponent<Trevalin::InputPanel>();

  auto* ui = scene.CreateObject("UIManager")->AddComponent<UIManager>();
  for (const char* name : {"LevelText", "SuccessLevelText"}) {
    ui->levelTexts.emplace_back(rect(name, canvasObject->transform(), {300, 60})->AddComponent<Text>());
  }
  GameObject* counter = rect("CoinCounter", canvasObject->transform(), {200, 80});
  ui->totalCoinText = Ref<Text>(counter->AddComponent<Text>());
  GameObject* coinTarget = rect("CoinIcon", counter->transform(), {60, 60});
  picture(coinTarget, "coin");
  ui->coinImageTransform = Ref<Transform>(coinTarget->transform());

  GameObject* objectives = rect("Objectives", canvasObject->transform(), {600, 120});
  objectives->GetComponent<RectTransform>()->setAnchors({0.5f, 1}, {0.5f, 1});
  objectives->GetComponent<RectTransform>()->setAnchoredPosition({0, -100});
  objectives->AddComponent<HorizontalLayoutGroup>();
  ui->objectiveParent = Ref<Transform>(objectives->transform());
  GameObject* rowTemplate = rect("ObjectiveRow", nullptr, {120, 120}, true);
  auto* row = rowTemplate->AddComponent<Objective>();
  row->blockImage = Ref<Image>(picture(rect("Picture", rowTemplate->transform(), {100, 100}, true), ""));
  row->blockCountText = Ref<Text>(rect("Count", rowTemplate->transform(), {60, 40}, true)->AddComponent<Text>());
  GameObject* tick = rect("Tick", rowTemplate->transform(), {40, 40}, true);
  picture(tick, "tick");
  tick->SetActive(false);
  row->tickSprite = Ref<GameObject>(tick);
  ui->objectivePrefab = Ref<Objective>(row);

  GameObject* success = rect("LevelSuccessPanel", canvasObject->transform(), {800, 800});
  ui->incomeText = Ref<Text>(rect("Income", success->transform(), {200, 60})->AddComponent<Text>());
  success->SetActive(false);
  ui->levelSuccessPanel = Ref<GameObject>(success);
  GameObject* failed = rect("LevelFailedPanel", canvasObject->transform(), {800, 800});
  failed->SetActive(false);
  ui->levelFailedPanel = Ref<GameObject>(failed);

  for (int i = 0; i < setup.coinCount; ++i) {
    GameObject* coin = rect("Coin " + std::to_string(i), success->transform(), {50, 50});
    picture(coin, "coin");
    coin->transform()->setLocalPosition({-100.f + 20.f * i, -200, 0});
    coin->SetActive(false);
    ui->coinImages.emplace_back(coin);
  }
  if (setup.overlays) {
    app::BuildSceneOverlays(scene, canvasObject->transform(), ui, *setup.overlays);
    return;
  }
  int hint = 0;
  for (Ref<GameObject>* field : {&ui->tutorial1, &ui->tutorial2, &ui->tutorial3}) {
    GameObject* t = rect("Tutorial" + std::to_string(++hint), canvasObject->transform(), {400, 400});
    t->SetActive(false);
    *field = Ref<GameObject>(t);
  }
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
    engine::Screen::Reset();
    engine::Input::Reset();
    engine::UiEventSystem::Reset();
    engine::Time::Reset();
    engine::Haptics::Reset();
    engine::AudioListener::SetPause(false);
    engine::Audio::SetBackend(nullptr);
    engine::AnalyticsBackend::SetHandler([this](std::string_view event, int level) {
      analytics.push_back({std::string(event), level});
    });
    engine::SceneManager::CreateEmpty();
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
  void LoadPlaced(const LevelDefinition& level) {
    SceneSetup s;
    s.placedLevel = level;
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
  static std::vector<std::string> SoundsPlayed() {
    std::vector<std::string> names;
    for (const auto& e : engine::Audio::RecordingBackend()->Plays()) names.push_back(e.clip.substr(5));
    return names;
  }

  std::filesystem::path dataDir;
  SceneSetup setup;
  std::vector<AnalyticsEvent> analytics;
};

}  // namespace gametest
