/*
 * Draws the active scene through one camera: solid meshes, blob shadows, translucent meshes, then
 * particles. DrawWorld sorts renderers into two sets, the world and what the camera carries, and
 * gives each its own slice of the depth range, so that a carried object is not cut by a wall it
 * pokes into. Rigid meshes are grouped into instanced draws; skinned ones are baked to world-space
 * vertices by AddSkinned and sent through DrawDynamic. Shadows and particles share DrawSprites.
 * The helpers change common GL state (program, blending, depth mask, depth range), so the order of
 * the steps matters.
 */
#include "engine/render/gl/gl_renderer_impl.h"

#include <algorithm>

#include "engine/core/scene.h"
#include "engine/render/blob_shadow.h"
#include "engine/render/camera.h"
#include "engine/render/light.h"
#include "engine/render/material.h"
#include "engine/render/mesh.h"
#include "engine/render/particle_system.h"
#include "engine/render/renderer.h"

namespace engine {

using namespace gl_detail;

// What one material paints: its colour (or base colour) and the atlas rectangle of its main texture.
std::pair<Vec4, Vec4> GlRenderer::Impl::Surface(const std::shared_ptr<Material>& m) const {
  // The base colour counts only when the material has no plain colour property. Without a
  // material, the default Color and an all-zero rectangle are used.
  Color col = m ? (m->HasProperty(Material::kBaseColor) && !m->HasProperty(Material::kColor) ? m->GetColor(Material::kBaseColor) : m->color()) : Color{};
  return {Vec4(col.r, col.g, col.b, col.a), m ? UvOf(m->mainTexture()) : Vec4(0)};
}

namespace {

// The world matrix of something the camera carries, seen straight on (Camera::StraightOnView).
// Built from the local steps below the camera, so the straight-on part does not pick up
// the rounding of the camera's own turn.
Mat4 CarriedStraightOn(const Camera& cam, const Transform& t) {
  const Transform* camT = cam.transform();
  Mat4 rel(1.0f);
  // Each parent's step is multiplied on the left, so `rel` ends as the matrix from the object's
  // space to the camera's. The object must be below the camera; otherwise the walk runs on to the
  // root and `rel` is no longer relative to the camera.
  for (const Transform* at = &t; at && at != camT; at = at->parent())
    rel = glm::translate(Mat4(1.0f), at->localPosition()) * glm::mat4_cast(at->localRotation()) *
          glm::scale(Mat4(1.0f), at->localScale()) * rel;
  const Mat4 camWorld = glm::translate(Mat4(1.0f), camT->position()) * glm::mat4_cast(camT->rotation());
  // The fourth column of `rel` is the object's offset from the camera, which picks the correction.
  // An orthographic camera has parallel view rays and needs none.
  return cam.orthographic ? camWorld * rel : camWorld * Camera::StraightOnView(Vec3(rel[3])) * rel;
}

}  // namespace

// Appends one renderer's current pose to a batch that others may share. `place` is applied after
// the renderer's own world matrix; the identity leaves it where it stands. The renderer must have
// a mesh, which DrawWorld checks first.
void GlRenderer::Impl::AddSkinned(SkinnedMeshRenderer& r, SkinnedBatch& batch, const Mat4& place) {
  r.BakeMesh(bakedVerts, bakedNormals);
  const Mat4 model = place * r.transform()->localToWorldMatrix();
  // The inverse transpose keeps normals at right angles to their surface under uneven scale; the
  // model matrix alone would tilt them.
  const glm::mat3 normalMatrix = glm::transpose(glm::inverse(glm::mat3(model)));
  // Mesh indices count from zero, so they are moved past the vertices already in the batch: with
  // 100 there, index 5 becomes 105.
  const uint32_t base = static_cast<uint32_t>(batch.verts.size());
  const auto& uv = r.mesh->uv;
  for (size_t i = 0; i < bakedVerts.size(); ++i) {
    Vec3 n = normalMatrix * bakedNormals[i];
    // A normal too short to normalise becomes straight up instead of NaN, and a vertex beyond the
    // end of the uv list gets (-1, -1).
    batch.verts.push_back({Vec3(model * Vec4(bakedVerts[i], 1)), glm::length(n) > 1e-12f ? glm::normalize(n) : Vec3(0, 1, 0),
                           i < uv.size() ? uv[i] : Vec2(-1)});
  }
  for (uint32_t t : r.mesh->triangles)
    if (t < bakedVerts.size()) batch.indices.push_back(base + t);
}

void GlRenderer::Impl::DrawWorld(Camera& cam) {
  Scene& scene = SceneManager::Active();
  Transform* camTransform = cam.transform();
  // Index 0: the world; 1: renderers under the camera, which move with it.
  PassItems passes[2];
  const Vec3 eye = camTransform->position(), viewForward = camTransform->forward();
  float carriedDepth = 0;  // how far along the view the camera's pass reaches
  std::vector<ShadowDisc> shadows = Shadows(scene, camTransform);
  GLint viewport[4] = {};
  // The picture's size is read back from GL, so the caller must have set the viewport before this.
  glGetIntegerv(GL_VIEWPORT, viewport);
  for (const VisibleMesh& v : visibility.Collect(scene, cam, Vec2(viewport[2], viewport[3]))) {
    const GpuMesh* gpu = GpuFor(*v.mesh);
    if (!gpu) continue;
    const bool carried = v.renderer->transform()->IsChildOf(camTransform);
    if (carried) carriedDepth = std::max(carriedDepth, ViewReach(*v.renderer, eye, viewForward));
    auto [color, uvRect] = Surface(v.renderer->sharedMaterial());
    // What the camera carries is seen straight on: a box off the view's axis shows its
    // front face only, square, wherever it stands at one depth.
    MeshInstance inst{carried ? CarriedStraightOn(cam, *v.renderer->transform())
                              : v.renderer->transform()->localToWorldMatrix(),
                      color, uvRect};
    bool translucent = color.w < 0.999f;
    // Colour and atlas rectangle travel with each instance, so renderers with different materials
    // still share a draw if they have the same mesh and the same translucency. `carried` serves as
    // the index of the pass.
    auto& b = passes[carried].batches[{translucent, gpu}];
    b.gpu = gpu;
    b.instances.push_back(inst);
  }
  // These do not go through visibility.Collect: each enabled one with triangles is baked and
  // drawn, in view or not.
  for (SkinnedMeshRenderer* r : scene.FindAll<SkinnedMeshRenderer>()) {
    if (!r->enabled() || !r->mesh || r->mesh->triangles.empty()) continue;
    const bool carried = r->transform()->IsChildOf(camTransform);
    if (carried) carriedDepth = std::max(carriedDepth, ViewReach(*r, eye, viewForward));
    PassItems& pass = passes[carried];
    std::shared_ptr<Material> m = r->sharedMaterial();
    auto [color, uvRect] = Surface(m);
    // One batch per material and translucency, because a skinned batch has a single colour and
    // atlas rectangle. skinnedKeys and skinned run in parallel, so a key's position is also its
    // batch's index.
    std::pair<const Material*, bool> key{m.get(), color.w < 0.999f};
    auto at = std::find(pass.skinnedKeys.begin(), pass.skinnedKeys.end(), key);
    if (at == pass.skinnedKeys.end()) {
      pass.skinnedKeys.push_back(key);
      pass.skinned.push_back({color, uvRect, {}, {}});
      // push_back may have moved the keys, so the iterator is taken anew.
      at = pass.skinnedKeys.end() - 1;
    }
    // AddSkinned multiplies `place` by the renderer's world matrix; the inverse here cancels that
    // matrix and leaves just the straight-on one.
    AddSkinned(*r, pass.skinned[at - pass.skinnedKeys.begin()],
               carried ? CarriedStraightOn(cam, *r->transform()) * glm::inverse(r->transform()->localToWorldMatrix())
                       : Mat4(1.0f));
  }
  Mat4 viewProj = cam.viewProjectionMatrix();
  // Default light for a scene without an enabled directional one. It is turned with the camera, so
  // it falls from the same side of the view wherever the camera looks.
  Vec3 lightDir = glm::normalize(camTransform->rotation() * kViewLightDir);
  Vec3 lightColor(0.75f), ambient(0.45f);
  for (Light* l : scene.FindAll<Light>()) {
    if (!l->enabled() || l->type != LightType::Directional) continue;
    // The shader's direction points towards the light, hence the minus sign. A white light of
    // intensity 1 gives 0.75, the same strength as the default, and the search stops at the first
    // match.
    lightDir = -l->transform()->forward();
    lightColor = Vec3(l->color.r, l->color.g, l->color.b) * l->intensity * 0.75f;
    break;
  }
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);
  glEnable(GL_CULL_FACE);
  // The view matrix is left-handed; the projection flips it, so outward faces wind clockwise on screen.
  glFrontFace(glm::determinant(viewProj) < 0 ? GL_CCW : GL_CW);
  // Called again for each half of a pass, because DrawShadows switches to the sprite program in
  // between.
  auto useMeshProgram = [&] {
    glUseProgram(meshProgram);
    glUniformMatrix4fv(glGetUniformLocation(meshProgram, "uViewProj"), 1, GL_FALSE, &viewProj[0][0]);
    glUniform3fv(glGetUniformLocation(meshProgram, "uLightDir"), 1, &lightDir.x);
    glUniform3fv(glGetUniformLocation(meshProgram, "uLightColor"), 1, &lightColor.x);
    glUniform3fv(glGetUniformLocation(meshProgram, "uAmbient"), 1, &ambient.x);
    glUniform3fv(glGetUniformLocation(meshProgram, "uEye"), 1, &eye.x);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, atlasTexture);
    glUniform1i(glGetUniformLocation(meshProgram, "uAtlas"), 0);
  };
  // Translucent surfaces are tested against depth but do not write it, so they do not hide one
  // another. The solid branch has to turn writing back on, since the previous pass ended with it
  // off.
  auto blendFor = [](bool translucent) {
    if (translucent) {
      glEnable(GL_BLEND);
      glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
      glDepthMask(GL_FALSE);
    } else {
      glDisable(GL_BLEND);
      glDepthMask(GL_TRUE);
    }
  };
  // Opaque meshes, opaque skinned meshes, the shadow (world only), translucent meshes,
  // translucent skinned meshes.
  auto drawPass = [&](PassItems& pass, bool withShadow) {
    for (bool translucent : {false, true}) {
      // Shadows come after the solid meshes, so the floor is already there to be darkened and
      // nearer objects cover them, and before translucent ones, which blend over them.
      if (translucent && withShadow) DrawShadows(shadows, viewProj);
      useMeshProgram();
      blendFor(translucent);
      for (auto& [key, b] : pass.batches) {
        if (key.first != translucent) continue;
        glBindBuffer(GL_ARRAY_BUFFER, instanceVbo);
        glBufferData(GL_ARRAY_BUFFER, b.instances.size() * sizeof(MeshInstance), b.instances.data(), GL_STREAM_DRAW);
        glBindVertexArray(b.gpu->vao);
        Draw(GL_TRIANGLES, b.gpu->indexCount, static_cast<GLsizei>(b.instances.size()), b.gpu->indexCount / 3);
      }
      for (size_t i = 0; i < pass.skinned.size(); ++i) {
        if (pass.skinnedKeys[i].second != translucent || pass.skinned[i].indices.empty()) continue;
        DrawDynamic(pass.skinned[i]);
      }
    }
  };
  // With something carried, the world is squeezed into the far slice of depth and the carried set
  // into the near one, so the carried set wins each depth test against the world while its own
  // parts still sort correctly. With nothing carried, the world keeps the full range.
  const bool anyCarried = !passes[1].empty();
  if (anyCarried) glDepthRangef(kCarriedDepthEnd, 1);
  drawPass(passes[0], !shadows.empty());
  if (anyCarried) {
    glDepthRangef(0, kCarriedDepthEnd);
    drawPass(passes[1], false);
  }
  glBindVertexArray(0);
  // drawPass ends on its translucent half with depth writes off; left so, a later clear of the
  // depth buffer would have no effect.
  glDepthMask(GL_TRUE);
  // Sprites are flat quads whose winding on screen is not fixed, so culling must be off for them.
  glDisable(GL_CULL_FACE);
  DrawParticles(cam, viewProj, anyCarried ? carriedDepth : 0);
  // DrawParticles may leave the range on the near slice, so it is reset for whatever draws next.
  glDepthRangef(0, 1);
  glDisable(GL_DEPTH_TEST);
}

