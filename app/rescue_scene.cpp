// The game scene's rescues: the manager with its prices, the extra slot at the back of
// the tray, the hint's marker on the heap, the HUD row and the failure panel's controls.
#include <fmt/format.h>

#include "app/game_scene.h"
#include "app/scene_ui.h"
#include "app/slab_mesh.h"
#include "engine/core/layers.h"
#include "engine/render/material.h"
#include "engine/render/mesh.h"
#include "engine/render/renderer.h"
#include "engine/ui/button.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"
#include "game/level/game_manager.h"
#include "game/level/rescue_manager.h"
#include "game/presentation/rescue_bar.h"
#include "game/presentation/ui_manager.h"
#include "game/tray/inventory_manager.h"
#include "game/tray/inventory_slot.h"

namespace app {
namespace {

using engine::GameObject;
using engine::Transform;
using engine::Vec2;
using engine::Vec3;

// A rescue's control: its name over its price (or, on one line, beside it), with a coin
// before the price.
RescueBar::Control RescueControl(engine::Scene& s, GameObject* b, Rescue rescue, const std::string& name, int fontSize,
                                 engine::Color color, const SceneValues::Ui::Colors& colors, bool oneLine,
                                 std::function<void()> onClick) {
  // The parts are laid out by anchors, fractions of the button's own rectangle, so they follow its
  // size. Stacked, the name takes the height from 0.48 up and the price the part below 0.5,
  // starting at 0.36 of the width to leave the coin its place at 0.25. On one line the order is
  // name to 0.6, coin at 0.65, price from 0.7.
  RescueBar::Control c;
  c.rescue = rescue;
  c.color = color;
  c.image = AddImage(b, "button", color, true);
  const Vec2 nameMin = oneLine ? Vec2{0.02f, 0} : Vec2{0, 0.48f}, nameMax = oneLine ? Vec2{0.6f, 1} : Vec2{1, 1};
  AddText(UiObject(s, "Label", b->transform(), nameMin, nameMax, {0, 0}, {0, 0}), name, fontSize, colors.text);
  const Vec2 priceMin = oneLine ? Vec2{0.7f, 0} : Vec2{0.36f, 0.02f}, priceMax = oneLine ? Vec2{1, 1} : Vec2{1, 0.5f};
  GameObject* price = UiObject(s, "Price", b->transform(), priceMin, priceMax, {0, 0}, {0, 0});
  // The price starts as an empty string; the returned control carries this text so that its holder
  // can fill it in.
  c.priceText = AddText(price, "", fontSize, colors.text, engine::Alignment::Left);
  // The coin is sized from the font, not from the button: font size 30 gives a square of side 21.
  // Its two anchors are the same point, so this size alone decides how large it is.
  const float coin = static_cast<float>(fontSize) * 0.7f;
  const Vec2 coinAt = oneLine ? Vec2{0.65f, 0.5f} : Vec2{0.25f, 0.26f};
  AddImage(UiObject(s, "Coin", b->transform(), coinAt, coinAt, {0, 0}, Vec2(coin)), "coin", colors.coin, false);
  auto* button = b->AddComponent<engine::Button>();
  button->AddListener(std::move(onClick));
  c.button = button;
  return c;
}

}  // namespace

// Before the result panels, so that they cover the row.
void GameSceneBuilder::RescueBar() {
  const SceneValues::Rescues& v = values.rescues;
  const SceneValues::Ui::Colors& colors = values.ui.colors;
  GameObject* object = scene.CreateObject("Rescues", parts.canvas);
  auto* rescues = object->AddComponent<RescueManager>();
  rescues->prices = v.prices;
  rescues->statesPerFrame = v.statesPerFrame;
  rescues->searchFrames = v.searchFrames;
  rescues->showMeTapInterval = v.showMeTapInterval;
  // The builder's showMe goes both here and to the game as isShowMe, so the two ask the same
  // source. parts.game is used without a check and must be set before this method runs, as must
  // parts.tray.
  rescues->showMe = showMe;
  rescues->startShowMe = startShowMe;
  rescues->endShowMe = endShowMe;
  parts.game->isShowMe = showMe;
  parts.rescues = rescues;

  // The extra slot stands one spacing behind the last; when it is bought the row and its
  // look shrink so that all the slots fit where the row stood.
  const SceneValues::Tray& tray = values.tray;
  Transform* row = parts.tray->inventoryArea.get();
  // Without a row there is no extra slot, and extraSlot and showExtraSlot keep the values the
  // manager was created with.
  if (row) {
    GameObject* slot = scene.CreateObject("Slot " + std::to_string(tray.slotCount), row);
    // With 7 slots centred on the row at spacing 1, the last stands at 6 - 3 = 3 and this one at 7
    // - 3 = 4.
    slot->transform()->setLocalPosition({(tray.slotCount - (tray.slotCount - 1) * 0.5f) * tray.spacing, 0, 0});
    slot->transform()->setLocalScale(Vec3(tray.slotScale));
    rescues->extraSlot = slot->AddComponent<InventorySlot>();
    GameObject* look = nullptr;
    if (parts.trayLook) {
      // A frame and a piece of bar behind the extra slot, in the tray look's own units.
      look = scene.CreateObject("ExtraSlotLook", parts.trayLook);
      const float x = (tray.slotCount - (tray.slotCount - 1) * 0.5f) * tray.spacing;
      look->transform()->setLocalPosition({x, 0, 0});
      // Works on a copy of the slab's values, so a piece can have a size of its own while the
      // thickness, radius and colour stay those of the tray.
      const auto slab = [&](const std::string& name, const SceneValues::Tray::Slab& s, Vec2 size, float z) {
        SceneValues::Tray::Slab piece = s;
        piece.size = size;
        GameObject* go = scene.CreateObject(name, look->transform());
        go->transform()->setLocalPosition({0, 0, z});
        auto* renderer = go->AddComponent<engine::MeshRenderer>();
        renderer->mesh = RoundedSlab(piece.size, piece.thickness, piece.radius);
        auto material = std::make_shared<engine::Material>(name);
        material->setColor(s.color);
        renderer->setSharedMaterial(material);
      };
      // The depths stack the two pieces, each centred on its own origin: with a frame 0.2 thick
      // and a bar 0.1 thick, the frame sits at 0.1 and the bar at 0.25, directly on top of it.
      slab("ExtraFrame", tray.frames, tray.frames.size, tray.frames.thickness * 0.5f);
      // The bar reaches 0.8 of a spacing to each side of the slot, past the halfway point to the
      // last slot.
      slab("ExtraBar", tray.bar, {tray.spacing * 1.6f, tray.bar.size.y},
           tray.frames.thickness + tray.bar.thickness * 0.5f);
      look->SetActive(false);
    }
    // With 7 slots at spacing 1, shrink is 7/8 = 0.875 and shift is -0.4375. Eight slots span -3.5
    // to 4.5; shrunk that is -3.0625 to 3.9375, and shifted -3.5 to 3.5, the span of the first
    // seven. The shift is in the units of the row's parent, so this holds for a row at scale 1.
    const float shrink = static_cast<float>(tray.slotCount) / static_cast<float>(tray.slotCount + 1);
    const float shift = -tray.spacing * shrink * 0.5f;
    engine::Ref<Transform> rowRef(row), lookRef(parts.trayLook);
    engine::Ref<GameObject> extraLook(look);
    // Runs long after this method has returned, so it captures by value and tests each Ref before
    // use. It works from the current position and scale, so every further call would shrink and
    // shift the tray again: call it once per purchase.
    rescues->showExtraSlot = [rowRef, lookRef, extraLook, shrink, shift] {
      // The look stands farther on the same rays, grown with the distance: its shift
      // grows with it.
      const float grow = lookRef && rowRef ? lookRef->localScale().x / rowRef->localScale().x : 1;
      // Both scales must be unchanged when grow is read. Taken after this block, the ratio would
      // come out 8/7 too large for 7 slots and the look would slide too far.
      if (rowRef) {
        rowRef->setLocalPosition(rowRef->localPosition() + Vec3(shift, 0, 0));
        rowRef->setLocalScale(rowRef->localScale() * shrink);
      }
      if (lookRef) {
        // For a look at twice the row's scale, a shift of -0.4375 becomes -0.875.
        lookRef->setLocalPosition(lookRef->localPosition() + Vec3(shift * grow, 0, 0));
        lookRef->setLocalScale(lookRef->localScale() * shrink);
      }
      if (extraLook) extraLook->SetActive(true);
    };
  }

  // The marker: a bright shell round the hinted block that pulses.
  {
    // Created at the scene's root, so it takes no position or scale from the tray or a block. It
    // stays inactive until the manager, which gets it below, has a hint to mark.
    GameObject* marker = scene.CreateObject("HintMarker");
    auto* renderer = marker->AddComponent<engine::MeshRenderer>();
    renderer->mesh = engine::Mesh::Cube();
    renderer->cellOcclusion = engine::CellOcclusion::Hideable;
    auto material = std::make_shared<engine::Material>("HintMarker");
    material->setColor({1, 0.92f, 0.3f, 0.45f});
    renderer->setSharedMaterial(material);
    marker->SetActive(false);
    rescues->hintMarker = marker;
  }

  // The leading :: is needed: inside this class the plain name RescueBar means this method, not
  // the component.
  auto* bar = object->AddComponent<::RescueBar>();
  bar->freeText = v.texts.free;
  bar->searchingText = v.texts.searching;
  bar->noLineText = v.texts.noLine;
  bar->outOfBudgetText = v.texts.outOfBudget;
  parts.rescueBar = bar;

  GameObject* hud = UiObject(scene, "RescueRow", parts.canvas, kBottom, kBottom, v.bar.position,
                       {v.bar.spacing * 3, v.bar.buttonSize.y});
  bar->hudRow = hud;
  // The table only points at the texts in values; it is used up by the loop below, within this
  // call.
  const struct {
    const char* name;
    Rescue rescue;
    const std::string* text;
    engine::Color color;
    void (RescueManager::*apply)();
  } row3[] = {{"UndoButton", Rescue::Undo, &v.texts.undo, colors.closeButton, &RescueManager::Undo},
              {"ExtraSlotButton", Rescue::ExtraSlot, &v.texts.extraSlot, colors.closeButton, &RescueManager::BuyExtraSlot},
              {"HintButton", Rescue::Hint, &v.texts.hint, colors.continueButton, &RescueManager::AskHint}};
  // Counts -1, 0, 1, which puts the three buttons one spacing apart round the row's centre, at
  // -170, 0 and 170 for a spacing of 170. A fourth entry would need another start here and a wider
  // row above.
  int n = -1;
  for (const auto& c : row3) {
    // Copied out of the table because the click comes when the table is gone. The manager is
    // looked up at the click, not now, and is used unchecked, so one must exist while the button
    // can be pressed.
    auto apply = c.apply;
    GameObject* b = UiObject(scene, c.name, hud->transform(), kCentre, kCentre,
                             {v.bar.spacing * static_cast<float>(n++), 0},
                       v.bar.buttonSize);
    bar->controls.push_back(RescueControl(scene, b, c.rescue, *c.text, v.bar.fontSize, c.color, colors, false,
                                          [apply] { (RescueManager::Instance()->*apply)(); }));
  }

  // The hint's line, and Retry beside it when no winning line is left.
  GameObject* message =
      UiObject(scene, "HintMessage", parts.canvas, kBottom, kBottom, v.message.position, v.message.size);
  AddImage(message, "window", colors.settingsWindow, false);
  // The text keeps to the part above 0.38 of the height, which leaves the bottom of the window
  // free.
  GameObject* line = UiObject(scene, "Line", message->transform(), {0, 0.38f}, {1, 1}, {0, 0}, {0, 0});
  bar->messageText = AddText(line, "", v.message.fontSize, colors.text);
  // As a child of the message it disappears with it; the bar also gets it separately below, so it
  // can be switched while the line stays.
  GameObject* retry = UiObject(scene, "HintRetryButton", message->transform(), kCentre, kCentre, v.messageRetry.position,
                         v.messageRetry.size);
  AddImage(retry, "button", colors.retryButton, true);
  AddText(UiObject(scene, "Label", retry->transform(), kFull0, kFull1, {0, 0}, {0, 0}), v.texts.retry,
          v.messageRetry.fontSize, colors.text);
  retry->AddComponent<engine::Button>()->AddListener([] { GameManager::Instance()->ReloadScene(); });
  bar->message = message;
  bar->messageRetry = retry;
  message->SetActive(false);
}

// On the failure panel, and the replay's Skip above everything.
void GameSceneBuilder::RescueControls() {
  const SceneValues::Rescues& v = values.rescues;
  const SceneValues::Ui::Colors& colors = values.ui.colors;
  ::RescueBar* bar = parts.rescueBar;
  // The bar is made by RescueBar(), so that method must run first; otherwise nothing is built
  // here, not even Skip.
  if (!bar) return;
  // Without a failure panel only Revive and ShowMe are left out; Skip is still made below.
  if (engine::GameObject* failed = parts.ui->levelFailedPanel.get()) {
    const struct {
      const char* name;
      Rescue rescue;
      const std::string* text;
      const UiLabel* at;
      engine::Color color;
      void (RescueManager::*apply)();
    } controls[] = {
        {"ReviveButton", Rescue::Revive, &v.texts.revive, &v.revive, colors.continueButton, &RescueManager::Revive},
        {"ShowMeButton", Rescue::ShowMe, &v.texts.showMe, &v.showMe, colors.closeButton, &RescueManager::ShowMe}};
    for (const auto& c : controls) {
      auto apply = c.apply;
      GameObject* b = UiObject(scene, c.name, failed->transform(), kCentre, kCentre, c.at->position, c.at->size);
      // These join the HUD's controls in the same list, after Undo, ExtraSlot and Hint; the rescue
      // field tells them apart, not the parent they hang on.
      bar->controls.push_back(RescueControl(scene, b, c.rescue, *c.text, c.at->fontSize, c.color, colors, true,
                                            [apply] { (RescueManager::Instance()->*apply)(); }));
    }
  }
  // Only the y of the configured position counts, with its sign turned: 40 becomes -40, a distance
  // down from the top edge. The button is always centred across the screen.
  GameObject* skip = UiObject(scene, "SkipButton", parts.canvas, kTop, kTop, {0, -v.skip.position.y}, v.skip.size);
  AddImage(skip, "button", colors.retryButton, true);
  AddText(UiObject(scene, "Label", skip->transform(), kFull0, kFull1, {0, 0}, {0, 0}), v.texts.skip,
          v.skip.fontSize, colors.text);
  skip->AddComponent<engine::Button>()->AddListener([] { RescueManager::Instance()->Skip(); });
  skip->SetActive(false);
  bar->skip = skip;
}

}  // namespace app
