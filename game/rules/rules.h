#pragma once
// The rules of play, each stated once. The scene's components (game manager, tray,
// blocks, features) and the level checker's simulation call these same functions,
// so the checker cannot drift from the game.
//
//   tray_rules.h   tray order; the runs of three at the front; what an arrival does
//                  (placed or not, whether the tray resolves)
//   level_rules.h  which template a stored level index plays; counting a matched
//                  block against the objectives; the win and loss test
//   board_rules.h  barrels (which departures break them, a closed barrel only
//                  knocks) and gum (links, the depth-first pull sweep of the whole
//                  linked group, the arrivals the tray expects from it); picking
//                  (the first block a tap's ray meets; a walled-in block never)
//
// Everything here is pure: values and cell indices in, decisions out. Nothing reads
// the scene, plays a sound or starts a tween.
#include "game/rules/board_rules.h"
#include "game/rules/level_rules.h"
#include "game/rules/tray_rules.h"