// How far along the view this renderer's world box reaches.
float GlRenderer::Impl::ViewReach(const Renderer& r, Vec3 eye, Vec3 forward) {
  const Bounds box = r.bounds();
  // Starting from zero means a box wholly behind the eye reaches 0, not a negative distance.
  float farthest = 0;
  for (int corner = 0; corner < 8; ++corner) {
    // The three low bits of `corner` choose the signs: corner 5 is binary 101 and gives (1, -1,
    // 1).
    const Vec3 sign(corner & 1 ? 1 : -1, corner & 2 ? 1 : -1, corner & 4 ? 1 : -1);
    farthest = std::max(farthest, glm::dot(box.center + sign * box.extents - eye, forward));
  }
  return farthest;
}

// One batch of world-space vertices through the dynamic mesh, as a single identity instance.
void GlRenderer::Impl::DrawDynamic(const SkinnedBatch& b) {
  MeshInstance inst{Mat4(1), b.color, b.uvRect};
  glBindBuffer(GL_ARRAY_BUFFER, instanceVbo);
  glBufferData(GL_ARRAY_BUFFER, sizeof inst, &inst, GL_STREAM_DRAW);
  // The vertex array is bound before the index buffer because it records that binding; with
  // another mesh's array bound, the upload below would replace that mesh's indices.
  glBindVertexArray(dynamicMesh.vao);
  glBindBuffer(GL_ARRAY_BUFFER, dynamicMesh.vbo);
  glBufferData(GL_ARRAY_BUFFER, b.verts.size() * sizeof(MeshVertex), b.verts.data(), GL_STREAM_DRAW);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, dynamicMesh.ibo);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, b.indices.size() * sizeof(uint32_t), b.indices.data(), GL_STREAM_DRAW);
  const GLsizei count = static_cast<GLsizei>(b.indices.size());
  Draw(GL_TRIANGLES, count, 1, count / 3);
}

