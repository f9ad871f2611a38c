#pragma once
// The solver lives with the game, which asks it for hints; the tools use it from there.
#include "game/level/solver.h"
