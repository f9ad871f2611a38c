/*
 * Collects a snapshot of the running scene into one JSON object: level and objectives first, then
 * tray, rescues, blocks, camera, input and the screens. Managers are looked up in the scene, and
 * the section of one that is absent is left out, while an empty slot, label or cell is written as
 * null. Order matters where sections share a key: the camera and ui objects are assigned whole
 * before later sections extend them, so the additions must stay behind those assignments.
 */
#include "app/game_dump.h"

#include "engine/audio/audio_source.h"
#include "engine/render/camera.h"
#include "engine/ui/graphic.h"
#include "engine/ui/immediate_gui.h"
#include "game/board/barrel.h"
#include "game/board/block.h"
#include "game/board/gum.h"
#include "game/board/grid.h"
#include "engine/ui/ui_controls.h"
#include "game/input/hand.h"
#include "game/input/input_manager.h"
#include "game/level/game_manager.h"
#include "game/level/rescue_manager.h"
#include "game/presentation/debug_manager.h"
#include "game/presentation/debug_value_rows.h"
#include "game/presentation/objective.h"
#include "game/presentation/options.h"
#include "game/presentation/pause_menu.h"
#include "game/presentation/save_notice.h"
#include "game/input/hint_motion.h"
#include "game/presentation/ui_manager.h"
#include "game/tray/inventory_manager.h"
#include "game/tray/inventory_slot.h"
#include "toolkit/utilities/fps_counter.h"
#include "toolkit/utilities/gui_debugger.h"

