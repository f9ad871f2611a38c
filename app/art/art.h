#pragma once
// The game's art as the engine knows it: its meshes (meshes.h) and painted pictures
// (pictures.h), registered by name.
//
// Rules:
//  - RegisterArt registers everything once per process; later calls do nothing, so the
//    meshes found by name stay the same instances. It must run before a renderer is built
//    (the atlas is painted then) and before the scene is assembled.

namespace app {

void RegisterArt();

}  // namespace app
