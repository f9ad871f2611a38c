#include "app/game_scene.h"

#include <fstream>
#include <functional>
#include <string>

#include "app/scene_overlays.h"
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
using nlohmann::json;

// Reads authored values with errors that name the file and the field.
class Values {
 public:
  Values(const json& root, std::string file) : root_(root), file_(std::move(file)) {}

  const json& At(const std::string& path) const {
    const json* cur = &root_;
    size_t start = 0;
    while (start <= path.size()) {
      size_t dot = path.find('.', start);
      std::string key = path.substr(start, dot == std::string::npos ? std::string::npos : dot - start);
      if (!cur->is_object() || !cur->contains(key)) Fail(path, "is missing");
      cur = &(*cur)[key];
      if (dot == std::string::npos) break;
      start = dot + 1;
    }
    return *cur;
  }
  float Float(const std::string& path) const {
    const json& v = At(path);
    if (!v.is_number()) Fail(path, "must be a number, not " + v.dump());
    return v.get<float>();
  }
  int Int(const std::string& path) const {
    const json& v = At(path);
    if (!v.is_number_integer()) Fail(path, "must be an integer, not " + v.dump());
    return v.get<int>();
  }
  Vec3 Vector3(const std::string& path) const { return {Float(path + ".x"), Float(path + ".y"), Float(path + ".z")}; }
  Vec2 Vector2(const std::string& path) const { return {Float(path + ".x"), Float(path + ".y")}; }
  std::string String(const json& v, const std::string& path) const {
    if (!v.is_string()) Fail(path, "must be a text, not " + v.dump());
    return v.get<std::string>();
  }
  [[noreturn]] void Fail(const std::string& path, const std::string& what) const {
    throw ContentError(file_ + ": " + path + " " + what);
  }

 private:
  const json& root_;
  std::string file_;
};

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

engine::Text* AddText(GameObject* go, const std::string& text, int size, engine::Alignment align = engine::Alignment::Center) {
  auto* t = go->AddComponent<engine::Text>();
  t->text = text;
  t->fontSize = size;
  t->alignment = align;
  t->color = {1, 1, 1, 1};
  return t;
}

engine::Image* AddImage(GameObject* go, const std::string& sprite, engine::Color color, bool raycastTarget) {
  auto* i = go->AddComponent<engine::Image>();
  i->sprite = sprite;
  i->color = color;
  i->raycastTarget = raycastTarget;
  return i;
}

engine::Color ColorOf(const Values& v, const json& c, const std::string& path) {
  auto f = [&](const char* k) {
    if (!c.contains(k) || !c[k].is_number()) v.Fail(path + "." + k, "must be a number");
    return c[k].get<float>();
  };
  return {f("r"), f("g"), f("b"), c.contains("a") ? f("a") : 1.0f};
}

const Vec2 kFull0{0, 0}, kFull1{1, 1}, kCentre{0.5f, 0.5f}, kTop{0.5f, 1}, kBottom{0.5f, 0};

// A result panel's control: a picture with a label, low in the middle of the panel.
void AddButton(engine::Scene& s, const std::string& name, Transform* panel, const std::string& label,
               engine::Color color, std::function<void()> onClick) {
  GameObject* button = UiObject(s, name, panel, kCentre, kCentre, {0, -300}, {600, 180});
  AddImage(button, "button", color, true);
  AddText(UiObject(s, "Label", button->transform(), kFull0, kFull1, {0, 0}, {0, 0}), label, 72);
  button->AddComponent<engine::Button>()->AddListener(std::move(onClick));
}

}  // namespace

GameContent LoadGameContent(const std::filesystem::path& contentDir, const std::filesystem::path& levelsDir,
                            const std::optional<std::filesystem::path>& levelFile) {
  GameContent c;
  c.sceneFile = contentDir / "scene.json";
  std::ifstream in(c.sceneFile);
  if (!in) throw ContentError(c.sceneFile.string() + ": cannot be read");
  try {
    c.scene = json::parse(in);
  } catch (const json::parse_error& e) {
    throw ContentError(c.sceneFile.string() + ": not valid JSON: " + e.what());
  }
  c.levels = LoadLevelDirectory(levelsDir.empty() ? contentDir / "levels" : levelsDir);
  if (levelFile) c.placed = LevelFile{*levelFile, LoadLevelFile(*levelFile)};
  return c;
}

