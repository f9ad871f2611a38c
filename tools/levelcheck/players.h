#pragma once
// Two players a person resembles, for the difficulty figures. Both play with
// BoardSimulation (the game's own rule functions) and tap only what the tap model allows
// (IsMove). Ties between equally good taps go to a seeded random choice, so a win rate
// over N plays with fixed seeds is reproducible.
//
//  - Greedy: takes a tap that wins at once; never one that loses at once while another
//    does not; otherwise the tap that leaves the fewest objective blocks still to match,
//    then the one that leaves the tray shortest, then one whose symbol is already in the
//    tray; the rest of the ties at random.
//  - Careful: looks ahead. It ranks the taps as the greedy player does and follows the
//    few best ones (kCarefulBreadth) up to kCarefulLookAhead taps deep, then takes the
//    tap whose line ends best: a win soonest, never a loss it can see coming, else the
//    position with the fewest objective blocks to match and the emptiest tray.
#include <cstdint>
#include <random>

#include "game/level/level_types.h"
#include "game/level/tray_simulation.h"

inline constexpr int kCarefulLookAhead = 3;  // taps, this one included
inline constexpr int kCarefulBreadth = 4;    // taps followed at each step of the look-ahead

enum class Player { Greedy, Careful };

const char* PlayerName(Player player);

// The player's next tap (a block index), or nullopt when no tap is a move.
std::optional<size_t> NextTap(Player player, const BoardSimulation& board, std::mt19937_64& random);

struct PlayStats {
  bool won = false;
  int32_t taps = 0;
  int32_t fullestTray = 0;  // blocks in the tray at its fullest moment
};

// One play from the level's start; play `index` of a series takes its own seed.
PlayStats PlayOnce(Player player, const LevelDefinition& level, uint64_t seed, int32_t index,
                   int32_t slotCount = kDefaultTraySlotCount);

// Share of `plays` seeded plays that win (0 to 1).
double WinRate(Player player, const LevelDefinition& level, int32_t plays, uint64_t seed = 1,
               int32_t slotCount = kDefaultTraySlotCount);
