/*
 * Sells and applies the rescues of one attempt, and drives the solver search behind both the hint
 * and the replay. BlockLeft records the last tap, State gathers it with the tray and game flags,
 * and the rescue rules decide from that snapshot what is offered and buyable. Undo, the extra slot
 * and the revive take their price and then change the tray at once. A hint instead moves through
 * hintStatus_ over several frames: OnFrame steps the search, which pays and marks a cell when a
 * line is found. In a replay scene the same search fills line_, which StepReplay then taps block
 * by block.
 */
#include "game/level/rescue_manager.h"

#include <algorithm>

#include "engine/core/scene.h"
#include "engine/services/log.h"
#include "engine/time/time.h"
#include "engine/tween/tween.h"
#include "game/board/block.h"
#include "game/board/grid.h"
#include "game/board/gum.h"
#include "game/input/input_manager.h"
#include "game/level/game_manager.h"
#include "game/level/registry.h"
#include "game/level/sliced_solve.h"
#include "game/level/solver.h"
#include "game/presentation/sound_manager.h"
#include "game/presentation/ui_manager.h"
#include "game/tray/inventory_manager.h"
#include "game/tray/inventory_slot.h"

namespace tw = engine::tween;

namespace {

// The marker: a shell a little larger than the block, pulsing while it shows.
constexpr float kMarkerScale = 1.12f;
constexpr float kMarkerPulse = 1.3f;
constexpr float kMarkerPulseTime = 0.45f;

bool InTrayUnmatched(const engine::Ref<Block>& b) { return b && b->isInInventory && !b->isMatched; }

// Whether the block holds a slot of the tray.
bool HoldsSlot(const InventoryManager& tray, const Block* block) {
  // The block's isInInventory flag is not enough: a block that reached a full tray carries it
  // without having a slot, so the slots themselves are searched.
  for (const auto& slot : tray.slots)
    if (slot && slot->IsOccupied() && slot->occupiedBlock.get() == block) return true;
  return false;
}

}  // namespace

// A new Ref member has to be added here as well, so that it is remapped with the others.
void RescueManager::Remap(const engine::CloneMap& m) {
  extraSlot.Remap(m);
  hintMarker.Remap(m);
  for (auto& b : lastTap_) b.Remap(m);
  hinted_.Remap(m);
}

// Dropping the search runs its destructor, which in the threaded build tells the worker to give up
// and joins it.
void RescueManager::OnDestroy() { search_.reset(); }

void RescueManager::OnFirstFrame() {
  // The replay taps for the player, who only watches.
  if (showMe) {
    InputManager::Instance()->StopInput();
    // Goes straight to Searching, past the Waiting state and its check for a settled board.
    StartSearch();
  }
}

void RescueManager::BlockLeft(Block* block, bool isGumBlock) {
  const int32_t frame = engine::Time::frameCount();
  // The blocks of one gum pull leave together, in one frame: they are one tap.
  if (isGumBlock && lastTapGum_ && frame == lastTapFrame_) {
    // Three gum blocks leaving in frame 120 give a lastTap_ of three; a plain tap afterwards
    // replaces them with one.
    lastTap_.emplace_back(block);
  } else {
    lastTap_.assign(1, engine::Ref<Block>(block));
  }
  // Updated after the test above, which compares this call with the one before it.
  lastTapFrame_ = frame;
  lastTapGum_ = isGumBlock;
  // These answers describe the position before this block left. A Waiting request is kept, because
  // its search has not started and will read the board as it then stands.
  if (hintStatus_ == HintStatus::Shown || hintStatus_ == HintStatus::NoLine || hintStatus_ == HintStatus::OutOfBudget)
    ClearHint();
}

bool RescueManager::undoAvailable() const { return Offered(Rescue::Undo); }