// Draws each item as one quad spanned by `right` and `up`, in the order given. Depth writes are
// off meanwhile, so soft edges do not cut holes in what is drawn later, and are on again at
// return; blending stays on.
void GlRenderer::Impl::DrawSprites(const std::vector<SpriteInstance>& items, Vec3 right, Vec3 up, float softness, const Mat4& viewProj) {
  if (items.empty()) return;
  glUseProgram(spriteProgram);
  glUniformMatrix4fv(glGetUniformLocation(spriteProgram, "uViewProj"), 1, GL_FALSE, &viewProj[0][0]);
  glUniform3fv(glGetUniformLocation(spriteProgram, "uRight"), 1, &right.x);
  glUniform3fv(glGetUniformLocation(spriteProgram, "uUp"), 1, &up.x);
  glUniform1f(glGetUniformLocation(spriteProgram, "uSoftness"), softness);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glDepthMask(GL_FALSE);
  glBindVertexArray(spriteVao);
  glBindBuffer(GL_ARRAY_BUFFER, spriteInstanceVbo);
  glBufferData(GL_ARRAY_BUFFER, items.size() * sizeof(SpriteInstance), items.data(), GL_STREAM_DRAW);
  // A strip of four vertices makes two triangles, hence the factor of 2 in the statistics.
  glDrawArraysInstanced(GL_TRIANGLE_STRIP, 0, 4, static_cast<GLsizei>(items.size()));
  ++stats.drawCalls;
  stats.triangles += 2 * static_cast<int>(items.size());
  glDepthMask(GL_TRUE);
}