namespace app {
namespace {

using nlohmann::json;

json Vec(engine::IVec3 v) { return json::array({v.x, v.y, v.z}); }
json Vec(engine::Vec3 v) { return json::array({v.x, v.y, v.z}); }

// Both arms are wrapped in json because the conditional needs one type; a missing label gives
// null, an empty one an empty string.
json TextOf(const engine::Ref<engine::Text>& t) { return t ? json(t->text) : json(nullptr); }

// Reads the object's own switch, so a panel under an inactive parent still counts as on.
bool On(const engine::Ref<engine::GameObject>& g) { return g && g->activeSelf(); }

// The block's feature component, spent or not; null when it has none.
json FeatureOf(const Block& b) {
  // A dynamic_cast of a null pointer gives null, so a block without a feature falls through both
  // tests to the null at the end.
  if (const auto* barrel = dynamic_cast<const Barrel*>(b.feature.get()))
    return {{"kind", "Barrel"}, {"broke", barrel->broke}};
  if (const auto* gum = dynamic_cast<const Gum*>(b.feature.get()))
    return {{"kind", "Gum"}, {"finished", gum->finished}, {"links", gum->connectedGums.size()}};
  return nullptr;
}

}  // namespace

void DumpGame(json& out, const LevelOrigin& origin) {
  auto* gm = engine::FindFirst<GameManager>();
  // Without a GameManager nothing is written and out keeps what it held. Otherwise out must be
  // null or an object, since string keys are set on it.
  if (!gm) return;
  json level = json::object();
  level["template"] = origin.templateIndex ? json(*origin.templateIndex) : json(nullptr);
  level["file"] = origin.file;
  level["gridLength"] = gm->currentLevel ? Vec(gm->currentLevel->gridLength) : json(nullptr);
  out["level"] = level;

  if (engine::Camera* camera = engine::Camera::main())
    out["camera"] = {{"localPosition", Vec(camera->transform()->localPosition())}};

  json objectives = json::array();
  for (const LevelObjective& o : gm->levelObjectives)
    objectives.push_back({{"blockType", BlockTypeName(o.blockType)}, {"count", o.count}});
  out["objectives"] = objectives;
  out["income"] = gm->income;
  out["isGumInProgress"] = gm->isGumInProgress;

  if (auto* inv = engine::FindFirst<InventoryManager>()) {
    json tray = json::array();
    // An empty slot writes null rather than being skipped, so the array index stays the slot
    // index: a filled, an empty and a filled slot give three entries with null in the middle.
    for (auto& slot : inv->slots)
      tray.push_back(slot && slot->IsOccupied() ? json(BlockTypeName(slot->occupiedBlock->blockType)) : json(nullptr));
    out["tray"] = tray;
    out["addingCount"] = inv->addingCount;
    out["isControlInProgress"] = inv->isControlInProgress;
  }

  if (auto* rescues = engine::FindFirst<RescueManager>()) {
    const std::optional<engine::IVec3> hint = rescues->hintCell();
    json prices = json::object();
    // The cast needs the Rescue values to run from 0 to kRescueCount - 1 without gaps.
    for (int32_t i = 0; i < kRescueCount; ++i)
      prices[RescueName(static_cast<Rescue>(i))] = rescues->prices.Of(static_cast<Rescue>(i));
    out["rescues"] = {{"undoAvailable", rescues->undoAvailable()},
                      {"extraSlot", rescues->extraSlotUsed()},
                      {"revived", rescues->revived()},
                      {"hint", hint ? Vec(*hint) : json(nullptr)},
                      {"showMe", rescues->showMeRunning()},
                      {"prices", prices}};
  }

  json blocks = json::array();
  for (auto& ref : gm->allBlocks) {
    Block* b = ref.get();
    // Gone blocks are skipped, so an entry's place here can be lower than its index in allBlocks.
    if (!b) continue;
    // Each inner pair starts with a string, which makes nlohmann read the outer list as an object;
    // one element of another shape would turn the whole entry into an array.
    blocks.push_back({{"cell", b->occupiedGrid ? Vec(b->occupiedGrid->gridIndex) : json(nullptr)},
                      {"blockType", BlockTypeName(b->blockType)},
                      {"featureType", FeatureTypeName(b->featureType)},
                      {"feature", FeatureOf(*b)},
                      {"isInInventory", b->isInInventory},
                      {"isMatched", b->isMatched},
                      {"position", Vec(b->transform()->position())},
                      {"active", b->gameObject()->activeSelf()}});
  }
  out["blocks"] = blocks;

  if (engine::Camera* cam = engine::Camera::main()) {
    const engine::Vec3 p = cam->transform()->localPosition();
    // This replaces the whole camera object, so the pivot, zoom and distance keys can only be
    // added after it.
    out["camera"] = {{"localPosition", json::array({p.x, p.y, p.z})}};
  }

  if (auto* input = engine::FindFirst<InputManager>()) {
    json pointers = json::array();
    for (const PointerData& p : input->pointerDatas)
      pointers.push_back({{"id", p.pointerID}, {"x", p.pointerPosition.x}, {"y", p.pointerPosition.y}});
    out["input"] = {{"state", input->state}, {"pointers", pointers}};
    if (input->cameraParent) {
      const engine::Quat q = input->cameraParent->localRotation();
      // The angles come from the quaternion written beside them; one rotation can have several
      // angle triples, so equal views need not read alike in euler.
      const engine::Vec3 e = engine::EulerFromQuat(q);
      out["camera"]["pivotRotation"] = {{"quaternion", {q.x, q.y, q.z, q.w}}, {"euler", {e.x, e.y, e.z}}};
    }
    out["camera"]["zoomFactor"] = input->zoomFactor;
    out["camera"]["zoomLimits"] = {input->zoomLimits.x, input->zoomLimits.y};
    if (input->cameraParent && input->cameraTransform)
      out["camera"]["distance"] =
          glm::distance(input->cameraTransform->position(), input->cameraParent->position());
  }

  if (auto* ui = engine::FindFirst<UIManager>()) {
    json labels = json::array();
    for (auto& t : ui->levelTexts) labels.push_back(TextOf(t));
    json rows = json::array();
    for (auto& o : ui->objectiveList) {
      if (!o) continue;
      rows.push_back({{"blockType", BlockTypeName(o->blockType)},
                      {"text", TextOf(o->blockCountText)},
                      // The count text is scaled uniformly; x stands for all three.
                      {"scale", o->blockCountText ? json(o->blockCountText->transform()->localScale().x) : json(nullptr)},
                      {"tick", On(o->tickSprite)}});
    }
    // Assigned whole, so any ui key set earlier would be lost here.
    out["ui"] = {{"levelTexts", labels},
                 {"totalCoinText", TextOf(ui->totalCoinText)},
                 {"incomeText", TextOf(ui->incomeText)},
                 {"successPanel", On(ui->levelSuccessPanel)},
                 {"failedPanel", On(ui->levelFailedPanel)},
                 {"objectives", rows}};
    out["ui"]["tutorials"] = {On(ui->tutorial1), On(ui->tutorial2), On(ui->tutorial3)};
    // The hint that shows: its gesture, the block its hand works on, and where the hand is.
    json hint = nullptr;
    // The loop does not stop at a match: if several hints are on, the last one that has a
    // HintMotion is kept.
    for (const auto* t : {&ui->tutorial1, &ui->tutorial2, &ui->tutorial3}) {
      if (!On(*t)) continue;
      const auto* motion = (*t)->GetComponent<HintMotion>();
      if (!motion) continue;
      json target = nullptr;
      if (motion->targetCell) target = {motion->targetCell->x, motion->targetCell->y, motion->targetCell->z};
      // A hint without a label writes a default-built Rect, not null.
      const engine::Rect line = motion->label ? motion->label->GetScreenRect() : engine::Rect{};
      hint = {{"gesture", HintGestureName(motion->gesture)},
              {"target", target},
              {"hand", {motion->handPoint.x, motion->handPoint.y}},
              {"pressed", motion->pressed},
              {"label", {line.x, line.y, line.width, line.height}}};
    }
    out["ui"]["hint"] = hint;
    // The notice of unsaved progress: its text while it shows, else null.
    json notice = nullptr;
    if (auto* saveNotice = engine::FindFirst<SaveNotice>())
      if (saveNotice->noticeText && saveNotice->noticeText->gameObject()->activeInHierarchy())
        notice = saveNotice->noticeText->text;
    out["ui"]["saveNotice"] = notice;
  }

  if (auto* debug = engine::FindFirst<DebugManager>()) {
    // Indexing creates ui when no UIManager wrote it, so the presence of ui does not prove that
    // the level texts and panels are in it.
    out["ui"]["debugPanel"] = debug->isOpen();
    out["ui"]["lastActionText"] = TextOf(debug->lastActionText);
    out["ui"]["timeScaleText"] = TextOf(debug->timeScaleText);
    // The readout lies on the panel; a closed panel still has its last text.
    json fps = nullptr;
    if (debug->debugPanel)
      if (auto* counter = debug->debugPanel->GetComponentInChildren<Trevalin::FPSCounter>(true)) fps = TextOf(counter->fpsText);
    out["ui"]["fpsText"] = fps;
  }

  // The value debugger's rows as the last GUI pass drew them (label and value per row).
  if (auto* debugger = engine::FindFirst<Trevalin::GUIDebugger>()) {
    json rows = json::array();
    for (const auto& texts : engine::Gui::LastPass().GroupTexts()) rows.push_back(texts);
    const DebugValueRows* rowsSwitch = engine::FindFirst<DebugValueRows>();
    // The switch is null both when the scene has no DebugValueRows and when that has no label.
    out["ui"]["guiDebugger"] = {{"open", debugger->isOpened},
                                {"rows", rows},
                                {"switch", rowsSwitch ? TextOf(rowsSwitch->label) : json(nullptr)}};
  }

  if (auto* pause = engine::FindFirst<PauseMenu>()) out["ui"]["pausePanel"] = {{"active", pause->isPaused()}};
  // The testers' tools: the debug button, and the hand while it can show.
  out["ui"]["debugButton"] = engine::FindUiControl("DebugButton") != nullptr;
  const ::Hand* hand = engine::FindFirst<::Hand>();
  // No hand in the scene gives false, not a missing key; activeInHierarchy also needs its parents
  // on, unlike On above.
  out["ui"]["hand"] = hand && hand->gameObject()->activeInHierarchy();

  if (auto* options = engine::FindFirst<Project::Scripts::Managers::Options>()) {
    out["ui"]["settingsPanel"] = options->settingsOpen();
    // The musicsOn setting and musicPlaying are written apart because one is a stored choice and
    // the other is asked at this moment; listenerPaused is read from the audio listener, not from
    // Options.
    out["options"] = {{"soundsOn", options->soundsOn},
                      {"musicsOn", options->musicsOn},
                      {"vibrationsOn", options->vibrationsOn},
                      {"listenerPaused", engine::AudioListener::paused()},
                      {"musicPlaying", options->musicPlaying()}};
  }
}

}  // namespace app
