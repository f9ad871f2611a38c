#include "app/game_setup.h"

#include "app/runtime.h"

namespace app {

// Nothing yet: without a game scene the run stays in the "Boot" scene.
void InstallGame(Runtime&) {}

}  // namespace app
