#include "app/game_scene.h"

#include <functional>
#include <string>

#include "engine/audio/audio_clip.h"
#include "engine/core/layers.h"
#include "engine/physics/box_collider.h"
#include "engine/render/camera.h"
#include "engine/render/material.h"
#include "engine/render/mesh.h"
#include "engine/render/particle_system.h"
#include "engine/render/renderer.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"
#include "engine/ui/layout_group.h"
#include "engine/ui/rect_transform.h"
#include "game/board/block.h"
#include "game/board/grid.h"
#include "game/board/grid_manager.h"
#include "game/input/input_manager.h"
#include "game/level/game_manager.h"
#include "game/level/level.h"
#include "game/presentation/analytics.h"
#include "game/presentation/objective.h"
#include "game/presentation/sound_manager.h"
#include "game/presentation/ui_manager.h"
#include "game/tray/inventory_manager.h"
#include "game/tray/inventory_slot.h"
#include "toolkit/utilities/canvas_reference_scaler.h"
#include "toolkit/utilities/input_panel.h"

namespace app {
namespace {

using engine::GameObject;
using engine::Transform;
using engine::Vec2;
using engine::Vec3;

GameObject* UiObject(engine::Scene& s, const std::string& name, Transform* parent, Vec2 anchorMin, Vec2 anchorMax,
                     Vec2 anchoredPosition, Vec2 size, bool isTemplate = false) {
  GameObject* go = isTemplate ? s.CreateTemplate(name, parent) : s.CreateObject(name, parent);
  go->layer = engine::Layers::kUI;
  auto* rt = go->AddComponent<engine::RectTransform>();
  rt->setAnchors(anchorMin, anchorMax);
  rt->setAnchoredPosition(anchoredPosition);
  rt->setSizeDelta(size);
  return go;
}
GameObject* UiObject(engine::Scene& s, const std::string& name, Transform* parent, Vec2 anchorMin, Vec2 anchorMax,
                     const UiBox& box, bool isTemplate = false) {
  return UiObject(s, name, parent, anchorMin, anchorMax, box.position, box.size, isTemplate);
}
GameObject* UiObject(engine::Scene& s, const std::string& name, Transform* parent, Vec2 anchorMin, Vec2 anchorMax,
                     const UiLabel& label, bool isTemplate = false) {
  return UiObject(s, name, parent, anchorMin, anchorMax, label.position, label.size, isTemplate);
}

engine::Text* AddText(GameObject* go, const std::string& text, int size, engine::Color color,
                      engine::Alignment align = engine::Alignment::Center) {
  auto* t = go->AddComponent<engine::Text>();
  t->text = text;
  t->fontSize = size;
  t->alignment = align;
  t->color = color;
  return t;
}

engine::Image* AddImage(GameObject* go, const std::string& sprite, engine::Color color, bool raycastTarget) {
  auto* i = go->AddComponent<engine::Image>();
  i->sprite = sprite;
  i->color = color;
  i->raycastTarget = raycastTarget;
  return i;
}

const Vec2 kFull0{0, 0}, kFull1{1, 1}, kCentre{0.5f, 0.5f}, kTop{0.5f, 1}, kBottom{0.5f, 0};

const GameSceneBuilder::Step kSteps[] = {
    {"managers", &GameSceneBuilder::Managers},
    {"cell template", &GameSceneBuilder::CellTemplate},
    {"block templates", &GameSceneBuilder::BlockTemplates},
    {"levels", &GameSceneBuilder::Levels},
    {"camera rig", &GameSceneBuilder::CameraRig},
    {"tray", &GameSceneBuilder::Tray},
    {"canvas", &GameSceneBuilder::Canvas},
    {"hud", &GameSceneBuilder::Hud},
    {"hints", &GameSceneBuilder::Hints},
    {"panels", &GameSceneBuilder::Panels},
    {"coins", &GameSceneBuilder::Coins},
    {"sounds", &GameSceneBuilder::Sounds},
};

}  // namespace

GameContent LoadGameContent(const std::filesystem::path& contentDir, const std::filesystem::path& levelsDir,
                            const std::optional<std::filesystem::path>& levelFile) {
  GameContent c;
  c.contentDir = contentDir;
  c.values = LoadSceneValues(contentDir / "scene.json");
  c.levels = LoadLevelDirectory(levelsDir.empty() ? contentDir / "levels" : levelsDir);
  if (levelFile) c.placed = LevelFile{*levelFile, LoadLevelFile(*levelFile)};
  return c;
}

std::span<const GameSceneBuilder::Step> GameSceneBuilder::Steps() { return kSteps; }

GameSceneBuilder::GameSceneBuilder(engine::Scene& s, const GameContent& c)
    : scene(s), content(c), values(c.values) {}

void GameSceneBuilder::Build() {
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
  parts.grids->gridCreator = scene.CreateObject("GridCreator", managers->transform())->AddComponent<GridCreator>();

  parts.game->cameraRotationMultiplier = values.gameManager.cameraRotationMultiplier;
  parts.game->cameraRotateTime = values.gameManager.cameraRotateTime;
  parts.input->rotateSensitivity = values.input.rotateSensitivity;
  parts.input->zoomSensitivity = values.input.zoomSensitivity;
  parts.input->zoomLimits = values.input.zoomLimits;
  parts.input->zoomFactor = values.input.zoomFactor;
}

void GameSceneBuilder::CellTemplate() {
  GameObject* cell = scene.CreateTemplate("Cell");
  parts.grids->gridCreator->gridPrefab = cell->AddComponent<Grid>();
}

// Collider and Block on the root, the model under a holder, and the burst played when
// the block vanishes.
void GameSceneBuilder::BlockTemplates() {
  engine::Layers::SetName(kBlockLayer, kBlockLayerName);
  const SceneValues::Block& look = values.block;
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
    renderer->mesh = engine::Mesh::Cube();
    auto material = std::make_shared<engine::Material>("Block " + name);
    material->setColor(symbol.color);
    material->SetTexture(engine::Material::kMainTexture, std::make_shared<engine::Texture>(symbol.sprite));
    renderer->setSharedMaterial(material);
    GameObject* burst = scene.CreateTemplate("Burst", root->transform());
    auto* particles = burst->AddComponent<engine::ParticleSystem>();
    particles->playOnAwake = false;
    particles->loop = false;
    particles->duration = look.burst.duration;
    particles->startLifetime = look.burst.startLifetime;
    particles->startSpeed = look.burst.startSpeed;
    particles->startSize = look.burst.startSize;
    particles->startColor = symbol.color;
    particles->rateOverTime = 0;
    particles->bursts = {{0, look.burst.count}};
    particles->shape = engine::ParticleShape::Sphere;
    block->modelParent = holder->transform();
    block->particle = particles;
    parts.game->blockDataList.push_back(BlockData{symbol.blockType, block, symbol.sprite});
  }
}

