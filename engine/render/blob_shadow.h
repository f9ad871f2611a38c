#pragma once
// A soft dark disc on an invisible floor under a group of meshes, for scenes whose meshes
// cast no real shadows.
//
// Rules:
//  - It spans the mesh renderers in its own object's hierarchy (the object and everything
//    under it) that are enabled, active, cast shadows and are not carried by the main
//    camera. It is drawn while it is enabled, active and spans at least one of them.
//  - Its size comes from the renderers' positions (their pivots, not their boxes): the
//    disc lies `drop` below the lowest of them, centred under the middle of them, and is
//    `margin` wider than the wider of their spans along x and z.
//  - It is drawn after the opaque meshes and before the translucent ones, flat and
//    depth-tested, so meshes hide it and translucent meshes show it through.
//  - The settings are set when the object is built; changing them later is not marked as
//    a visible change. The renderers it spans mark their own changes.
#include "engine/core/component.h"
#include "engine/math/math.h"

namespace engine {

class BlobShadow final : public ComponentOf<BlobShadow> {
 public:
  BlobShadow() = default;
  float drop = 0.62f;
  float margin = 2.2f;
  Color color{0.05f, 0.08f, 0.2f, 0.28f};
  float softness = 0.9f;  // the fraction of the radius over which the edge fades out
};

}  // namespace engine
