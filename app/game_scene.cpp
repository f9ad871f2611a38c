#include "app/game_scene.h"
#include "app/scene_ui.h"

#include <array>
#include <functional>
#include <map>
#include <string>
#include <string_view>

#include <fmt/format.h>

#include "app/art/art.h"
#include "app/art/meshes.h"
#include "app/slab_mesh.h"
#include "engine/audio/audio_clip.h"
#include "engine/audio/audio_source.h"
#include "engine/core/layers.h"
#include "engine/math/decimal_text.h"
#include "engine/physics/box_collider.h"
#include "engine/render/camera.h"
#include "engine/render/material.h"
#include "engine/render/mesh.h"
#include "engine/render/particle_system.h"
#include "engine/render/renderer.h"
#include "engine/render/visibility.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"
#include "engine/input/input.h"
#include "engine/ui/layout_group.h"
#include "engine/ui/rect_transform.h"
#include "engine/time/time.h"
#include "engine/ui/slider.h"
#include "engine/render/animator.h"
#include "engine/render/blob_shadow.h"
#include "game/board/barrel.h"
#include "game/board/block.h"
#include "game/board/grid.h"
#include "game/board/grid_manager.h"
#include "game/board/match_burst.h"
#include "game/board/gum.h"
#include "game/input/hand.h"
#include "game/input/hint_motion.h"
#include "game/input/input_manager.h"
#include "game/level/game_manager.h"
#include "game/level/level.h"
#include "game/presentation/analytics.h"
#include "game/presentation/debug_manager.h"
#include "game/presentation/debug_value_rows.h"
#include "game/presentation/objective.h"
#include "game/presentation/home_screen.h"
#include "game/presentation/options.h"
#include "game/presentation/pause_menu.h"
#include "game/level/rescue_manager.h"
#include "game/presentation/save_notice.h"
#include "game/presentation/sound_manager.h"
#include "game/presentation/ui_manager.h"
#include "game/level/registry.h"
#include "game/rules/level_rules.h"
#include "game/tray/inventory_manager.h"
#include "game/tray/inventory_slot.h"
#include "toolkit/utilities/canvas_reference_scaler.h"
#include "toolkit/utilities/fps_counter.h"
#include "toolkit/utilities/gui_debugger.h"
#include "toolkit/utilities/input_panel.h"
#include "toolkit/utilities/pooling.h"

namespace app {
namespace {

using engine::GameObject;
using engine::Transform;
using engine::Vec2;
using engine::Vec3;
using Project::Scripts::Managers::Options;

// A one-shot burst that waits to be played.
engine::ParticleSystem* AddBurst(engine::Scene& s, const std::string& name, Transform* parent,
                                 const SceneValues::Burst& v, engine::Color color) {
  auto* particles = s.CreateTemplate(name, parent)->AddComponent<engine::ParticleSystem>();
  particles->playOnAwake = false;
  particles->loop = false;
  particles->duration = v.duration;
  particles->startLifetime = v.startLifetime;
  particles->startSpeed = v.startSpeed;
  particles->startSize = v.startSize;
  particles->startColor = color;
  particles->rateOverTime = 0;
  particles->bursts = {{0, v.count}};
  particles->shape = engine::ParticleShape::Sphere;
  return particles;
}

template <class R>
R* AddModel(engine::Scene& s, const std::string& name, Transform* parent, Vec3 scale, engine::Color color,
            std::shared_ptr<engine::Mesh> mesh = engine::Mesh::Cube(), const std::string& texture = {}) {
  GameObject* go = s.CreateTemplate(name, parent);
  go->transform()->setLocalScale(scale);
  auto* renderer = go->AddComponent<R>();
  renderer->mesh = std::move(mesh);
  auto material = std::make_shared<engine::Material>(name);
  material->setColor(color);
  if (!texture.empty()) material->SetTexture(engine::Material::kMainTexture, std::make_shared<engine::Texture>(texture));
  renderer->setSharedMaterial(material);
  return renderer;
}

// The cells lie one unit apart in the level's own space. Blocks are rounded and stand
// apart, so a view can look down the channels along their edges and corners: a cell is
// hidden only when full blocks stand on all 26 cells around it.
// A level also lies on a blob shadow that spans its blocks.
void AddBlockOccluder(GameObject* level) {
  level->AddComponent<engine::CellOccluder>()->neighbours = engine::CellOccluder::Neighbours::All;
  level->AddComponent<engine::BlobShadow>();
}

// One slab mesh for each set of measures, kept from scene to scene: a reload then draws the
// tray with the meshes the renderer already holds, instead of building and uploading new
// ones. Nothing changes a mesh after it is built.
std::shared_ptr<engine::Mesh> SharedSlab(const SceneValues::Tray::Slab& v) {
  static std::map<std::array<float, 4>, std::shared_ptr<engine::Mesh>> made;
  std::shared_ptr<engine::Mesh>& mesh = made[{v.size.x, v.size.y, v.thickness, v.radius}];
  if (!mesh) mesh = RoundedSlab(v.size, v.thickness, v.radius);
  return mesh;
}

// A root canvas scaled with the screen to the overlay's reference resolution.
GameObject* AddScaledCanvas(engine::Scene& s, const std::string& name, const SceneValues::Ui& v) {
  GameObject* canvasObj = s.CreateObject(name);
  canvasObj->layer = engine::Layers::kUI;
  canvasObj->AddComponent<engine::RectTransform>();
  canvasObj->AddComponent<engine::Canvas>();
  auto* scaler = canvasObj->AddComponent<engine::CanvasScaler>();
  auto* refScaler = canvasObj->AddComponent<Trevalin::CanvasReferenceScaler>();
  refScaler->canvasScaler = scaler;
  refScaler->mainReferenceResolution = v.referenceResolution;
  refScaler->matchWidthOrHeight = v.matchWidthOrHeight;
  refScaler->uiScaleMode = engine::CanvasScaler::ScaleMode::ScaleWithScreenSize;
  scaler->uiScaleMode = refScaler->uiScaleMode;
  scaler->referenceResolution = refScaler->mainReferenceResolution;
  scaler->matchWidthOrHeight = refScaler->matchWidthOrHeight;
  return canvasObj;
}

// Opens the debug panel from its button and the key D. The cells are made at scene start,
// after the assembly, so their markers are collected as gizmos each time the panel opens.
class DebugOpener : public engine::ComponentOf<DebugOpener> {
 public:
  engine::Ref<DebugManager> debug;