RescueState RescueManager::State() const {
  const GameManager* game = GameManager::Instance();
  const InventoryManager* tray = InventoryManager::Instance();
  RescueState s;
  s.levelOver = game->isLevelOver;
  s.lost = game->isLevelOver && !game->won();
  s.resolving = tray->isControlInProgress;
  s.gumPulling = game->isGumInProgress;
  // all_of is true for an empty list, hence the check for empty. One block of a gum pull that has
  // matched or has no slot rules out undo for the whole pull.
  s.lastTapInTray = !lastTap_.empty() && std::all_of(lastTap_.begin(), lastTap_.end(), [tray](const auto& b) {
    return InTrayUnmatched(b) && HoldsSlot(*tray, b.get());
  });
  // With no extra slot set, it reports as used, so a scene can leave it out.
  s.extraSlotUsed = extraSlotUsed_ || !extraSlot;
  s.revived = revived_;
  s.hintShown = hintStatus_ == HintStatus::Shown;
  s.hintSearching = hintStatus_ == HintStatus::Waiting || hintStatus_ == HintStatus::Searching;
  s.showMe = showMe;
  for (const auto& slot : tray->slots) s.trayBlocks += slot && slot->IsOccupied();
  return s;
}

bool RescueManager::Offered(Rescue rescue) const { return RescueOffered(rescue, State()); }

bool RescueManager::Buyable(Rescue rescue) const {
  return RescueBuyable(rescue, State(), Registry::MoneyCount(), prices.Of(rescue));
}

void RescueManager::Undo() {
  // The order matters: a rescue that is refused must not reach SpendMoney, and SpendMoney checks
  // the stored money again as it takes the price.
  if (!Buyable(Rescue::Undo) || !Registry::SpendMoney(prices.undo)) return;
  std::vector<Block*> blocks;
  for (const auto& b : lastTap_) blocks.push_back(b.get());
  // From here State reports no last tap until another block leaves, so the same tap cannot be
  // undone twice.
  lastTap_.clear();
  ClearHint();
  InventoryManager::Instance()->ReturnToGrid(blocks);
  SoundManager::Instance()->PlaySound(SoundType::Button);
  UIManager::Instance()->RefreshMoney();
}

void RescueManager::BuyExtraSlot() {
  if (!Buyable(Rescue::ExtraSlot) || !Registry::SpendMoney(prices.extraSlot)) return;
  extraSlotUsed_ = true;
  InventoryManager::Instance()->AddSlot(extraSlot.get());
  if (showExtraSlot) showExtraSlot();
  // A hint found for seven slots may not be the line for eight.
  ClearHint();
  SoundManager::Instance()->PlaySound(SoundType::Button);
  UIManager::Instance()->RefreshMoney();
}

void RescueManager::Revive() {
  if (!Buyable(Rescue::Revive) || !Registry::SpendMoney(prices.revive)) return;
  revived_ = true;
  InventoryManager* tray = InventoryManager::Instance();
  int32_t occupied = 0;
  for (const auto& slot : tray->slots) occupied += slot && slot->IsOccupied();
  std::vector<Block*> blocks;
  // The slots are used without a check, so ReviveReturns must give only indices of occupied slots.
  // The blocks are collected before ReturnToGrid changes the tray.
  for (int32_t i : ReviveReturns(occupied)) blocks.push_back(tray->slots[i]->occupiedBlock.get());
  tray->ReturnToGrid(blocks);
  // A block that reached the full tray after the loss (the testers' second pointer still
  // taps then) took no slot: it goes home too, or play would go on without it.
  for (const auto& ref : GameManager::Instance()->allBlocks) {
    Block* b = ref.get();
    if (!b || !b->isInInventory || b->isMatched) continue;
    const bool inSlot = std::any_of(tray->slots.begin(), tray->slots.end(),
                                    [b](const auto& slot) { return slot && slot->occupiedBlock.get() == b; });
    if (!inSlot) b->GoToGrid();
  }
  // The tap that led to the loss can no longer be undone once the tray has been partly emptied.
  lastTap_.clear();
  GameManager::Instance()->ContinueAfterLoss();
  UIManager::Instance()->RefreshMoney();
}

void RescueManager::AskHint() {
  if (!Buyable(Rescue::Hint)) return;
  // Waits for a settled board; the price is taken when a cell is marked.
  hintStatus_ = HintStatus::Waiting;
  SoundManager::Instance()->PlaySound(SoundType::Button);
}

void RescueManager::ShowMe() {
  // The callback is checked before the price is taken: without it there is no replay to pay for.
  if (!Buyable(Rescue::ShowMe) || !startShowMe) return;
  if (!Registry::SpendMoney(prices.showMe)) return;
  SoundManager::Instance()->PlaySound(SoundType::Button);
  startShowMe();
}