void BuildGameScene(engine::Scene& s, const GameContent& content) {
  Values v(content.scene, content.sceneFile.string());

  // Managers.
  GameObject* managers = s.CreateObject("Managers");
  auto* gm = managers->AddComponent<GameManager>();
  auto* gridManager = managers->AddComponent<GridManager>();
  auto* inventory = managers->AddComponent<InventoryManager>();
  auto* input = managers->AddComponent<InputManager>();
  auto* ui = managers->AddComponent<UIManager>();
  auto* sound = managers->AddComponent<SoundManager>();
  managers->AddComponent<Analytics>();
  gridManager->gridCreator = s.CreateObject("GridCreator", managers->transform())->AddComponent<GridCreator>();

  gm->cameraRotationMultiplier = v.Float("gameManager.cameraRotationMultiplier");
  gm->cameraRotateTime = v.Float("gameManager.cameraRotateTime");
  input->rotateSensitivity = v.Int("input.rotateSensitivity");
  input->zoomSensitivity = v.Float("input.zoomSensitivity");
  input->zoomLimits = v.Vector2("input.zoomLimits");
  input->zoomFactor = v.Float("input.zoomFactor");

  // Cell template.
  GameObject* cell = s.CreateTemplate("Cell");
  gridManager->gridCreator->gridPrefab = cell->AddComponent<Grid>();

  // One block template per symbol: collider and Block on the root, the model under a
  // holder, and the burst played when the block vanishes.
  const float colliderSize = v.Float("block.colliderSize");
  const float modelScale = v.Float("block.modelScale");
  const json& symbols = v.At("symbols");
  if (!symbols.is_array()) v.Fail("symbols", "must be a list");
  for (size_t i = 0; i < symbols.size(); ++i) {
    std::string path = "symbols[" + std::to_string(i) + "]";
    const json& row = symbols[i];
    if (!row.is_object() || !row.contains("blockType")) v.Fail(path + ".blockType", "is missing");
    std::string name = v.String(row["blockType"], path + ".blockType");
    auto type = ParseBlockType(name);
    if (!type) v.Fail(path + ".blockType", "names no symbol: \"" + name + "\"");
    std::string sprite = row.contains("sprite") ? v.String(row["sprite"], path + ".sprite") : name;
    engine::Color color = row.contains("color") ? ColorOf(v, row["color"], path + ".color") : engine::Color{};

    GameObject* root = s.CreateTemplate("Block " + name);
    root->layer = engine::Layers::kBlock;
    root->AddComponent<engine::BoxCollider>()->size = Vec3(colliderSize);
    auto* block = root->AddComponent<Block>();
    block->blockType = *type;
    GameObject* holder = s.CreateTemplate("ModelHolder", root->transform());
    GameObject* model = s.CreateTemplate("Model", holder->transform());
    model->transform()->setLocalScale(Vec3(modelScale));
    auto* renderer = model->AddComponent<engine::MeshRenderer>();
    renderer->mesh = engine::Mesh::Cube();
    auto material = std::make_shared<engine::Material>("Block " + name);
    material->setColor(color);
    material->SetTexture(engine::Material::kMainTexture, std::make_shared<engine::Texture>(sprite));
    renderer->setSharedMaterial(material);
    GameObject* burst = s.CreateTemplate("Burst", root->transform());
    auto* particles = burst->AddComponent<engine::ParticleSystem>();
    particles->playOnAwake = false;
    particles->loop = false;
    particles->duration = 0.6f;
    particles->startLifetime = 0.6f;
    particles->startSpeed = 3;
    particles->startSize = 0.15f;
    particles->startColor = color;
    particles->rateOverTime = 0;
    particles->bursts = {{0, 24}};
    particles->shape = engine::ParticleShape::Sphere;
    block->modelParent = holder->transform();
    block->particle = particles;
    gm->blockDataList.push_back(BlockData{*type, block, sprite});
  }

  // Level templates, or the one level placed in the scene.
  for (const LevelFile& lf : content.levels) {
    GameObject* t = s.CreateTemplate("Level " + lf.path.stem().string());
    gm->levelList.push_back(t->AddComponent<Level>(lf.definition));
  }
  if (content.placed) s.CreateObject("Level " + content.placed->path.stem().string())->AddComponent<Level>(content.placed->definition);

  // Camera rig; the tray is a row of slots in front of the camera, so it stays on screen
  // while the heap turns.
  GameObject* pivot = s.CreateObject("CameraPivot");
  pivot->transform()->setPosition(v.Vector3("camera.pivotPosition"));
  pivot->transform()->setLocalEulerAngles(v.Vector3("camera.pivotEulerAngles"));
  GameObject* camObj = s.CreateObject("Main Camera", pivot->transform());
  camObj->tag = engine::Camera::kMainCameraTag;
  camObj->transform()->setLocalPosition(v.Vector3("camera.localPosition"));
  auto* cam = camObj->AddComponent<engine::Camera>();
  cam->isMain = true;
  cam->fieldOfView = v.Float("camera.fieldOfView");
  cam->nearClipPlane = v.Float("camera.nearClipPlane");
  cam->farClipPlane = v.Float("camera.farClipPlane");

  GameObject* tray = s.CreateObject("Tray", camObj->transform());
  tray->transform()->setLocalPosition({0, v.Float("tray.height"), v.Float("tray.distance")});
  inventory->inventoryArea = tray->transform();
  inventory->gumArea = tray->transform();
  const int slotCount = v.Int("tray.slotCount");
  if (slotCount < 1) v.Fail("tray.slotCount", "must be at least 1, not " + std::to_string(slotCount));
  const float spacing = v.Float("tray.spacing");
  const float slotScale = v.Float("tray.slotScale");
  for (int i = 0; i < slotCount; ++i) {
    GameObject* slot = s.CreateObject("Slot " + std::to_string(i), tray->transform());
    slot->transform()->setLocalPosition({(i - (slotCount - 1) * 0.5f) * spacing, 0, 0});
    slot->transform()->setLocalScale(Vec3(slotScale));
    inventory->slots.push_back(slot->AddComponent<InventorySlot>());
  }
  inventory->slotCount = slotCount;

  // Overlay canvas.
  GameObject* canvasObj = s.CreateObject("Canvas");
  canvasObj->layer = engine::Layers::kUI;
  canvasObj->AddComponent<engine::RectTransform>();
  canvasObj->AddComponent<engine::Canvas>();
  auto* scaler = canvasObj->AddComponent<engine::CanvasScaler>();
  auto* refScaler = canvasObj->AddComponent<Trevalin::CanvasReferenceScaler>();
  refScaler->canvasScaler = scaler;
  refScaler->mainReferenceResolution = v.Vector2("ui.referenceResolution");
  refScaler->matchWidthOrHeight = v.Float("ui.matchWidthOrHeight");
  refScaler->uiScaleMode = engine::CanvasScaler::ScaleMode::ScaleWithScreenSize;
  scaler->uiScaleMode = refScaler->uiScaleMode;
  scaler->referenceResolution = refScaler->mainReferenceResolution;
  scaler->matchWidthOrHeight = refScaler->matchWidthOrHeight;
  Transform* canvas = canvasObj->transform();

  // The full-screen pointer panel: every gameplay touch arrives through it.
  GameObject* panel = UiObject(s, "InputPanel", canvas, kFull0, kFull1, {0, 0}, {0, 0});
  auto* panelImage = AddImage(panel, "", {1, 1, 1, 0}, true);
  panel->AddComponent<Trevalin::InputPanel>()->inputImage = panelImage;

  // Heads-up display.
  GameObject* levelLabel = UiObject(s, "LevelText", canvas, kTop, kTop, {0, -110}, {700, 120});
  ui->levelTexts.push_back(AddText(levelLabel, "Level 1", 72));
  GameObject* money = UiObject(s, "MoneyCounter", canvas, {1, 1}, {1, 1}, {-220, -110}, {360, 110});
  GameObject* coinTarget = UiObject(s, "CoinTarget", money->transform(), {0, 0.5f}, {0, 0.5f}, {55, 0}, {90, 90});
  AddImage(coinTarget, "coin", {1, 0.85f, 0.2f, 1}, false);
  ui->coinImageTransform = coinTarget->transform();
  GameObject* moneyText = UiObject(s, "MoneyText", money->transform(), kCentre, kCentre, {50, 0}, {240, 100});
  ui->totalCoinText = AddText(moneyText, "0", 64, engine::Alignment::Left);

  GameObject* objectives = UiObject(s, "Objectives", canvas, kTop, kTop, {0, -260}, {1200, 160});
  auto* row = objectives->AddComponent<engine::HorizontalLayoutGroup>();
  row->spacing = 40;
  row->alignment = engine::Alignment::Center;
  ui->objectiveParent = objectives->transform();
  GameObject* rowTpl = UiObject(s, "ObjectiveRow", nullptr, kCentre, kCentre, {0, 0}, {220, 150}, true);
  auto* objective = rowTpl->AddComponent<Objective>();
  GameObject* icon = UiObject(s, "Icon", rowTpl->transform(), {0, 0.5f}, {0, 0.5f}, {60, 0}, {110, 110}, true);
  objective->blockImage = AddImage(icon, "", {1, 1, 1, 1}, false);
  GameObject* count = UiObject(s, "Count", rowTpl->transform(), {1, 0.5f}, {1, 0.5f}, {-55, 0}, {100, 100}, true);
  objective->blockCountText = AddText(count, "0", 60);
  GameObject* tick = UiObject(s, "Tick", rowTpl->transform(), {1, 0.5f}, {1, 0.5f}, {-55, 0}, {90, 90}, true);
  AddImage(tick, "tick", {0.3f, 0.9f, 0.3f, 1}, false);
  tick->SetActive(false);
  objective->tickSprite = tick;
  ui->objectivePrefab = objective;

  BuildSceneOverlays(s, canvas, ui, ReadOverlayValues(content.scene, content.sceneFile.string()));

  // Result panels start switched off; their controls are bound here.
  GameObject* success = UiObject(s, "SuccessPanel", canvas, kFull0, kFull1, {0, 0}, {0, 0});
  AddImage(success, "panel", {0, 0, 0, 0.6f}, true);
  AddText(UiObject(s, "Title", success->transform(), kCentre, kCentre, {0, 420}, {1200, 160}), "Level Complete", 96);
  ui->levelTexts.push_back(
      AddText(UiObject(s, "LevelText", success->transform(), kCentre, kCentre, {0, 280}, {900, 120}), "Level 1", 64));
  GameObject* income = UiObject(s, "IncomeText", success->transform(), kCentre, kCentre, {0, 60}, {600, 140});
  ui->incomeText = AddText(income, "0", 90);
  AddButton(s, "ContinueButton", success->transform(), "Continue", {0.2f, 0.75f, 0.3f, 1},
            [] { UIManager::Instance()->StartLevelSuccessPhase(); });
  success->SetActive(false);
  ui->levelSuccessPanel = success;

  GameObject* failed = UiObject(s, "FailedPanel", canvas, kFull0, kFull1, {0, 0}, {0, 0});
  AddImage(failed, "panel", {0, 0, 0, 0.6f}, true);
  AddText(UiObject(s, "Title", failed->transform(), kCentre, kCentre, {0, 300}, {1200, 160}), "Level Failed", 96);
  AddButton(s, "RetryButton", failed->transform(), "Retry", {0.85f, 0.35f, 0.25f, 1},
            [] { GameManager::Instance()->ReloadScene(); });
  failed->SetActive(false);
  ui->levelFailedPanel = failed;

  // Coin pictures fly from the income text to the money counter in the reward phase.
  const int coins = v.Int("ui.coinPictures");
  for (int i = 0; i < coins; ++i) {
    GameObject* coin = UiObject(s, "Coin " + std::to_string(i), canvas, kCentre, kCentre,
                                {(i % 5 - 2) * 40.0f, 60 + (i / 5) * 40.0f}, {80, 80});
    AddImage(coin, "coin", {1, 0.85f, 0.2f, 1}, false);
    coin->SetActive(false);
    ui->coinImages.push_back(coin);
  }

  // The sound table: one row per cue, in cue order.
  const json& rows = v.At("sounds");
  if (!rows.is_array() || rows.size() < static_cast<size_t>(kSoundTypeCount))
    v.Fail("sounds", "must list " + std::to_string(kSoundTypeCount) + " cues");
  for (size_t i = 0; i < rows.size(); ++i) {
    std::string path = "sounds[" + std::to_string(i) + "]";
    const json& r = rows[i];
    SoundManager::SoundClass sc;
    sc.name = r.contains("name") ? v.String(r["name"], path + ".name") : std::string();
    std::string clip = r.contains("clip") ? v.String(r["clip"], path + ".clip") : sc.name;
    float length = r.contains("length") && r["length"].is_number() ? r["length"].get<float>() : 0.5f;
    sc.sound = engine::AudioClip::LoadOrSilent(clip, length);
    sc.volume = r.contains("volume") && r["volume"].is_number() ? r["volume"].get<float>() : 1.0f;
    sound->sounds.push_back(std::move(sc));
  }
}

}  // namespace app
