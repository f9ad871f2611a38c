#pragma once
// A rounded slab: a rectangle with rounded corners in the xy plane, given a thickness
// along z and centred at the origin. The tray's bar and slot frames are made of it.
//
// Rules:
//  - The face toward -z (toward a camera that looks along +z) and the face toward +z are
//    flat; the rim's normals point outward in the xy plane, smooth around the corners.
//  - Triangles wind outward, as every mesh does.
//  - A radius of 0 gives square corners; a radius is clamped to half the smaller side.
//  - No texture coordinates: nothing is drawn on it but its colour.
#include <memory>

#include "engine/math/math.h"
#include "engine/render/mesh.h"

namespace app {

std::shared_ptr<engine::Mesh> RoundedSlab(engine::Vec2 size, float thickness, float radius, int cornerSegments = 6);

}  // namespace app
