// Random play through the real input path on the shipped assembly: random taps, drags,
// pinches and developer keys are queued as pointer and key events, and after every frame
// the board and the tray must be in a state the rules allow:
//
// - the occupied slots are a prefix of the tray, in tray order;
// - every block is exactly one of: on its cell, in one slot (flying there or arrived),
//   matched (vanishing, then switched off); a block that left its cell and found no slot
//   exists only once the level is over;
// - no switched-off block holds a slot, and no block holds two;
// - a level whose tray is full has ended.
//
// TAPHEAP_RANDOM_PLAY_ROUNDS (default 1) sets how many rounds run; each round plays every
// shipped level and a few small random levels with its own seed. TAPHEAP_RANDOM_PLAY_SEED
// sets the first seed. scripts/random-play.sh runs a long session.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "app/game_scene.h"
#include "engine/audio/audio.h"
#include "engine/core/game_object.h"
#include "engine/core/scene.h"
#include "engine/input/event_system.h"
#include "engine/input/input.h"
#include "engine/platform/frame_loop.h"
#include "engine/platform/screen.h"
#include "engine/render/camera.h"
#include "engine/services/analytics.h"
#include "engine/services/haptics.h"
#include "engine/storage/paths.h"
#include "engine/storage/store.h"
#include "engine/time/time.h"
#include "engine/ui/ui_controls.h"
#include "game/board/block.h"
#include "game/board/grid.h"
#include "game/level/game_manager.h"
#include "game/rules/rules.h"
#include "game/tray/inventory_manager.h"
#include "tests/game/game_fixture.h"
#include "support/sweep.h"

namespace {

namespace fs = std::filesystem;
using engine::IVec3;
using engine::Vec2;

int EnvInt(const char* name, int fallback) {
  const char* v = std::getenv(name);
  if (!v || !*v) return fallback;
  return std::atoi(v);
}

// A small level: 1 to 4 cells along each axis, symbols in threes, objectives on some of
// them, a few barrels and gums.
LevelDefinition RandomLevel(std::mt19937& rng) {
  auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  LevelDefinition level;
  level.gridLength = IVec3(pick(1, 4), pick(1, 3), pick(1, 4));
  std::vector<IVec3> cells;
  for (int x = 0; x < level.gridLength.x; ++x)
    for (int y = 0; y < level.gridLength.y; ++y)
      for (int z = 0; z < level.gridLength.z; ++z) cells.emplace_back(x, y, z);
  std::shuffle(cells.begin(), cells.end(), rng);
  const int triples = std::max<int>(1, static_cast<int>(cells.size()) / 3 - pick(0, 1));
  const int symbolCount = pick(1, 5);
  std::vector<int> perSymbol(kBlockTypeCount, 0);
  size_t next = 0;
  for (int t = 0; t < triples && next + 3 <= cells.size(); ++t) {
    const auto symbol = static_cast<BlockType>(pick(0, symbolCount - 1) * 2);
    perSymbol[static_cast<int>(symbol)] += 3;
    for (int k = 0; k < 3; ++k) {
      const int roll = pick(0, 9);
      const FeatureType feature = roll == 0 ? FeatureType::Barrel : roll == 1 ? FeatureType::Gum : FeatureType::None;
      level.levelDataList.push_back({{symbol, feature}, cells[next++]});
    }
  }
  for (int s = 0; s < kBlockTypeCount; ++s)
    if (perSymbol[s] > 0 && pick(0, 2) != 0)
      level.levelObjectiveList.push_back({static_cast<BlockType>(s), 3 * pick(1, perSymbol[s] / 3)});
  level.useCameraRotation = pick(0, 1) == 1;
  return level;
}

// Plays levels with random input on the shipped scene assembly (the engine set-up of
// the game fixture, but the scene exactly as the game builds it).
class RandomPlayTest : public gametest::GameTest {
 protected:
  void SetUp() override {
    GameTest::SetUp();
    shipped = app::LoadGameContent(TAPHEAP_CONTENT_DIR, {}, std::nullopt);
    shipped.devTools = true;  // the random input presses the testers' keys too
  }

