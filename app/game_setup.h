#pragma once

namespace app {

class Runtime;

// Plugs the game into the runtime: its scenes (the game scene is build index 1), dump
// providers, script events, command-line options and frame hooks. Called by app::Main.
void InstallGame(Runtime& runtime);

}  // namespace app