void GameSceneBuilder::Levels() {
  for (const LevelFile& lf : content.levels) {
    GameObject* t = scene.CreateTemplate("Level " + lf.path.stem().string());
    parts.game->levelList.push_back(t->AddComponent<Level>(lf.definition));
  }
  if (content.placed)
    scene.CreateObject("Level " + content.placed->path.stem().string())->AddComponent<Level>(content.placed->definition);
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
// heap turns.
void GameSceneBuilder::Tray() {
  const SceneValues::Tray& v = values.tray;
  GameObject* tray = scene.CreateObject("Tray", parts.camera);
  tray->transform()->setLocalPosition({0, v.height, v.distance});
  parts.tray->inventoryArea = tray->transform();
  parts.tray->gumArea = tray->transform();
  for (int i = 0; i < v.slotCount; ++i) {
    GameObject* slot = scene.CreateObject("Slot " + std::to_string(i), tray->transform());
    slot->transform()->setLocalPosition({(i - (v.slotCount - 1) * 0.5f) * v.spacing, 0, 0});
    slot->transform()->setLocalScale(Vec3(v.slotScale));
    parts.tray->slots.push_back(slot->AddComponent<InventorySlot>());
  }
  parts.tray->slotCount = v.slotCount;
}

void GameSceneBuilder::Canvas() {
  GameObject* canvasObj = scene.CreateObject("Canvas");
  canvasObj->layer = engine::Layers::kUI;
  canvasObj->AddComponent<engine::RectTransform>();
  canvasObj->AddComponent<engine::Canvas>();
  auto* scaler = canvasObj->AddComponent<engine::CanvasScaler>();
  auto* refScaler = canvasObj->AddComponent<Trevalin::CanvasReferenceScaler>();
  refScaler->canvasScaler = scaler;
  refScaler->mainReferenceResolution = values.ui.referenceResolution;
  refScaler->matchWidthOrHeight = values.ui.matchWidthOrHeight;
  refScaler->uiScaleMode = engine::CanvasScaler::ScaleMode::ScaleWithScreenSize;
  scaler->uiScaleMode = refScaler->uiScaleMode;
  scaler->referenceResolution = refScaler->mainReferenceResolution;
  scaler->matchWidthOrHeight = refScaler->matchWidthOrHeight;
  parts.canvas = canvasObj->transform();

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
}

// The hints start switched off.
void GameSceneBuilder::Hints() {
  const SceneValues::Ui::Hints& v = values.ui.hints;
  const std::pair<const std::string*, engine::Ref<GameObject> UIManager::*> hints[] = {
      {&v.tutorial1, &UIManager::tutorial1}, {&v.tutorial2, &UIManager::tutorial2}, {&v.tutorial3, &UIManager::tutorial3}};
  int n = 0;
  for (auto& [text, field] : hints) {
    GameObject* hint = UiObject(scene, "Tutorial" + std::to_string(++n), parts.canvas, kBottom, kBottom, v.label);
    AddText(hint, *text, v.label.fontSize, values.ui.colors.text);
    hint->SetActive(false);
    parts.ui->*field = hint;
  }
}

// The result panels start switched off; their controls are bound here.
void GameSceneBuilder::Panels() {
  const SceneValues::Ui& v = values.ui;
  UIManager* ui = parts.ui;
  auto label = [&](const std::string& name, Transform* parent, const UiText& t) {
    return AddText(UiObject(scene, name, parent, kCentre, kCentre, t.label), t.text, t.label.fontSize, v.colors.text);
  };
  // A panel's control: a picture with a label.
  auto button = [&](const std::string& name, Transform* panel, const UiText& t, engine::Color color,
                    std::function<void()> onClick) {
    GameObject* b = UiObject(scene, name, panel, kCentre, kCentre, t.label);
    AddImage(b, "button", color, true);
    AddText(UiObject(scene, "Label", b->transform(), kFull0, kFull1, {0, 0}, {0, 0}), t.text, t.label.fontSize,
            v.colors.text);
    b->AddComponent<engine::Button>()->AddListener(std::move(onClick));
  };

  GameObject* success = UiObject(scene, "SuccessPanel", parts.canvas, kFull0, kFull1, {0, 0}, {0, 0});
  AddImage(success, "panel", v.colors.panelShade, true);
  label("Title", success->transform(), v.successPanel.title);
  ui->levelTexts.push_back(label("LevelText", success->transform(), {"Level 1", v.successPanel.levelLabel}));
  ui->incomeText = label("IncomeText", success->transform(), {"0", v.successPanel.income});
  button("ContinueButton", success->transform(), v.successPanel.button, v.colors.continueButton,
         [] { UIManager::Instance()->StartLevelSuccessPhase(); });
  success->SetActive(false);
  ui->levelSuccessPanel = success;

  GameObject* failed = UiObject(scene, "FailedPanel", parts.canvas, kFull0, kFull1, {0, 0}, {0, 0});
  AddImage(failed, "panel", v.colors.panelShade, true);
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

// One row per cue, in cue order.
void GameSceneBuilder::Sounds() {
  for (const SceneValues::Sound& row : values.sounds) {
    SoundManager::SoundClass sc;
    sc.name = row.name;
    sc.sound = engine::AudioClip::LoadOrSilent(row.clip, row.length);
    sc.volume = row.volume;
    parts.sound->sounds.push_back(std::move(sc));
  }
}

}  // namespace app
