#pragma once
// A solver over the game's own rules: it plays a level with BoardSimulation (the same
// rule functions the scene's components call) and searches every line of taps.
//
// What a player can tap (kTapModel) is part of the search: the heap turns freely and
// the camera can stand anywhere around it, so a block can be tapped when one of its six
// faces looks on an empty cell or out of the lattice; a block walled in on all six
// sides cannot be tapped until a neighbour leaves. A closed barrel only knocks, so it
// is never a move.
//
// Answers:
//  - winnable, with a winning line of taps (cells in order);
//  - not winnable, proven by exhausting the states, with the reason;
//  - unknown, when the state budget ran out first, with how far the search got.
//
// Equivalent states are searched once: a state is the set of blocks still on the
// board, the closed barrels, the finished gums, the tray in tray order and the counts
// still to match. States are remembered by a 128-bit fingerprint.
//
// The game asks it for hints; the level checker adds the difficulty figures
// (tools/levelcheck/solver.h).
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "game/level/level_types.h"
#include "game/level/tray_simulation.h"

inline constexpr const char* kTapModel =
    "A block can be tapped when a ray from some camera position the orbit can reach hits it first. "
    "The orbit has no limits and the camera stands outside the heap, so the heap can be seen from "
    "every side: a block can be tapped when one of its six faces looks on an empty cell or out of "
    "the lattice. A block walled in on all six sides cannot be tapped until a neighbour leaves. "
    "Tapping a closed barrel only knocks, so it is never a move.";

// The tap model: block i of the board is a move.
bool IsMove(const BoardSimulation& board, size_t i);

enum class Verdict { Winnable, NotWinnable, Unknown };

const char* VerdictName(Verdict verdict);

struct SolveOptions {
  int32_t slotCount = kDefaultTraySlotCount;
  // Free slots the line must keep at the fullest moment of every tap (0: the tray may fill).
  int32_t reserve = 0;
  // States searched before the answer is "unknown".
  size_t budget = 2'000'000;
  // Called before each state is searched (a caller that runs the search in slices waits
  // here); may throw to abandon the search.
  std::function<void()> onState;
};

struct SolveResult {
  Verdict verdict = Verdict::Unknown;
  std::vector<engine::IVec3> line;  // the winning taps, when winnable
  int32_t fewestFreeSlots = 0;      // along `line`
  size_t states = 0;                // distinct states searched
  std::string reason;               // why not winnable, or how far an unknown search got
};

// Solves the level from its start.
SolveResult Solve(const LevelDefinition& level, const SolveOptions& options = {});
// Solves from a position in play.
SolveResult SolveFrom(const BoardSimulation& board, const SolveOptions& options = {});

// Reasons a level cannot be won that need no search (an objective asking for more
// blocks than the level has, a symbol whose blocks cannot all be freed); empty when
// none is found.
std::string StaticReason(const BoardSimulation& board);