void RescueManager::Skip() {
  if (!showMe) return;
  // Stops StepReplay and turns showMeRunning false, even if the scene stays alive for a while
  // after endShowMe.
  showMeEnded_ = true;
  search_.reset();
  SoundManager::Instance()->PlaySound(SoundType::Button);
  if (endShowMe) endShowMe();
}

// While the tray resolves or gum is being pulled, blocks are between states, and a board read then
// would not be a position the solver can play from.
bool RescueManager::Settled() const {
  const GameManager* game = GameManager::Instance();
  return !InventoryManager::Instance()->isControlInProgress && !game->isGumInProgress;
}

std::optional<engine::IVec3> RescueManager::hintCell() const {
  if (hintStatus_ != HintStatus::Shown || !hinted_ || !hinted_->occupiedGrid) return std::nullopt;
  return hinted_->occupiedGrid->gridIndex;
}

void RescueManager::ClearHint() {
  hintStatus_ = HintStatus::None;
  hinted_.reset();
  // The replay keeps its search object, since it clears the marker before every tap.
  if (!showMe) search_.reset();
  if (engine::GameObject* marker = hintMarker.get()) {
    // The pulse loops without end, so it has to be killed here. The marker is then detached so
    // that it does not travel with the block to the tray.
    tw::KillTarget(marker->transform());
    marker->SetActive(false);
    marker->transform()->SetParent(nullptr, false);
  }
}

void RescueManager::ShowHintOn(const engine::IVec3& cell) {
  Block* block = nullptr;
  for (const auto& b : GameManager::Instance()->allBlocks)
    if (b && b->occupiedGrid && b->occupiedGrid->gridIndex == cell && !b->isInInventory && !b->isMatched)
      block = b.get();
  if (!block) {
    // hinted_ is left untouched. In the replay it is already empty at this point, which StepReplay
    // takes as the sign to stop.
    hintStatus_ = HintStatus::None;
    return;
  }
  hinted_ = engine::Ref<Block>(block);
  hintStatus_ = HintStatus::Shown;
  if (engine::GameObject* marker = hintMarker.get()) {
    engine::Transform* t = marker->transform();
    // A child of the block, so it turns with the heap.
    t->SetParent(block->transform(), false);
    // The local values are set afresh because the last pulse may have been killed halfway, leaving
    // the marker at any scale between 1.12 and 1.3.
    t->setLocalPosition(engine::Vec3(0));
    t->setLocalRotation(engine::Quat(1, 0, 0, 0));
    t->setLocalScale(engine::Vec3(kMarkerScale));
    marker->SetActive(true);
    tw::Scale(t, engine::Vec3(kMarkerPulse), kMarkerPulseTime).SetLoops(-1, tw::LoopType::Yoyo);
  }
}

BoardSimulation RescueManager::CurrentBoard() {
  const GameManager* game = GameManager::Instance();
  const InventoryManager* tray = InventoryManager::Instance();
  std::vector<BoardBlock> blocks;
  // Blocks in the tray and matched blocks are passed on too, with onBoard false.
  for (const auto& ref : game->allBlocks) {
    const Block* b = ref.get();
    if (!b) continue;
    BoardBlock bb;
    bb.symbol = b->blockType;
    bb.cell = b->occupiedGrid ? b->occupiedGrid->gridIndex : engine::IVec3(0);
    bb.heldBy = b->feature ? b->featureType : FeatureType::None;
    // The cast gives null for a block without a feature or with another kind, so both gum fields
    // are then false.
    const auto* gum = dynamic_cast<const Gum*>(b->feature.get());
    bb.carriesGum = gum != nullptr;
    bb.gumFinished = gum && gum->finished;
    bb.onBoard = !b->isInInventory && !b->isMatched;
    blocks.push_back(bb);
  }
  std::vector<BlockType> inTray;
  for (const auto& slot : tray->slots)
    if (slot && slot->IsOccupied()) inTray.push_back(slot->occupiedBlock->blockType);
  const engine::IVec3 size = game->currentLevel ? game->currentLevel->gridLength : engine::IVec3(0);
  return BoardSimulation(std::move(blocks), size, TraySimulation(game->levelObjectives, tray->slotCount, inTray));
}

