#pragma once
// Meshes of rounded shapes: the tray's slabs and the light block.
//
// A rounded slab: a rectangle with rounded corners in the xy plane, given a thickness
// along z and centred at the origin. The tray's bar and slot frames are made of it.
//
// A rounded block: the unit cube centred at the origin with its edges rounded, as the
// game draws its "Block" mesh (art/meshes.h), in a light form for blocks a few pixels across.
//
// Rules:
//  - The face toward -z (toward a camera that looks along +z) and the face toward +z are
//    flat; the rim's normals point outward in the xy plane, smooth around the corners.
//  - Triangles wind outward, as every mesh does.
//  - A radius of 0 gives square corners; a radius is clamped to half the smaller side.
//  - No texture coordinates on a slab: nothing is drawn on it but its colour.
//  - A block's points lie on the rounded cube of half size 0.5 and edge radius `radius`;
//    each face is flat inside 0.5 - radius and keeps the face's normal there; the edges
//    and corners take `bevelSegments` steps per face. Face UVs run 0..1 over the flat
//    part (the picture), outside it they fall outside 0..1 (the plain colour); pictures
//    stand upright on the sides and on the top and bottom as the renderer's cube has them.
#include <memory>

#include "engine/math/math.h"
#include "engine/render/mesh.h"

namespace app {

std::shared_ptr<engine::Mesh> RoundedSlab(engine::Vec2 size, float thickness, float radius, int cornerSegments = 6);

// 6 * (2 * bevelSegments + 1)^2 * 2 triangles: 108 with one step.
std::shared_ptr<engine::Mesh> RoundedBlock(float radius = 0.12f, int bevelSegments = 1);

}  // namespace app
