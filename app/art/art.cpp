/*
 * Registers meshes, then pictures, under one once-flag that concurrent callers wait on.
 */
#include "app/art/art.h"

#include <mutex>

#include "app/art/meshes.h"
#include "app/art/pictures.h"

namespace app {

void RegisterArt() {
  static std::once_flag once;
  std::call_once(once, [] {
    RegisterMeshes();
    RegisterPictures();
  });
}

}  // namespace app