// A search from the heap and tray as they stand, sliced over at most searchFrames frames.
void RescueManager::StartSearch() {
  // With the defaults the budget is 4000 * 60 = 240000 states, 4000 for each Step. The factors are
  // widened to size_t before multiplying, so large settings do not overflow int32.
  search_ = std::make_shared<SlicedSolve>(
      CurrentBoard(),
      SolveOptions{.slotCount = InventoryManager::Instance()->slotCount,
                   .budget = static_cast<size_t>(statesPerFrame) * static_cast<size_t>(searchFrames)},
      static_cast<size_t>(statesPerFrame));
  hintStatus_ = HintStatus::Searching;
}

void RescueManager::StepSearch() {
  if (hintStatus_ == HintStatus::Waiting) {
    // The request stays in Waiting while the level is over, so it can still start after a revive.
    if (!Settled() || GameManager::Instance()->isLevelOver) return;
    StartSearch();
  }
  if (hintStatus_ != HintStatus::Searching || !search_) return;
  if (!search_->Step()) return;
  // Copied out first, because the reset below destroys the search.
  const SolveResult result = search_->result();
  if (!showMe) search_.reset();
  if (result.verdict == Verdict::Winnable && !result.line.empty()) {
    if (showMe) {
      line_ = result.line;
      nextTap_ = 0;
      // With the default interval of 1.2 the first tap comes 0.6 seconds from now, which leaves
      // time to mark its block.
      nextTapAt_ = engine::Time::time() + showMeTapInterval * 0.5f;
      hintStatus_ = HintStatus::None;
      return;
    }
    // The hint takes effect when its cell is marked: the price goes now.
    if (GameManager::Instance()->isLevelOver || !Registry::SpendMoney(prices.hint)) {
      // The level ended during the search, or the money no longer covers the price: the hint is
      // dropped and nothing is charged.
      hintStatus_ = HintStatus::None;
      return;
    }
    ShowHintOn(result.line.front());
    UIManager::Instance()->RefreshMoney();
  } else {
    hintStatus_ = result.verdict == Verdict::NotWinnable ? HintStatus::NoLine : HintStatus::OutOfBudget;
    engine::Log::Info(std::string("Hint: ") +
                      (hintStatus_ == HintStatus::NoLine ? "no winning line from here" : "no line within the budget"));
  }
}

// One tap of the line each time the tray has settled and the interval has passed; the
// block to be tapped is marked for the half interval before.
void RescueManager::StepReplay() {
  if (!showMe || showMeEnded_ || line_.empty()) return;
  GameManager* game = GameManager::Instance();
  if (game->isLevelOver || nextTap_ >= line_.size()) return;
  if (!Settled()) {
    // Holds the tap until at least half an interval after settling. After a tap at 10.0 the next
    // is due at 11.2; if the tray is still busy at 10.9 it moves to 11.5, but if it was last busy
    // at 10.3 it stays at 11.2.
    nextTapAt_ = std::max(nextTapAt_, engine::Time::time() + showMeTapInterval * 0.5f);
    return;
  }
  // Marks once per tap; marking again each frame would keep restarting the pulse.
  if (hintStatus_ != HintStatus::Shown) ShowHintOn(line_[nextTap_]);
  if (engine::Time::time() < nextTapAt_) return;
  // Taken before ClearHint, which empties hinted_.
  Block* block = hinted_.get();
  ClearHint();
  ++nextTap_;
  nextTapAt_ = engine::Time::time() + showMeTapInterval;
  if (!block) {
    engine::Log::Warning("Show me: no block where the line taps next; the replay stops");
    // An empty line makes StepReplay return at its first check from now on.
    line_.clear();
    return;
  }
  InventoryManager::Instance()->addingCount = 1;
  block->GoToInventory(false);
}

void RescueManager::OnFrame() {
  // The search goes first, so a line found in this frame can have its first block marked in the
  // same frame.
  StepSearch();
  StepReplay();
  // A marked block that left by other means (a revive, the key B) no longer marks.
  if (hintStatus_ == HintStatus::Shown && (!hinted_ || hinted_->isInInventory || hinted_->isMatched)) ClearHint();
}