  // The level is placed in the scene, so every reload (a win, a retry, the key N) plays it again.
  void LoadLevel(const LevelDefinition& level, const std::string& name) {
    content = shipped;
    content.levels.clear();
    content.placed = LevelFile{name, level};
    engine::SceneManager::Register(GameManager::kGameSceneIndex, "Game",
                                   [this](engine::Scene& scene) { app::BuildGameScene(scene, content); });
    engine::SceneManager::LoadNow(GameManager::kGameSceneIndex);
  }

  // One frame of random input, then the frame itself.
  void RandomFrame(std::mt19937& rng) {
    auto roll = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); };
    auto anywhere = [&] {
      const Vec2 size(static_cast<float>(engine::Screen::width()), static_cast<float>(engine::Screen::height()));
      return Vec2(std::uniform_real_distribution<float>(0, size.x)(rng),
                  std::uniform_real_distribution<float>(0, size.y)(rng));
    };
    auto onBlock = [&]() -> Vec2 {
      std::vector<Block*> blocks;
      for (Block* b : engine::FindAll<Block>())
        if (!b->isInInventory) blocks.push_back(b);
      engine::Camera* cam = engine::Camera::main();
      if (blocks.empty() || !cam) return anywhere();
      Block* b = blocks[roll(static_cast<int>(blocks.size()))];
      return Vec2(cam->WorldToScreenPoint(b->transform()->position()));
    };
    using engine::Input;
    using engine::PointerEventKind;

