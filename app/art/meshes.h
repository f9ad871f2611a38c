#pragma once
// The game's meshes, registered with the engine by name (engine::Mesh::Find), each built
// once at its first lookup and shared by every renderer that draws it.
//
// Rules:
//  - Sized for a block of size 1, centred on the block unless said otherwise.
//  - "Block": the unit cube with rounded edges (radius 0.12); each face's UVs run 0..1
//    over its flat part, so the symbol sits on the flat face and the rounding shows the
//    plain colour. Pictures stand upright on the sides as seen from outside. Grid lines
//    crowd toward the edges, where the rounding is.
//  - "Barrel": a bulging barrel around the y axis, 1.1 high, 0.56 in radius at its belly;
//    its sides' UVs run round (u) and up (v) over 0..1 (kept 2% inside the cell so
//    filtering never reaches a neighbour), its lids lie outside 0..1.
//  - "Strand": a strand from the origin along +z, length 1, thick at its root and thinner
//    at its tip. Blend shape "Stretch" draws it out thin and 25% longer.
//  - "Goo": a soft blob around a block, 1.16 across, a little flatter below. Blend shape
//    "Stretch" pulls it up tall and narrow.
//  - Triangles wind outward, as every mesh does.
#include <memory>

#include "engine/render/mesh.h"

namespace app {

inline constexpr const char* kBlockMesh = "Block";
inline constexpr const char* kBarrelMesh = "Barrel";
inline constexpr const char* kStrandMesh = "Strand";
inline constexpr const char* kGooMesh = "Goo";

// Registers the meshes above; registering again replaces them with equal new ones.
void RegisterMeshes();

}  // namespace app
