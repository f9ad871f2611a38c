#pragma once
#include <string>

#include "engine/core/component.h"
#include "engine/math/math.h"

namespace engine {

// A view into the scene. Looks along its transform's forward (+z) with y up; the view
// covers the whole screen, so the aspect ratio is Screen width / height.
// Screen points are pixels with the origin at the bottom left; viewport points run 0..1.
class Camera final : public ComponentOf<Camera> {
 public:
  static constexpr const char* kMainCameraTag = "MainCamera";

  Camera() = default;

  float fieldOfView = 60;  // vertical, degrees
  float nearClipPlane = 0.3f;
  float farClipPlane = 1000;
  bool orthographic = false;
  float orthoHalfHeight = 5;  // half the view height in world units, when orthographic
  // Marks the main camera (as does the object tag "MainCamera").
  bool isMain = false;
  Color clearColor{0.19f, 0.3f, 0.47f, 1};

  // The first active, enabled camera of the active scene marked main, in creation order;
  // null when there is none. Found whether or not the camera's hooks have run yet.
  static Camera* main();

  float aspect() const;

  // A ray from the near plane through the pixel (z of a Vec3 is ignored).
  Ray ScreenPointToRay(Vec2 pixel) const;
  Ray ScreenPointToRay(Vec3 pixel) const { return ScreenPointToRay(Vec2(pixel)); }
  Ray ViewportPointToRay(Vec2 viewport) const;
  Ray ViewportPointToRay(Vec3 viewport) const { return ViewportPointToRay(Vec2(viewport)); }

  // x, y in pixels (origin bottom left); z = distance in front of the camera along its
  // view direction (negative behind it).
  Vec3 WorldToScreenPoint(Vec3 world) const;
  Vec3 WorldToViewport(Vec3 world) const;
  // The world point at z units in front of the camera under the pixel (x, y).
  Vec3 ScreenToWorld(Vec3 pixelAndDepth) const;
  Vec3 ViewportToWorld(Vec3 viewportAndDepth) const;
  static Vec3 ScreenToViewport(Vec3 pixel);
  static Vec3 ViewportToScreen(Vec3 viewport);

  // World to view space: the camera at the origin looking along +z, y up (left-handed).
  Mat4 viewMatrix() const;
  // View space to clip space for OpenGL (depth -1 at the near plane, +1 at the far plane).
  Mat4 projectionMatrix() const;
  Mat4 viewProjectionMatrix() const { return projectionMatrix() * viewMatrix(); }
  // World to world: moves each point along the view ray through `centre` by its depth
  // from `centre`, so that under this camera's perspective the object around `centre` looks
  // as if seen straight on: only its faces toward the camera show, centred where `centre`
  // projects and at the same size wherever it stands at that depth. Identity for an
  // orthographic camera or a centre not in front of the camera.
  Mat4 StraightOnMatrix(Vec3 centre) const;
  // The same in view space, around a view-space centre (a perspective camera's).
  static Mat4 StraightOnView(Vec3 viewCentre);

 private:
  // Half extents of the view at depth 1 (perspective) or absolute (orthographic).
  Vec2 HalfExtents() const;
  // View-space point for a viewport point at the given depth.
  Vec3 ViewPoint(Vec2 viewport, float depth) const;
};

}  // namespace engine
