#pragma once
// The solver's search lives with the game (game/level/solver.h), which asks it for hints;
// the level checker adds the difficulty figures (players.h for the two players):
//  - the win rates of the greedy and the careful player over seeded plays;
//  - the tray's fullest point along the best line: the line that keeps the tray emptiest
//    at its fullest moments (after the arrivals of a tap, before its match vanishes);
//  - the search's effort: states searched to prove the level against the taps of the
//    line found (equal when the search never had to back up).
#include <cstddef>
#include <cstdint>

#include "game/level/solver.h"

struct FigureOptions {
  int32_t slotCount = kDefaultTraySlotCount;
  int32_t plays = 100;  // per player
  uint64_t seed = 1;
  size_t budget = 50'000;  // per search the figures run
};

struct Figures {
  double greedyWin = 0;        // 0 to 1
  double carefulWin = 0;       // 0 to 1
  int32_t trayPeak = -1;       // blocks in the tray at its fullest along the best line; -1: no line known
  size_t states = 0;           // states the proof searched
  size_t taps = 0;             // taps of the line it found
};

// `proof`: the level's solve, whose states and line give the search effort.
Figures MeasureDifficulty(const LevelDefinition& level, const SolveResult& proof, const FigureOptions& options = {});
