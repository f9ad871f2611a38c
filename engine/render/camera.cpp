/*
 * Converts points between world, viewport and screen space, casts rays and builds the matrices
 * used for drawing. HalfExtents feeds both the point conversions and projectionMatrix, so a ray
 * through a pixel meets what is drawn there. Nothing is cached: each call reads the transform, the
 * lens fields and the screen size as they are at that moment.
 */
#include "engine/render/camera.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/core/game_object.h"
#include "engine/core/scene.h"
#include "engine/platform/screen.h"

namespace engine {


Camera* Camera::main() {
  if (!SceneManager::HasActive()) return nullptr;
  // A search of the scene, not a list kept by the enable hooks: while the scene starts,
  // components created before the camera look it up before its own hooks have run.
  for (Camera* c : SceneManager::Active().FindAll<Camera>())
    if (c->isActiveAndEnabled() && (c->isMain || c->gameObject()->tag == kMainCameraTag)) return c;
  return nullptr;
}

float Camera::aspect() const { return static_cast<float>(Screen::width()) / static_cast<float>(Screen::height()); }

Vec2 Camera::HalfExtents() const {
  if (orthographic) return {orthoHalfHeight * aspect(), orthoHalfHeight};
  // At 60 degrees this is tan 30, about 0.577: the view reaches that far up and down at depth 1,
  // and ViewPoint scales it by the depth.
  float h = std::tan(Deg2Rad(fieldOfView) * 0.5f);
  return {h * aspect(), h};
}

Vec3 Camera::ViewPoint(Vec2 viewport, float depth) const {
  Vec2 ndc = viewport * 2.0f - 1.0f;
  Vec2 half = HalfExtents();
  if (orthographic) return {ndc.x * half.x, ndc.y * half.y, depth};
  return {ndc.x * half.x * depth, ndc.y * half.y * depth, depth};
}

Ray Camera::ViewportPointToRay(Vec2 viewport) const {
  const Transform* t = transform();
  Vec3 nearPoint = ViewPoint(viewport, nearClipPlane);
  // Orthographic rays all run parallel to the view direction; perspective rays fan out from the
  // eye, which is the view-space origin, so the near point is also the direction.
  Vec3 dir = orthographic ? kForward : glm::normalize(nearPoint);
  Quat r = t->rotation();
  return Ray{t->position() + r * nearPoint, glm::normalize(r * dir)};
}

Ray Camera::ScreenPointToRay(Vec2 pixel) const {
  return ViewportPointToRay(Vec2(ScreenToViewport(Vec3(pixel, 0))));
}

Vec3 Camera::WorldToViewport(Vec3 world) const {
  const Transform* t = transform();
  Vec3 v = glm::inverse(t->rotation()) * (world - t->position());
  Vec2 half = HalfExtents();
  // Only perspective divides by depth. A point behind the camera has a negative depth that mirrors
  // its x and y, so check the returned z before using them.
  Vec2 ndc = orthographic ? Vec2(v.x / half.x, v.y / half.y) : Vec2(v.x / (v.z * half.x), v.y / (v.z * half.y));
  return {(ndc.x + 1) * 0.5f, (ndc.y + 1) * 0.5f, v.z};
}

Vec3 Camera::WorldToScreenPoint(Vec3 world) const { return ViewportToScreen(WorldToViewport(world)); }

Vec3 Camera::ViewportToWorld(Vec3 viewportAndDepth) const {
  const Transform* t = transform();
  return t->position() + t->rotation() * ViewPoint(Vec2(viewportAndDepth), viewportAndDepth.z);
}

Vec3 Camera::ScreenToWorld(Vec3 pixelAndDepth) const {
  return ViewportToWorld(ScreenToViewport(pixelAndDepth));
}

Vec3 Camera::ScreenToViewport(Vec3 pixel) {
  return {pixel.x / static_cast<float>(Screen::width()), pixel.y / static_cast<float>(Screen::height()), pixel.z};
}

Vec3 Camera::ViewportToScreen(Vec3 viewport) {
  return {viewport.x * static_cast<float>(Screen::width()), viewport.y * static_cast<float>(Screen::height()),
          viewport.z};
}

Mat4 Camera::viewMatrix() const {
  // Rotation and translation only: the camera's scale does not distort the view.
  const Transform* t = transform();
  Mat4 rInv = glm::mat4_cast(glm::inverse(t->rotation()));
  Mat4 m = rInv;
  // The translation has to be rotated too, since the view turns the world after moving the camera
  // to the origin.
  m[3] = rInv * Vec4(-t->position(), 1);
  return m;
}

Mat4 Camera::projectionMatrix() const {
  float n = nearClipPlane, f = farClipPlane;
  Vec2 half = HalfExtents();
  Mat4 p(0.0f);
  if (orthographic) {
    p[0][0] = 1 / half.x;
    p[1][1] = 1 / half.y;
    p[2][2] = 2 / (f - n);
    p[3][2] = -(f + n) / (f - n);
    p[3][3] = 1;
  } else {
    // Clip w = view z, because the camera looks along +z.
    p[0][0] = 1 / half.x;
    p[1][1] = 1 / half.y;
    // These two terms give -1 and +1 after the divide by w. With n = 1 and f = 3 they are 2 and
    // -3: depth 1 gives -1 / 1 and depth 3 gives 3 / 3.
    p[2][2] = (f + n) / (f - n);
    p[3][2] = -2 * f * n / (f - n);
    p[2][3] = 1;
  }
  return p;
}

Mat4 Camera::StraightOnView(Vec3 c) {
  // The shear divides by the centre's depth, so a centre at or behind the eye leaves the view
  // unchanged.
  if (c.z <= 1e-6f) return Mat4(1.0f);
  // p + (p.z - c.z) * (c.x / c.z, c.y / c.z, 0).
  Mat4 shear(1.0f);
  // Matrices are indexed by column, so column 2 adds a share of z to x and y, and column 3 takes
  // it away again at the centre's depth. For a centre of (2, 0, 4), x gains 0.5 per unit of z less
  // 2: the centre stays put and a point one unit deeper moves right by 0.5.
  shear[2][0] = c.x / c.z;
  shear[2][1] = c.y / c.z;
  shear[3][0] = -c.x;
  shear[3][1] = -c.y;
  return shear;
}

Mat4 Camera::StraightOnMatrix(Vec3 centre) const {
  if (orthographic) return Mat4(1.0f);
  const Mat4 view = viewMatrix();
  return glm::inverse(view) * StraightOnView(Vec3(view * Vec4(centre, 1))) * view;
}

}  // namespace engine