// Each blob shadow of the world, sized from the renderers it spans, seen or not, so that
// culling does not change its size.
std::vector<GlRenderer::Impl::ShadowDisc> GlRenderer::Impl::Shadows(Scene& scene, Transform* camTransform) {
  std::vector<ShadowDisc> out;
  const std::vector<BlobShadow*> shadows = scene.FindAll<BlobShadow>();
  if (shadows.empty()) return out;
  const std::vector<MeshRenderer*> renderers = scene.FindAll<MeshRenderer>();
  for (BlobShadow* shadow : shadows) {
    Transform* root = shadow->transform();
    if (!shadow->enabled() || root->IsChildOf(camTransform)) continue;
    Bounds span;
    bool any = false;
    for (MeshRenderer* r : renderers) {
      // Things under the camera are left out, so a camera mounted on the shadow's owner does not
      // let what it carries widen the shadow.
      if (!r->enabled() || !r->castShadows || !r->transform()->IsChildOf(root) || r->transform()->IsChildOf(camTransform))
        continue;
      Vec3 p = r->transform()->position();
      // The first position starts the box; encapsulating into a default Bounds would pull in the
      // box's initial centre as well.
      if (!any) span = Bounds{p, Vec3(0)};
      else span.Encapsulate(p);
      any = true;
    }
    if (!any) continue;
    // The disc lies `drop` below the lowest renderer origin. The span covers origins, not mesh
    // bounds, so `margin` has to make up for the meshes' own width: origins 1 apart in x and 0.2
    // in z with margin 0.4 give size 1.4.
    Vec3 centre(span.center.x, span.min().y - shadow->drop, span.center.z);
    float size = std::max(span.size().x, span.size().z) + shadow->margin;
    const Color& c = shadow->color;
    out.push_back({{Vec4(centre, size), Vec4(c.r, c.g, c.b, c.a)}, shadow->softness});
  }
  return out;
}

