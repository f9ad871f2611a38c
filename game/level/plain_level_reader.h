#pragma once
// The quick reader of level text: one pass over the bytes straight into a
// LevelDefinition, with no document, no key strings and no message building.
//
// It takes only text that is plainly a valid level: the level format's own fields,
// each at most once, keys and strings of printable ASCII without escapes, JSON
// numbers, true and false, JSON whitespace, and a level that keeps the limits and
// the level rules (every cell inside the lattice, one entry per cell, one objective
// per symbol). For anything else it returns nothing and the strict reader
// (ParseLevelTextStrictly) decides, so that every error and its message come from one
// place.
// Whatever it accepts reads exactly as the strict reader reads it.
#include <optional>
#include <string_view>

#include "game/level/level_types.h"

std::optional<LevelDefinition> ReadPlainLevel(std::string_view text);
