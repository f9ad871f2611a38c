#include <algorithm>

#include "tools/levelcheck/players.h"
#include "tools/levelcheck/solver.h"

Figures MeasureDifficulty(const LevelDefinition& level, const SolveResult& proof, const FigureOptions& options) {
  Figures figures;
  figures.greedyWin = WinRate(Player::Greedy, level, options.plays, options.seed, options.slotCount);
  figures.carefulWin = WinRate(Player::Careful, level, options.plays, options.seed, options.slotCount);
  figures.states = proof.states;
  figures.taps = proof.line.size();
  const BoardSimulation start = BoardSimulation::FromLevel(level, options.slotCount);

  // The best line: raise the free slots the line must keep until no line is found.
  SolveOptions solve{options.slotCount, 0, options.budget};
  SolveResult best = proof.verdict == Verdict::Winnable ? proof : SolveFrom(start, solve);
  if (best.verdict == Verdict::Winnable) {
    int32_t fewestFree = best.fewestFreeSlots;
    // A match needs its three in the tray at once, so no line keeps more than slots - 3 free.
    while (fewestFree + 1 <= options.slotCount - 3) {
      solve.reserve = fewestFree + 1;
      const SolveResult roomier = SolveFrom(start, solve);
      if (roomier.verdict != Verdict::Winnable) break;
      fewestFree = std::max(roomier.fewestFreeSlots, solve.reserve);
    }
    figures.trayPeak = options.slotCount - fewestFree;
  }
  return figures;
}
