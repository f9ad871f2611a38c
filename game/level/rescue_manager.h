#pragma once
// The rescues the coins buy during an attempt: undo of the last tap, an extra slot, a
// revive after a loss, a hint from the solver and the replay of the winning line. The
// decisions are game/rules/rescue_rules; this component keeps the attempt's state
// (the last tap, what was bought), applies a rescue and takes its price from the stored
// money in the same step, once.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "engine/core/game_object.h"
#include "engine/core/object.h"
#include "engine/core/transform.h"
#include "engine/math/math.h"
#include "game/rules/rescue_rules.h"
#include "toolkit/core/mono_singleton.h"

class Block;
class InventorySlot;
class SlicedSolve;
class BoardSimulation;

class RescueManager : public Trevalin::MonoSingleton<RescueManager> {
 public:
  enum class HintStatus { None, Waiting, Searching, Shown, NoLine, OutOfBudget };

  RescuePrices prices;
  // The hint's search: states a frame and frames in all (its budget).
  int32_t statesPerFrame = 4000;
  int32_t searchFrames = 60;
  // The replay's pace: seconds from one tap to the next once the tray has settled.
  float showMeTapInterval = 1.2f;

  // The slot the extra slot adds at the back of the tray; not in the tray until bought.
  engine::Ref<InventorySlot> extraSlot;
  // Lays the tray out for its extra slot and shows its frame; set by the scene.
  std::function<void()> showExtraSlot;
  // Marks the hinted block on the heap; off while no hint shows.
  engine::Ref<engine::GameObject> hintMarker;

  // This scene replays the level's winning line: no input, no coins, no progress.
  bool showMe = false;
  // Loads the replay of the level of this scene; set by the scene.
  std::function<void()> startShowMe;
  // Leaves the replay (back to where it was asked for); set by the scene.
  std::function<void()> endShowMe;

  // A block has left its cell for the tray (a tap, or one block of a gum pull).
  void BlockLeft(Block* block, bool isGumBlock);

  RescueState State() const;
  bool Offered(Rescue rescue) const;
  bool Buyable(Rescue rescue) const;

  void Undo();
  void BuyExtraSlot();
  void Revive();
  void AskHint();
  void ShowMe();
  void Skip();

  bool undoAvailable() const;
  bool extraSlotUsed() const { return extraSlotUsed_; }
  bool revived() const { return revived_; }
  HintStatus hintStatus() const { return hintStatus_; }
  std::optional<engine::IVec3> hintCell() const;
  // The replay runs (its line is being played).
  bool showMeRunning() const { return showMe && !showMeEnded_; }

  // The current position as the rules see it (heap, tray, objectives, slots).
  static BoardSimulation CurrentBoard();

  void OnFirstFrame() override;
  void OnFrame() override;
  void OnDestroy() override;
  void Remap(const engine::CloneMap& m) override;

 private:
  bool Settled() const;
  void ClearHint();
  void ShowHintOn(const engine::IVec3& cell);
  void StartSearch();
  void StepSearch();
  void StepReplay();

  std::vector<engine::Ref<Block>> lastTap_;
  int32_t lastTapFrame_ = -1;
  bool lastTapGum_ = false;
  bool extraSlotUsed_ = false;
  bool revived_ = false;

  HintStatus hintStatus_ = HintStatus::None;
  engine::Ref<Block> hinted_;
  std::shared_ptr<SlicedSolve> search_;
  int32_t searchFramesLeft_ = 0;

  // The replay: the line, the next tap and when it may be taken.
  std::vector<engine::IVec3> line_;
  size_t nextTap_ = 0;
  float nextTapAt_ = 0;
  bool showMeEnded_ = false;
};