    if (pendingUp_ > 0 && --pendingUp_ == 0) {
      for (int id : down_) Input::QueuePointer(PointerEventKind::Up, id, pointerAt_);
      down_.clear();
    }
    const int r = roll(100);
    if (down_.empty() && r < 30) {  // a tap on a block, released now or a few frames later
      pointerAt_ = onBlock();
      Input::QueueMouse(pointerAt_);
      Input::QueuePointer(PointerEventKind::Down, 0, pointerAt_);
      down_ = {0};
      pendingUp_ = 1 + roll(4);
    } else if (down_.empty() && r < 36) {  // a drag that turns the heap
      pointerAt_ = anywhere();
      Input::QueueMouse(pointerAt_);
      Input::QueuePointer(PointerEventKind::Down, 0, pointerAt_);
      down_ = {0};
      pendingUp_ = 5 + roll(20);
    } else if (down_.empty() && r < 40) {  // a pinch with two fingers
      pointerAt_ = anywhere();
      Input::QueuePointer(PointerEventKind::Down, 1, pointerAt_);
      Input::QueuePointer(PointerEventKind::Down, 2, anywhere());
      down_ = {1, 2};
      pendingUp_ = 5 + roll(20);
    } else if (!down_.empty() && r < 70) {  // a held pointer moves
      pointerAt_ += Vec2(static_cast<float>(roll(61) - 30), static_cast<float>(roll(61) - 30));
      const int id = down_[roll(static_cast<int>(down_.size()))];
      if (id == 0) Input::QueueMouse(pointerAt_);
      Input::QueuePointer(PointerEventKind::Drag, id, pointerAt_);
    } else if (r == 70) {
      Input::QueueKey(engine::Key::B, true);
      keysUp_.push_back(engine::Key::B);
    } else if (r == 71 && roll(10) == 0) {  // the skip key, rarely: it reloads the level
      Input::QueueKey(engine::Key::N, true);
      keysUp_.push_back(engine::Key::N);
    } else if (r == 72) {
      Input::QueueKey(engine::Key::LeftControl, true);
      keysUp_.push_back(engine::Key::LeftControl);
    } else if (r == 73) {  // a result panel's control, if one is open
      engine::QueueClickOnUiControl(roll(2) ? "ContinueButton" : "RetryButton");
    } else if (!keysUp_.empty()) {
      for (engine::Key k : keysUp_) Input::QueueKey(k, false);
      keysUp_.clear();
    }
    engine::FrameLoop::Step(1.0 / 60);
  }

  // The rules' invariants over the live scene; empty when they hold.
  static std::string Violation() {
    GameManager* game = GameManager::Instance();
    InventoryManager* tray = InventoryManager::Instance();
    if (!game || !tray) return "no game scene";
    const auto& slots = tray->slots;

    // Occupied slots: a prefix, in tray order, each block in one slot only, none switched off.
    std::vector<Block*> inTray;
    bool gap = false;
    for (size_t i = 0; i < slots.size(); ++i) {
      if (!slots[i]->IsOccupied()) {
        gap = true;
        continue;
      }
      Block* b = slots[i]->occupiedBlock.get();
      if (gap) return fmt::format("slot {} is occupied after an empty slot", i);
      if (!b->gameObject()->activeInHierarchy()) return fmt::format("switched-off block in slot {}", i);
      if (std::find(inTray.begin(), inTray.end(), b) != inTray.end()) return "a block holds two slots";
      inTray.push_back(b);
    }
    if (TrayOrder(inTray, [](const Block* b) { return b->blockType; }) != inTray) return "tray is not in tray order";
    if (inTray.size() == slots.size() && !slots.empty() && !game->isLevelOver && !tray->isControlInProgress)
      return "the tray is full and nothing resolves it";
    if (!game->isLevelOver && !tray->isControlInProgress && tray->ControlMatch().first)
      return "a run of three waits at the front of a settled tray";

    // Every block in exactly one state.
    for (const auto& ref : game->allBlocks) {
      Block* b = ref.get();
      if (!b) continue;
      const bool onCell = b->occupiedGrid && b->occupiedGrid->occupiedBlock.get() == b;
      const bool inSlot = std::find(inTray.begin(), inTray.end(), b) != inTray.end();
      const int states = int(onCell) + int(inSlot) + int(b->isMatched);
      const std::string where = b->occupiedGrid ? fmt::format("({}, {}, {})", b->occupiedGrid->gridIndex.x,
                                                               b->occupiedGrid->gridIndex.y,
                                                               b->occupiedGrid->gridIndex.z)
                                                : std::string("?");
      if (states > 1)
        return fmt::format("block of cell {} is in {} states (cell {}, slot {}, matched {})", where, states, onCell,
                           inSlot, b->isMatched);
      if (onCell && b->isInInventory) return "block on its cell is marked in the tray, cell " + where;
      if (inSlot && !b->isInInventory) return "block in a slot is not marked in the tray, cell " + where;
      if (states == 0 && !game->isLevelOver) return "block of cell " + where + " is nowhere while play goes on";
      if (!b->gameObject()->activeSelf() && !b->isMatched) return "unmatched block switched off, cell " + where;
    }
    return {};
  }

  // Plays `frames` frames of random input and checks the invariants after each.
  void Play(const LevelDefinition& level, const std::string& name, uint32_t seed, int frames) {
    SCOPED_TRACE(fmt::format("{} with seed {}", name, seed));
    std::mt19937 rng(seed);
    down_.clear();
    keysUp_.clear();
    pendingUp_ = 0;
    engine::Input::Reset();
    LoadLevel(level, name);
    for (int f = 0; f < frames; ++f) {
      RandomFrame(rng);
      const std::string v = Violation();
      ASSERT_TRUE(v.empty()) << "frame " << f << ": " << v;
    }
  }

  app::GameContent shipped;
  app::GameContent content;
  std::vector<int> down_;
  std::vector<engine::Key> keysUp_;
  int pendingUp_ = 0;
  Vec2 pointerAt_{0};
};

TEST_F(RandomPlayTest, ShippedAndRandomLevelsKeepTheBoardAndTrayConsistentUnderRandomInput) {
  const int rounds = std::max(1, EnvInt("TAPHEAP_RANDOM_PLAY_ROUNDS", 1));
  const uint32_t firstSeed = static_cast<uint32_t>(EnvInt("TAPHEAP_RANDOM_PLAY_SEED", 1));
  for (int round = 0; round < rounds; ++round) {
    const uint32_t seed = firstSeed + static_cast<uint32_t>(round);
    for (size_t i = 0; i < shipped.levels.size(); i += tapheap_test::kSweepStride) {
      const LevelFile& lf = shipped.levels[i];
      Play(lf.definition, lf.path.filename().string(), seed, 900);
      if (HasFatalFailure()) return;
    }
    std::mt19937 levels(seed * 7919u);
    for (int i = 0; i < 8; ++i) {
      Play(RandomLevel(levels), fmt::format("random level {}", i), seed + 1000u * (i + 1), 600);
      if (HasFatalFailure()) return;
    }
  }
}

}  // namespace