  void Open() {
    DebugManager* d = debug.get();
    if (!d) return;
    d->gizmoObjects.clear();
    for (Grid* cell : engine::FindAll<Grid>())
      for (engine::Transform* child : cell->transform()->children())
        if (child->gameObject()->name == kCellMarkerName) d->gizmoObjects.emplace_back(child->gameObject());
    const GameManager* gm = GameManager::Instance();
    d->SetCurrentLevelName(gm && gm->currentLevel ? gm->currentLevel->gameObject()->name : std::string());
    d->OpenDebugMenu();
  }
  void OnFrame() override {
    if (engine::Input::GetKeyDown(engine::Key::D) && debug && !debug->isOpen()) Open();
  }
  void Remap(const engine::CloneMap& m) override { debug.Remap(m); }

  static constexpr const char* kCellMarkerName = "Marker";
};

const GameSceneBuilder::Step kSteps[] = {
    {"managers", &GameSceneBuilder::Managers},
    {"cell template", &GameSceneBuilder::CellTemplate},
    {"block templates", &GameSceneBuilder::BlockTemplates},
    {"burst pools", &GameSceneBuilder::BurstPools},
    {"feature templates", &GameSceneBuilder::FeatureTemplates},
    {"levels", &GameSceneBuilder::Levels},
    {"camera rig", &GameSceneBuilder::CameraRig},
    {"tray", &GameSceneBuilder::Tray},
    {"canvas", &GameSceneBuilder::Canvas},
    {"hud", &GameSceneBuilder::Hud},
    {"hints", &GameSceneBuilder::Hints},
    {"rescue bar", &GameSceneBuilder::RescueBar},
    {"panels", &GameSceneBuilder::Panels},
    {"rescue controls", &GameSceneBuilder::RescueControls},
    {"coins", &GameSceneBuilder::Coins},
    {"pause", &GameSceneBuilder::Pause},
    // Above the HUD and the result panels: the button stays in reach, and the panel
    // opens over whatever is showing.
    {"settings", &GameSceneBuilder::Settings},
    {"debug", &GameSceneBuilder::Debug},
    {"hand", &GameSceneBuilder::Hand},
    {"sounds", &GameSceneBuilder::Sounds},
    {"music", &GameSceneBuilder::Music},
};

}  // namespace

GameContent LoadGameContent(const std::filesystem::path& contentDir, const std::filesystem::path& levelsDir,
                            const std::optional<std::filesystem::path>& levelFile) {
  GameContent c;
  c.contentDir = contentDir;
  c.values = LoadSceneValues(contentDir / "scene.json");
  CheckContentNames(c.values, (contentDir / "scene.json").string());
  CheckDebuggerSettings(contentDir);
  c.levels = LoadLevelDirectory(levelsDir.empty() ? contentDir / "levels" : levelsDir);
  if (levelFile) c.placed = LevelFile{*levelFile, LoadLevelFile(*levelFile)};
  RequireFeatureRows(c);
  return c;
}

bool HasFeatureRow(const SceneValues& values, FeatureType type) {
  switch (type) {
    case FeatureType::Barrel: return values.barrel.has_value();
    case FeatureType::Gum: return values.gum.has_value();
    case FeatureType::None: break;
  }
  return true;
}

void RequireFeatureRows(const GameContent& content) {
  const auto hasRow = [&](FeatureType type) { return HasFeatureRow(content.values, type); };
  const std::string table = (content.contentDir / "scene.json").string() + ", features";
  for (const LevelFile& level : content.levels) RequireFeatureRows(level, hasRow, table);
  if (content.placed) RequireFeatureRows(*content.placed, hasRow, table);
}

std::span<const GameSceneBuilder::Step> GameSceneBuilder::Steps() { return kSteps; }

GameSceneBuilder::GameSceneBuilder(engine::Scene& s, const GameContent& c)
    : scene(s), content(c), values(c.values) {}

void GameSceneBuilder::Build() {
  RegisterArt();
  for (const Step& step : Steps()) (this->*step.run)();
}

void BuildGameScene(engine::Scene& scene, const GameContent& content) { GameSceneBuilder(scene, content).Build(); }

void GameSceneBuilder::Managers() {
  GameObject* managers = scene.CreateObject("Managers");
  parts.game = managers->AddComponent<GameManager>();
  parts.grids = managers->AddComponent<GridManager>();
  parts.tray = managers->AddComponent<InventoryManager>();
  parts.input = managers->AddComponent<InputManager>();
  parts.ui = managers->AddComponent<UIManager>();
  parts.sound = managers->AddComponent<SoundManager>();
  managers->AddComponent<Analytics>();
  parts.options = managers->AddComponent<Options>();
  parts.grids->gridCreator = scene.CreateObject("GridCreator", managers->transform())->AddComponent<GridCreator>();

  parts.game->cameraRotationMultiplier = values.gameManager.cameraRotationMultiplier;
  parts.game->cameraRotateTime = values.gameManager.cameraRotateTime;
  parts.input->rotateSensitivity = values.input.rotateSensitivity;
  parts.input->zoomSensitivity = values.input.zoomSensitivity;
  parts.input->zoomLimits = values.input.zoomLimits;
  parts.input->zoomFactor = values.input.zoomFactor;
  parts.game->developerKeys = content.devTools;
  parts.tray->developerKeys = content.devTools;
  parts.input->developerKeys = content.devTools;
}

void GameSceneBuilder::CellTemplate() {
  GameObject* cell = scene.CreateTemplate("Cell");
  parts.grids->gridCreator->gridPrefab = cell->AddComponent<Grid>();
  // A small cube at the cell's centre, a gizmo that the debug panel shows.
  auto* marker = AddModel<engine::MeshRenderer>(scene, DebugOpener::kCellMarkerName, cell->transform(), Vec3(0.12f),
                                                {1, 0.2f, 0.8f, 1}, engine::Mesh::Find(kBlockMesh));
  marker->gameObject()->SetActive(false);
}

// Collider and Block on the root and the model under a holder. The burst played when the
// block vanishes is a template of its own, which the block's copies share: its pool
// hands out a copy per match.
void GameSceneBuilder::BlockTemplates() {
  engine::Layers::SetName(kBlockLayer, kBlockLayerName);
  const SceneValues::Block& look = values.block;
  // Below this many pixels across (the block's bounding sphere on screen, about 1.7 times
  // its face) the bevel is a few pixels wide and one step of it looks as smooth as more.
  constexpr float kLightBlockBelowPixels = 110;
  const std::shared_ptr<engine::Mesh> lightBlock = RoundedBlock();
  const std::shared_ptr<engine::Mesh> blockMesh = engine::Mesh::Find(kBlockMesh);
  for (const SceneValues::Symbol& symbol : values.symbols) {
    const std::string name(BlockTypeName(symbol.blockType));
    GameObject* root = scene.CreateTemplate("Block " + name);
    root->layer = kBlockLayer;
    root->AddComponent<engine::BoxCollider>()->setSize(Vec3(look.colliderSize));
    auto* block = root->AddComponent<Block>();
    block->blockType = symbol.blockType;
    // The size sits on the holder: a barrel scales the model itself to 0 and back to 1.
    GameObject* holder = scene.CreateTemplate("ModelHolder", root->transform());
    holder->transform()->setLocalScale(Vec3(look.modelScale));
    GameObject* model = scene.CreateTemplate("Model", holder->transform());
    auto* renderer = model->AddComponent<engine::MeshRenderer>();
    renderer->mesh = blockMesh;
    renderer->lowDetailMesh = lightBlock;
    renderer->lowDetailBelowPixels = kLightBlockBelowPixels;
    renderer->cellOcclusion = engine::CellOcclusion::Solid;
    auto material = std::make_shared<engine::Material>("Block " + name);
    material->setColor(symbol.color);
    material->SetTexture(engine::Material::kMainTexture, std::make_shared<engine::Texture>(symbol.sprite));
    renderer->setSharedMaterial(material);
    engine::ParticleSystem* particles = AddBurst(scene, "Burst " + name, nullptr, look.burst, symbol.color);
    particles->gameObject()->AddComponent<MatchBurst>();
    block->modelParent = holder->transform();
    block->particle = particles;
    parts.game->blockDataList.push_back(BlockData{symbol.blockType, block, symbol.sprite});
  }
}

// The first bursts of each symbol are made with the scene, not on the first match.
// Pools never shrink: nothing during a level calls their shrink step.
void GameSceneBuilder::BurstPools() {
  auto* pools = scene.CreateObject("Pools")->AddComponent<Trevalin::PoolingManager>();
  const SceneValues::Block::BurstPool& v = values.block.burstPool;
  for (const BlockData& row : parts.game->blockDataList)
    if (row.blockPrefab && row.blockPrefab->particle)
      pools->CreatePool(row.blockPrefab->particle->gameObject(), v.minSize, v.maxSize, false);
}

// A feature is created under the block's model holder, so sizes are in units of the
// block's model (its faces lie at 0.5 from the centre). Only the features that
// scene.json has a row for get one; the content check refuses levels that use others.
void GameSceneBuilder::FeatureTemplates() {
  if (const auto& v = values.barrel) {
    GameObject* root = scene.CreateTemplate("Barrel");
    auto* barrel = root->AddComponent<Barrel>();
    barrel->featureType = FeatureType::Barrel;
    barrel->barrelModel = AddModel<engine::MeshRenderer>(scene, "BarrelModel", root->transform(), Vec3(v->model.scale),
                                                         v->model.color, engine::Mesh::Find(kBarrelMesh), "wood");
    // A barrel leaves the corners of its cell open: it is hidden by full neighbours but hides nothing.
    barrel->barrelModel->cellOcclusion = engine::CellOcclusion::Hideable;
    barrel->particle = AddBurst(scene, "Particle", root->transform(), v->particle, v->model.color);
    barrel->boomParticle = AddBurst(scene, "BoomParticle", root->transform(), v->boomParticle, v->model.color);
    parts.game->featureDatas.push_back({FeatureType::Barrel, barrel});
  }
  if (const auto& v = values.gum) {
    GameObject* root = scene.CreateTemplate("Gum");
    auto* gum = root->AddComponent<Gum>();
    gum->featureType = FeatureType::Gum;
    AddModel<engine::MeshRenderer>(scene, "GumModel", root->transform(), Vec3(v->model.scale), v->model.color,
                                   engine::Mesh::Find(kGooMesh))
        ->cellOcclusion = engine::CellOcclusion::Hideable;
    // The strands start switched off; a gum shows those that face a linked gum.
    const SceneValues::Gum::Strand& sv = v->strand;
    const struct {
      GumStrand strand;
      const char* name;
      Vec3 toward;
    } strands[] = {{GumStrand::Forward, "SlimeForward", {0, 0, 1}}, {GumStrand::Back, "SlimeBack", {0, 0, -1}},
                   {GumStrand::Right, "SlimeRight", {1, 0, 0}},     {GumStrand::Left, "SlimeLeft", {-1, 0, 0}},
                   {GumStrand::Up, "SlimeUp", {0, 1, 0}},           {GumStrand::Down, "SlimeDown", {0, -1, 0}}};
    std::shared_ptr<engine::Material> strandMaterial;
    for (const auto& row : strands) {
      const Vec3 across = Vec3(1) - glm::abs(row.toward);
      auto* strand = AddModel<engine::SkinnedMeshRenderer>(
          scene, row.name, root->transform(), across * sv.thickness + glm::abs(row.toward) * sv.length, sv.color);
      // One material for all six, so that every strand of a level draws in one call.
      if (strandMaterial) strand->setSharedMaterial(strandMaterial);
      else strandMaterial = strand->sharedMaterial();
      strand->transform()->setLocalPosition(row.toward * (0.5f + sv.length * 0.5f));
      strand->gameObject()->SetActive(false);
      gum->Strand(row.strand) = strand;
    }
    auto controller = std::make_shared<engine::AnimatorController>("Gum");
    controller->AddState("Idle", std::make_shared<engine::AnimationClip>("Idle", 1.f, true));
    controller->AddState(Gum::kStretchState, std::make_shared<engine::AnimationClip>(Gum::kStretchState, v->stretchTime));
    root->AddComponent<engine::Animator>()->controller = controller;
    parts.game->featureDatas.push_back({FeatureType::Gum, gum});
  }
}

void GameSceneBuilder::Levels() {
  for (const LevelFile& lf : content.levels) {
    GameObject* t = scene.CreateTemplate("Level " + lf.path.stem().string());
    parts.game->levelList.push_back(t->AddComponent<Level>(lf.definition));
    AddBlockOccluder(t);
  }
  if (content.placed) {
    GameObject* placed = scene.CreateObject("Level " + content.placed->path.stem().string());
    placed->AddComponent<Level>(content.placed->definition);
    AddBlockOccluder(placed);
  }
}

void GameSceneBuilder::CameraRig() {
  const SceneValues::Camera& v = values.camera;
  GameObject* pivot = scene.CreateObject("CameraPivot");
  pivot->transform()->setPosition(v.pivotPosition);
  pivot->transform()->setLocalEulerAngles(v.pivotEulerAngles);
  GameObject* camObj = scene.CreateObject("Main Camera", pivot->transform());
  camObj->tag = engine::Camera::kMainCameraTag;
  camObj->transform()->setLocalPosition(v.localPosition);
  auto* cam = camObj->AddComponent<engine::Camera>();
  cam->isMain = true;
  cam->fieldOfView = v.fieldOfView;
  cam->nearClipPlane = v.nearClipPlane;
  cam->farClipPlane = v.farClipPlane;
  parts.cameraPivot = pivot->transform();
  parts.camera = camObj->transform();
}

// The tray is a row of slots in front of the camera, so it stays on screen while the
// heap turns. Behind the slots a frame for each and behind those the bar: nearer to the
// camera than the heap, so they hide what lies behind them, and farther than the blocks
// in the slots, which sit in their frames.
void GameSceneBuilder::Tray() {
  const SceneValues::Tray& v = values.tray;
  GameObject* tray = scene.CreateObject("Tray", parts.camera);
  tray->transform()->setLocalPosition({0, v.height, v.distance});
  parts.tray->inventoryArea = tray->transform();
  parts.tray->gumArea = tray->transform();
  const auto slotX = [&](int i) { return (i - (v.slotCount - 1) * 0.5f) * v.spacing; };
  for (int i = 0; i < v.slotCount; ++i) {
    GameObject* slot = scene.CreateObject("Slot " + std::to_string(i), tray->transform());
    slot->transform()->setLocalPosition({slotX(i), 0, 0});
    slot->transform()->setLocalScale(Vec3(v.slotScale));
    parts.tray->slots.push_back(slot->AddComponent<InventorySlot>());
  }
  parts.tray->slotCount = v.slotCount;

  // The look stands `behind` farther away on the rays through the slots and grows with
  // the distance, so on screen each frame lies exactly under its slot.
  const float grow = (v.distance + v.behind) / v.distance;
  GameObject* look = scene.CreateObject("TrayLook", parts.camera);
  look->transform()->setLocalPosition(Vec3(0, v.height, v.distance) * grow);
  look->transform()->setLocalScale(Vec3(grow));
  // One mesh and one material for all frames, so they draw together.
  const auto slab = [&](const std::string& name, const SceneValues::Tray::Slab& values) {
    auto material = std::make_shared<engine::Material>(name);
    material->setColor(values.color);
    return std::make_pair(SharedSlab(values), material);
  };
  const auto place = [&](const std::string& name, const auto& meshAndMaterial, Vec3 at) {
    GameObject* go = scene.CreateObject(name, look->transform());
    go->transform()->setLocalPosition(at);
    auto* renderer = go->AddComponent<engine::MeshRenderer>();
    renderer->mesh = meshAndMaterial.first;
    renderer->setSharedMaterial(meshAndMaterial.second);
  };
  const auto frame = slab("TrayFrame", v.frames);
  for (int i = 0; i < v.slotCount; ++i)
    place("Frame " + std::to_string(i), frame, {slotX(i), 0, v.frames.thickness * 0.5f});
  place("Bar", slab("TrayBar", v.bar), {0, 0, v.frames.thickness + v.bar.thickness * 0.5f});
  parts.trayLook = look->transform();
}

void GameSceneBuilder::Canvas() {
  parts.canvas = AddScaledCanvas(scene, "Canvas", values.ui)->transform();

  // The full-screen pointer panel: every gameplay touch arrives through it. Created
  // first, so everything later on the canvas lies above it.
  GameObject* panel = UiObject(scene, "InputPanel", parts.canvas, kFull0, kFull1, {0, 0}, {0, 0});
  auto* panelImage = AddImage(panel, "", {1, 1, 1, 0}, true);
  panel->AddComponent<Trevalin::InputPanel>()->inputImage = panelImage;
}

// HUD pictures do not catch the pointer, or they would swallow taps meant for the panel.
void GameSceneBuilder::Hud() {
  const SceneValues::Ui& v = values.ui;
  UIManager* ui = parts.ui;
  Transform* canvas = parts.canvas;
  GameObject* levelLabel = UiObject(scene, "LevelText", canvas, kTop, kTop, v.levelLabel);
  ui->levelTexts.push_back(AddText(levelLabel, "Level 1", v.levelLabel.fontSize, v.colors.text));

  GameObject* money = UiObject(scene, "MoneyCounter", canvas, {1, 1}, {1, 1}, v.moneyCounter.box);
  GameObject* coinTarget =
      UiObject(scene, "CoinTarget", money->transform(), {0, 0.5f}, {0, 0.5f}, v.moneyCounter.coinIcon);
  AddImage(coinTarget, "coin", v.colors.coin, false);
  ui->coinImageTransform = coinTarget->transform();
  GameObject* moneyText = UiObject(scene, "MoneyText", money->transform(), kCentre, kCentre, v.moneyCounter.text);
  ui->totalCoinText = AddText(moneyText, "0", v.moneyCounter.text.fontSize, v.colors.text, engine::Alignment::Left);

  const SceneValues::Ui::Objectives& o = v.objectives;
  GameObject* objectives = UiObject(scene, "Objectives", canvas, kTop, kTop, o.box);
  auto* row = objectives->AddComponent<engine::HorizontalLayoutGroup>();
  row->spacing = o.spacing;
  row->alignment = engine::Alignment::Center;
  row->shrinkToFit = true;  // a level with many objectives still fits a narrow screen
  ui->objectiveParent = objectives->transform();
  GameObject* rowTpl = UiObject(scene, "ObjectiveRow", nullptr, kCentre, kCentre, {0, 0}, o.rowSize, true);
  auto* objective = rowTpl->AddComponent<Objective>();
  GameObject* icon = UiObject(scene, "Icon", rowTpl->transform(), {0, 0.5f}, {0, 0.5f}, o.icon, true);
  objective->blockImage = AddImage(icon, "", {1, 1, 1, 1}, false);
  GameObject* count = UiObject(scene, "Count", rowTpl->transform(), {1, 0.5f}, {1, 0.5f}, o.count, true);
  objective->blockCountText = AddText(count, "0", o.count.fontSize, v.colors.text);
  GameObject* tick = UiObject(scene, "Tick", rowTpl->transform(), {1, 0.5f}, {1, 0.5f}, o.tick, true);
  AddImage(tick, "tick", v.colors.tick, false);
  tick->SetActive(false);
  objective->tickSprite = tick;
  ui->objectivePrefab = objective;

  // Below the objectives, two lines high; its line shows only while progress waits for a
  // write that failed.
  const float noticeHeight = 2.4f * static_cast<float>(o.count.fontSize);
  GameObject* notice = UiObject(scene, "SaveNotice", canvas, kTop, kTop,
                                {0, o.box.position.y - o.box.size.y / 2 - noticeHeight / 2}, {o.box.size.x, noticeHeight});
  GameObject* noticeLine = UiObject(scene, "Line", notice->transform(), kFull0, kFull1, {0, 0}, {0, 0});
  auto* saveNotice = notice->AddComponent<SaveNotice>();
  saveNotice->noticeText = AddText(noticeLine, SaveNotice::kText, o.count.fontSize, v.colors.text);
  noticeLine->SetActive(false);
}

// The hints start switched off; only the hint flow switches them. Each covers the screen
// without taking presses: its line, and the hands that show the gesture on the heap.
void GameSceneBuilder::Hints() {
  const SceneValues::Ui::Hints& v = values.ui.hints;
  const struct {
    const std::string* text;
    HintGesture gesture;
    engine::Ref<GameObject> UIManager::*field;
  } hints[] = {{&v.tutorial1, HintGesture::Tap, &UIManager::tutorial1},
               {&v.tutorial2, HintGesture::Drag, &UIManager::tutorial2},
               {&v.tutorial3, HintGesture::Pinch, &UIManager::tutorial3}};
  int n = 0;
  for (const auto& h : hints) {
    GameObject* hint = UiObject(scene, "Tutorial" + std::to_string(++n), parts.canvas, kFull0, kFull1, {0, 0}, {0, 0});
    auto* motion = hint->AddComponent<HintMotion>();
    motion->gesture = h.gesture;
    motion->reach = v.reach;
    GameObject* line = UiObject(scene, "Label", hint->transform(), kBottom, kBottom, v.label);
    AddText(line, *h.text, v.label.fontSize, values.ui.colors.text);
    motion->label = engine::Ref<engine::RectTransform>(line->GetComponent<engine::RectTransform>());
    motion->labelPlaces = {v.label.position, v.clearPosition};
    for (int i = 0; i < (h.gesture == HintGesture::Pinch ? 2 : 1); ++i) {
      GameObject* hand = UiObject(scene, "Hand " + std::to_string(i), hint->transform(), kCentre, kCentre, {0, 0},
                                  Vec2(v.pictureSize));
      HintMotion::HandLooks looks{engine::Ref<engine::RectTransform>(hand->GetComponent<engine::RectTransform>()), {}, {}};
      for (bool down : {false, true}) {
        GameObject* look = UiObject(scene, down ? "HandDown" : "HandUp", hand->transform(), kFull0, kFull1, {0, 0},
                                    {0, 0});
        (down ? looks.down : looks.up) = engine::Ref<engine::Image>(AddImage(look, down ? "hand_down" : "hand_up",
                                                                            {1, 1, 1, 1}, false));
      }
      motion->hands.push_back(looks);
    }
    hint->SetActive(false);
    parts.ui->*h.field = hint;
  }
}

// The result panels start switched off; their controls are bound here.
void GameSceneBuilder::Panels() {
  const SceneValues::Ui& v = values.ui;
  UIManager* ui = parts.ui;
  auto label = [&](const std::string& name, Transform* parent, const UiText& t) {
    return AddText(UiObject(scene, name, parent, kCentre, kCentre, t.label), t.text, t.label.fontSize, v.colors.text);
  };
  auto button = [&](const std::string& name, Transform* panel, const UiText& t, engine::Color color,
                    std::function<void()> onClick) {
    AddButton(scene, UiObject(scene, name, panel, kCentre, kCentre, t.label), "button", color, t.text,
              t.label.fontSize, v.colors.text, std::move(onClick));
  };

  // A backdrop over the whole screen that takes every press, and a card behind the contents.
  auto panel = [&](const std::string& name) {
    GameObject* p = UiObject(scene, name, parts.canvas, kFull0, kFull1, {0, 0}, {0, 0});
    AddImage(p, "", v.colors.panelShade, true);
    AddImage(UiObject(scene, "Window", p->transform(), kCentre, kCentre, {0, 0}, v.resultWindow.size), "window",
             v.colors.resultWindow, false);
    return p;
  };

  GameObject* success = panel("SuccessPanel");
  label("Title", success->transform(), v.successPanel.title);
  ui->levelTexts.push_back(label("LevelText", success->transform(), {"Level 1", v.successPanel.levelLabel}));
  // The reward: a coin, a plus and the number, in a row centred where the income stands.
  const UiLabel& income = v.successPanel.income;
  const float coin = static_cast<float>(income.fontSize);
  GameObject* reward = UiObject(scene, "Reward", success->transform(), kCentre, kCentre, income);
  AddImage(UiObject(scene, "Coin", reward->transform(), kCentre, kCentre, {-coin * 1.3f, 0}, Vec2(coin)), "coin",
           v.colors.coin, false);
  AddText(UiObject(scene, "Plus", reward->transform(), kCentre, kCentre, {-coin * 0.45f, 0}, {coin * 0.6f, income.size.y}),
          "+", income.fontSize, v.colors.text);
  // Room for four digits, within the panel on the narrowest screen.
  const float digits = coin * 2.4f;
  ui->incomeText = AddText(UiObject(scene, "IncomeText", reward->transform(), kCentre, kCentre,
                                    {digits * 0.5f - coin * 0.1f, 0}, {digits, income.size.y}),
                           "0", income.fontSize, v.colors.text, engine::Alignment::Left);
  button("ContinueButton", success->transform(), v.successPanel.button, v.colors.continueButton,
         [showMe = showMe] {
           // The replay's win earns nothing: Continue leaves it.
           if (showMe) RescueManager::Instance()->Skip();
           else UIManager::Instance()->StartLevelSuccessPhase();
         });
  success->SetActive(false);
  ui->levelSuccessPanel = success;

  GameObject* failed = panel("FailedPanel");
  label("Title", failed->transform(), v.failedPanel.title);
  button("RetryButton", failed->transform(), v.failedPanel.button, v.colors.retryButton,
         [] { GameManager::Instance()->ReloadScene(); });
  failed->SetActive(false);
  ui->levelFailedPanel = failed;
}

// The coins fly from around the income text to the money counter in the reward phase.
void GameSceneBuilder::Coins() {
  const SceneValues::Ui::Coins& v = values.ui.coins;
  const float middle = (v.columns - 1) * 0.5f;
  for (int i = 0; i < v.count; ++i) {
    const Vec2 at{v.origin.x + (i % v.columns - middle) * v.spacing.x, v.origin.y + (i / v.columns) * v.spacing.y};
    GameObject* coin = UiObject(scene, "Coin " + std::to_string(i), parts.canvas, kCentre, kCentre, at, v.size);
    AddImage(coin, "coin", values.ui.colors.coin, false);
    coin->SetActive(false);
    parts.ui->coinImages.push_back(coin);
  }
}

// The button stands under the settings gear (beside it, a tall narrow screen would put it
// under the coin counter); the panel's backdrop takes every press and its window is
// opaque, so nothing of the stopped heap shows through it.
void GameSceneBuilder::Pause() {
  const SceneValues::Ui& v = values.ui;
  const SceneValues::Ui::Settings& s = v.settings;
  const int fontSize = s.panel.fontSize;
  GameObject* managerObject = scene.CreateObject("PauseMenu", parts.canvas);
  auto* menu = managerObject->AddComponent<PauseMenu>();
  menu->goHome = goHome;
  AddButton(scene,
            UiObject(scene, "PauseButton", parts.canvas, kTopLeft, kTopLeft,
                     s.button.position + Vec2(0, -s.button.size * 1.05f),
                     Vec2(s.button.size * 0.85f)),
            "button", v.colors.closeButton, "II", fontSize * 3 / 4, v.colors.text, [menu] { menu->Pause(); });

  GameObject* panel = UiObject(scene, "PausePanel", parts.canvas, kFull0, kFull1, {0, 0}, {0, 0});
  AddImage(panel, "", v.colors.panelShade, true);
  const Vec2 size = v.resultWindow.size;
  GameObject* window = UiObject(scene, "Window", panel->transform(), kCentre, kCentre, {0, 0}, size);
  AddImage(window, "window", v.colors.settingsWindow, true);
  AddText(UiObject(scene, "Title", window->transform(), kTop, kTop, {0, -fontSize * 1.6f}, {size.x * 0.9f, fontSize * 2.0f}),
          v.pause.title, fontSize * 5 / 4, v.colors.text);
  const Vec2 row = s.panel.toggleSize + Vec2(0, 20);
  const struct {
    const char* name;
    const std::string* text;
    engine::Color color;
    std::function<void()> onClick;
  } controls[] = {
      {"PauseResumeButton", &v.pause.resume, v.colors.continueButton, [menu] { menu->Resume(); }},
      {"PauseRestartButton", &v.pause.restart, v.colors.closeButton, [menu] { menu->Restart(); }},
      {"PauseSettingsButton", &v.pause.settings, v.colors.closeButton, [] { Options::Instance()->OpenSettings(); }},
      {"PauseHomeButton", &v.pause.home, v.colors.retryButton, [menu] { menu->Home(); }},
  };
  int n = 0;
  for (const auto& c : controls)
    AddButton(scene,
              UiObject(scene, c.name, window->transform(), kCentre, kCentre,
                       {0, 200 - static_cast<float>(n++) * (row.y + 40)}, row),
              "button", c.color, *c.text, fontSize, v.colors.text, c.onClick);
  panel->SetActive(false);
  menu->pausePanel = panel;
}

// The panel's backdrop takes every press, so while it is open no tap reaches the heap.
void GameSceneBuilder::Settings() {
  const SceneValues::Ui::Settings& v = values.ui.settings;
  const SceneValues::Ui::Settings::Panel::Texts& texts = v.panel.texts;
  const SceneValues::Ui::Colors& colors = values.ui.colors;
  const engine::Color plain{1, 1, 1, 1};
  const int fontSize = v.panel.fontSize;
  AddButton(scene, UiObject(scene, "SettingsButton", parts.canvas, kTopLeft, kTopLeft, v.button.position,
                            Vec2(v.button.size)),
            "settings", plain, "", 0, colors.text, [] { Options::Instance()->OpenSettings(); });

  GameObject* panel = UiObject(scene, "SettingsPanel", parts.canvas, kFull0, kFull1, {0, 0}, {0, 0});
  AddImage(panel, "", colors.panelShade, true);
  GameObject* window = UiObject(scene, "Window", panel->transform(), kCentre, kCentre, {0, 0}, v.panel.size);
  AddImage(window, "window", colors.settingsWindow, true);
  AddText(UiObject(scene, "Title", window->transform(), kTop, kTop, {0, -fontSize * 1.5f},
                   {v.panel.size.x, fontSize * 2.0f}),
          texts.title, fontSize, colors.text);

  const struct {
    const char* name;
    const std::string* label;
    std::vector<engine::Ref<GameObject>> Options::*looks;
    void (Options::*change)();
  } toggles[] = {{"SoundsToggle", &texts.sounds, &Options::sounds, &Options::ChangeSounds},
                 {"MusicToggle", &texts.music, &Options::musics, &Options::ChangeMusic},
                 {"VibrationsToggle", &texts.vibrations, &Options::vibrations, &Options::ChangeVibrations},
                 {"ShowTouchesToggle", &texts.showTouches, &Options::showTouches, &Options::ChangeShowTouches}};
  // A row: its label from the left edge, the switch at the right end.
  const Vec2 row = v.panel.toggleSize;
  const Vec2 knob{row.y * 1.3f, row.y * 0.7f};
  const float inset = row.y * 0.3f;
  int n = 0;
  for (const auto& t : toggles) {
    auto change = t.change;
    // The rows stand round a point a little above the window's middle, clear of the title
    // and the close button.
    const float middle = (static_cast<float>(std::size(toggles)) - 1) * 0.5f;
    GameObject* toggle = UiObject(scene, t.name, window->transform(), kCentre, kCentre,
                                  {0, row.y / 3 + (middle - static_cast<float>(n++)) * v.panel.toggleSpacing}, row);
    AddButton(scene, toggle, "toggle", plain, "", 0, colors.text, [change] { (Options::Instance()->*change)(); });
    AddText(UiObject(scene, "Label", toggle->transform(), {0, 0.5f}, {0, 0.5f},
                     {inset + (row.x - knob.x - inset * 2) * 0.5f, 0}, {row.x - knob.x - inset * 2, row.y}),
            *t.label, fontSize, colors.text, engine::Alignment::Left);
    // Entry 0 shows while the setting is on, entry 1 while off.
    for (bool on : {true, false}) {
      GameObject* look = UiObject(scene, on ? "On" : "Off", toggle->transform(), {1, 0.5f}, {1, 0.5f},
                                  {-inset - knob.x * 0.5f, 0}, knob);
      AddImage(look, on ? "toggle_on" : "toggle_off", on ? colors.toggleOn : colors.toggleOff, false);
      (parts.options->*t.looks).emplace_back(look);
    }
  }
  AddButton(scene,
            UiObject(scene, "SettingsCloseButton", window->transform(), kBottom, kBottom, {0, row.y}, row),
            "button", colors.closeButton, texts.close, fontSize, colors.text, [] { Options::Instance()->CloseSettings(); });
  panel->SetActive(false);
  parts.options->settingsPanel = panel;
}

// The panel's window stands above the debug button's row without a backdrop, so the heap
// stays playable while a tester changes the time scale. The frame-rate readout lies on
// the panel and so shows, and counts, only while the panel is open.
void GameSceneBuilder::Debug() {
  if (!content.devTools) return;
  const SceneValues::Ui::Debug& v = values.ui.debug;
  const SceneValues::Ui::Colors& colors = values.ui.colors;
  const int fontSize = v.panel.fontSize;
  GameObject* managerObject = scene.CreateObject("DebugManager", parts.canvas);
  auto* debug = managerObject->AddComponent<DebugManager>();
  auto* opener = managerObject->AddComponent<DebugOpener>();
  opener->debug = debug;
  parts.debug = debug;
  AddButton(scene, UiObject(scene, "DebugButton", parts.canvas, {1, 0}, {1, 0}, v.button.position, Vec2(v.button.size)),
            "button", colors.closeButton, v.button.text, fontSize, colors.text, [opener] { opener->Open(); });

  // The panel covers the screen but takes no presses itself; its window does.
  GameObject* panel = UiObject(scene, "DebugPanel", parts.canvas, kFull0, kFull1, {0, 0}, {0, 0});
  const float windowY = v.panel.size.y * 0.5f + v.panel.bottom;
  GameObject* window = UiObject(scene, "Window", panel->transform(), kBottom, kBottom, {0, windowY}, v.panel.size);
  AddImage(window, "window", colors.settingsWindow, true);
  const Vec2 row = v.panel.rowSize;
  int n = 0;
  // Rows from the top of the window down.
  const auto place = [&](const std::string& name) {
    return UiObject(scene, name, window->transform(), kTop, kTop, {0, -v.panel.rowSpacing * (0.5f + n++)}, row);
  };
  debug->levelNameText = AddText(place("LevelNameText"), "", fontSize, colors.text);
  debug->lastActionText = AddText(UiObject(scene, "LastActionText", window->transform(), kTop, kTop,
                                           {0, -v.panel.rowSpacing * (1 + n)}, {row.x, row.y * 2}),
                                  "Last Action\n", fontSize, colors.text);
  n += 2;
  GameObject* gizmos = place("GizmosButton");
  AddButton(scene, gizmos, "button", colors.continueButton, "", 0, colors.text,
            [debug] { debug->ToggleGizmosVisibility(); });
  debug->gizmosText = AddText(UiObject(scene, "Label", gizmos->transform(), kFull0, kFull1, {0, 0}, {0, 0}),
                              "Gizmos\nOFF", fontSize * 3 / 4, colors.text);
  // The value debugger is part of the scene; the switch gives it the game's rows.
  scene.CreateObject("GUIDebugger")->AddComponent<Trevalin::GUIDebugger>();
  GameObject* rowsButton = place("GuiDebuggerButton");
  auto* rows = managerObject->AddComponent<DebugValueRows>();
  rows->title = v.panel.texts.valueRows;
  AddButton(scene, rowsButton, "button", colors.continueButton, "", 0, colors.text, [rows] { rows->Toggle(); });
  rows->label = AddText(UiObject(scene, "Label", rowsButton->transform(), kFull0, kFull1, {0, 0}, {0, 0}), "",
                        fontSize * 3 / 4, colors.text);
  rows->ShowLabel();
  // The scale outlives the scene, so the label and the slider start from the one in force.
  debug->timeScaleText = AddText(place("TimeScaleText"),
                                 "Current Time Scale : " +
                                     engine::FixedDecimals(engine::Time::timeScale(), 1, engine::LocaleDecimalSeparator()),
                                 fontSize,
                                 colors.text);
  GameObject* sliderObject = place("TimeScaleSlider");
  AddImage(sliderObject, "", colors.toggleOff, true);
  auto* slider = sliderObject->AddComponent<engine::Slider>();
  slider->minValue = 0;
  slider->maxValue = v.panel.timeScaleMax;
  GameObject* fill = UiObject(scene, "Fill", sliderObject->transform(), kFull0, kFull1, {0, 0}, {0, 0});
  AddImage(fill, "", colors.toggleOn, false);
  GameObject* handle = UiObject(scene, "Handle", sliderObject->transform(), kFull0, kFull1, {0, 0}, {row.y * 0.5f, 0});
  AddImage(handle, "", colors.text, false);
  slider->fill = fill->GetComponent<engine::RectTransform>();
  slider->handle = handle->GetComponent<engine::RectTransform>();
  slider->SetValueSilently(engine::Time::timeScale());
  slider->interactable = false;
  debug->timeScaleSlider = slider;
  AddButton(scene, place("ResetTimeScaleButton"), "button", colors.continueButton, v.panel.texts.resetTimeScale,
            fontSize, colors.text, [debug] { debug->ResetTimeScale(); });
  AddButton(scene, place("ResetDataButton"), "button", colors.retryButton, v.panel.texts.resetData, fontSize,
            colors.text, [debug] { debug->ResetSavedData(); });
  AddButton(scene, place("DebugCloseButton"), "button", colors.closeButton, v.panel.texts.close, fontSize,
            colors.text, [debug] { debug->CloseDebugMenu(); });

  GameObject* fps = UiObject(scene, "FPSCounter", panel->transform(), {1, 1}, {1, 1}, v.fps);
  auto* counter = fps->AddComponent<Trevalin::FPSCounter>();
  counter->fpsText = AddText(fps, "", v.fps.fontSize, Trevalin::FPSCounter::GreenColor, engine::Alignment::Left);
  panel->SetActive(false);
  debug->debugPanel = panel;
}

// Its pictures take no presses, so the hand never swallows a tap meant for what lies beneath.
void GameSceneBuilder::Hand() {
  const SceneValues::Ui::Hand& v = values.ui.hand;
  GameObject* canvas = AddScaledCanvas(scene, "PointerCanvas", values.ui);
  auto* c = canvas->GetComponent<engine::Canvas>();
  c->sortingOrder = v.sortingOrder;
  GameObject* handObject = UiObject(scene, "Hand", canvas->transform(), kCentre, kCentre, {0, 0}, Vec2(v.size));
  auto* hand = handObject->AddComponent<::Hand>();
  hand->alwaysFollow = v.alwaysFollow;
  hand->parentCanvas = c;
  for (bool down : {true, false}) {
    GameObject* look = UiObject(scene, down ? "HandDown" : "HandUp", handObject->transform(), kFull0, kFull1, {0, 0},
                                {0, 0});
    auto* image = AddImage(look, down ? "hand_down" : "hand_up", {1, 1, 1, 1}, false);
    image->SetEnabled(false);  // nothing shows before the first press
    hand->handSpriteRenderers.emplace_back(image);
  }
  // A player's hand follows the "Show touches" setting; a tester's always shows.
  if (!content.devTools && parts.options) parts.options->touchHand = handObject;
}

void GameSceneBuilder::BuildHome() {
  RegisterArt();
  HomeManagers();
  parts.canvas = AddScaledCanvas(scene, "Canvas", values.ui)->transform();
  HomeScreen();
  Settings();
  Hand();
  Sounds();
  Music();
}

void GameSceneBuilder::HomeManagers() {
  GameObject* managers = scene.CreateObject("Managers");
  parts.sound = managers->AddComponent<SoundManager>();
  parts.options = managers->AddComponent<Options>();
}

// Laid out in the overlay's reference units from the centre, within the narrowest screen
// (9:21, about 1000 units across): the title under the top edge, the map of 5 x 5 levels
// a page, the page controls under it and the Play button near the bottom.
void GameSceneBuilder::HomeScreen() {
  const SceneValues::Ui& v = values.ui;
  const int fontSize = v.settings.panel.fontSize;
  Transform* canvas = parts.canvas;
  // Opaque: the home screen has no camera and nothing behind it.
  AddImage(UiObject(scene, "Backdrop", canvas, kFull0, kFull1, {0, 0}, {0, 0}), "", v.colors.settingsWindow, true);
  GameObject* screenObject = scene.CreateObject("HomeScreen", canvas);
  auto* home = screenObject->AddComponent<::HomeScreen>();

  AddText(UiObject(scene, "Title", canvas, kTop, kTop, {0, -360}, {960, 200}), v.home.title, fontSize * 3 / 2,
          v.colors.text);
  GameObject* money = UiObject(scene, "MoneyCounter", canvas, {1, 1}, {1, 1}, v.moneyCounter.box);
  AddImage(UiObject(scene, "Coin", money->transform(), {0, 0.5f}, {0, 0.5f}, v.moneyCounter.coinIcon), "coin",
           v.colors.coin, false);
  AddText(UiObject(scene, "MoneyText", money->transform(), kCentre, kCentre, v.moneyCounter.text),
          std::to_string(Registry::MoneyCount()), v.moneyCounter.text.fontSize, v.colors.text, engine::Alignment::Left);

  const int32_t count = static_cast<int32_t>(content.levels.size());
  const int32_t levelIndex = Registry::LevelIndex();
  const std::optional<int32_t> next = TemplateIndex(levelIndex, count);
  AddText(UiObject(scene, "LevelsHeading", canvas, kCentre, kCentre, {0, 560}, {900, 120}), v.home.levels, fontSize,
          v.colors.text);
  constexpr int kColumns = 5;
  constexpr float kCell = 170, kPitch = 185;
  const engine::Color lockedColor{0.32f, 0.35f, 0.45f, 1};
  for (int32_t first = 0; first < count; first += ::HomeScreen::kPageSize) {
    GameObject* page = UiObject(scene, "MapPage " + std::to_string(first / ::HomeScreen::kPageSize + 1), canvas,
                                kCentre, kCentre, {0, -80}, {kPitch * kColumns, kPitch * 5});
    for (int32_t i = first; i < std::min(count, first + ::HomeScreen::kPageSize); ++i) {
      const int32_t k = i - first;
      const LevelMapEntry state = LevelMapState(i, levelIndex, count);
      const Vec2 at{(static_cast<float>(k % kColumns) - (kColumns - 1) * 0.5f) * kPitch,
                    (2 - static_cast<float>(k / kColumns)) * kPitch};
      const engine::Color color = state.next ? v.colors.coin : state.won ? v.colors.continueButton : lockedColor;
      const engine::Color textColor = state.locked ? engine::Color{0.62f, 0.65f, 0.74f, 1} : v.colors.text;
      std::function<void()> onClick = [] {};
      if (!state.locked) {
        const int32_t replay = state.next ? -1 : i;
        onClick = [playFn = play, replay] {
          if (playFn) playFn(replay);
        };
      }
      GameObject* b = UiObject(scene, "LevelButton " + std::to_string(i + 1), page->transform(), kCentre, kCentre, at,
                               Vec2(kCell));
      AddButton(scene, b, "button", color, std::to_string(i + 1), fontSize * 3 / 4, textColor, onClick);
      if (state.locked) b->GetComponent<engine::Button>()->interactable = false;
      // A level once lost offers the replay of its winning line, on the entry's corner.
      if (!state.locked && Registry::LevelLost(i)) {
        GameObject* eye = UiObject(scene, "ShowMeButton " + std::to_string(i + 1), b->transform(), {1, 1}, {1, 1},
                                   {-kCell * 0.2f, -kCell * 0.2f}, Vec2(kCell * 0.55f));
        AddButton(scene, eye, "button", v.colors.closeButton, "?", fontSize * 3 / 4, v.colors.text,
                  [fn = showMeLevel, i] {
                    if (fn) fn(i);
                  });
      }
    }
    home->pages.emplace_back(page);
  }
  const float pagesY = -80 - kPitch * 2.5f - 75;
  if (home->pages.size() > 1) {
    AddButton(scene, UiObject(scene, "MapPreviousButton", canvas, kCentre, kCentre, {-300, pagesY}, {170, 120}),
              "button", v.colors.closeButton, "<", fontSize, v.colors.text, [home] { home->PreviousPage(); });
    AddButton(scene, UiObject(scene, "MapNextButton", canvas, kCentre, kCentre, {300, pagesY}, {170, 120}), "button",
              v.colors.closeButton, ">", fontSize, v.colors.text, [home] { home->NextPage(); });
    home->pageText =
        AddText(UiObject(scene, "PageText", canvas, kCentre, kCentre, {0, pagesY}, {360, 120}), "", fontSize * 3 / 4,
                v.colors.text);
  }
  home->ShowPage(next ? *next / ::HomeScreen::kPageSize : 0);

  std::string playText = v.home.play;
  if (size_t at = playText.find("{0}"); at != std::string::npos)
    playText.replace(at, 3, std::to_string(static_cast<int64_t>(levelIndex) + 1));
  AddButton(scene, UiObject(scene, "PlayButton", canvas, kBottom, kBottom, {0, 330}, {760, 200}), "button",
            v.colors.continueButton, playText, fontSize, v.colors.text, [playFn = play] {
              if (playFn) playFn(-1);
            });
}

// Row i of the table is the cue whose value is i, taken by its name from the scene's rows.
void GameSceneBuilder::Sounds() {
  std::map<std::string_view, const SceneValues::Sound*> byName;
  for (const SceneValues::Sound& row : values.sounds) byName.emplace(row.name, &row);
  for (int32_t i = 0; i < kSoundTypeCount; ++i) {
    const std::string_view cue = SoundTypeName(static_cast<SoundType>(i));
    SoundManager::SoundClass sc;
    sc.name = std::string(cue);
    // The reader has refused a table without every cue; a missing one stays silent.
    if (auto found = byName.find(cue); found != byName.end()) {
      sc.sound = engine::AudioClip::LoadOrSilent(found->second->clip, found->second->length);
      sc.volume = found->second->volume;
    }
    parts.sound->sounds.push_back(std::move(sc));
  }
}

// The source starts by itself with the scene; Options stops it when music is off.
void GameSceneBuilder::Music() {
  const SceneValues::Music& v = values.music;
  GameObject* music = scene.CreateObject("Music", parts.options->transform());
  auto* source = music->AddComponent<engine::AudioSource>();
  source->clip = engine::AudioClip::LoadOrSilent(v.clip, v.length);
  source->volume = v.volume;
  source->loop = v.loop;
  source->playOnAwake = true;
  source->ignoreListenerPause = v.ignoreListenerPause;
  parts.options->musicSource = source;
}

}  // namespace app
