#pragma once
// The rescues' controls: the HUD row (Undo, extra slot, Hint), the failure panel's
// Revive and Show me, the hint's message line with its Retry, and the replay's Skip.
// Every frame a control shows its price, and one that cannot be bought now (not on
// offer, or more than the stored money) is greyed and takes no press.
#include <vector>

#include "engine/core/game_object.h"
#include "engine/core/object.h"
#include "engine/math/math.h"
#include "engine/ui/button.h"
#include "engine/ui/graphic.h"
#include "game/rules/rescue_rules.h"

class RescueBar : public engine::ComponentOf<RescueBar> {
 public:
  struct Control {
    Rescue rescue = Rescue::Undo;
    engine::Ref<engine::Button> button;
    engine::Ref<engine::Image> image;
    engine::Color color;  // its colour while it can be bought
    engine::Ref<engine::Text> priceText;
  };
  std::vector<Control> controls;
  engine::Color greyed{0.45f, 0.47f, 0.55f, 1};
  std::string freeText = "Free";

  // The HUD row, off while the replay runs; the Skip control, on only then.
  engine::Ref<engine::GameObject> hudRow;
  engine::Ref<engine::GameObject> skip;
  // The hint's message line and its Retry (shown when no winning line is left).
  engine::Ref<engine::GameObject> message;
  engine::Ref<engine::Text> messageText;
  engine::Ref<engine::GameObject> messageRetry;
  std::string searchingText, noLineText, outOfBudgetText;

  void OnFirstFrame() override { Refresh(); }
  void OnLateFrame() override { Refresh(); }
  void Remap(const engine::CloneMap& m) override;

  void Refresh();
};