// Flat on the floor: the quad spans x and z.
void GlRenderer::Impl::DrawShadows(const std::vector<ShadowDisc>& shadows, const Mat4& viewProj) {
  // One draw per disc, because softness is a uniform and cannot differ between instances of a
  // single call.
  for (const ShadowDisc& d : shadows) DrawSprites({d.sprite}, Vec3(1, 0, 0), Vec3(0, 0, 1), d.softness, viewProj);
}

// Particles nearer than `carriedDepth` along the view (a burst at something it carries) are tested
// against the camera's pass, the others against the world's. Depth ranges as DrawWorld
// left them; with carriedDepth 0 everything goes with the world.
void GlRenderer::Impl::DrawParticles(Camera& cam, const Mat4& viewProj, float carriedDepth) {
  const Vec3 eye = cam.transform()->position(), forward = cam.transform()->forward();
  std::vector<SpriteInstance> world, carried;
  for (ParticleSystem* ps : SceneManager::Active().FindAll<ParticleSystem>())
    for (const Particle& p : ps->particles()) {
      // Fades in a straight line with age: 0.5 into a lifetime of 2 leaves 0.75 of the alpha. A
      // lifetime of zero or less skips the division and keeps full alpha.
      float fade = p.lifetime > 0 ? std::clamp(1 - p.age / p.lifetime, 0.0f, 1.0f) : 1;
      SpriteInstance item{Vec4(p.position, p.size), Vec4(p.color.r, p.color.g, p.color.b, p.color.a * fade)};
      (glm::dot(p.position - eye, forward) < carriedDepth ? carried : world).push_back(item);
    }
  // With carriedDepth 0 the range is left alone, so particles behind the eye, which fall into the
  // `carried` list, are still tested like the rest.
  if (carriedDepth > 0) glDepthRangef(kCarriedDepthEnd, 1);
  // The camera's own right and up axes turn each quad to face the view.
  DrawSprites(world, cam.transform()->right(), cam.transform()->up(), 0.35f, viewProj);
  if (carriedDepth > 0) glDepthRangef(0, kCarriedDepthEnd);
  DrawSprites(carried, cam.transform()->right(), cam.transform()->up(), 0.35f, viewProj);
}

}  // namespace engine
