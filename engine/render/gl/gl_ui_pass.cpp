/*
 * Turns the active scene's canvases into one list of textured, coloured triangles and draws it
 * with a single call; when ImGui is compiled in, it also runs one immediate-mode GUI frame. DrawUi
 * empties the shared `ui` vertex list, Walk goes down each canvas, and pictures reach the list
 * through DrawImage, SlicePicture and Quad. Depth testing is off, so the order of the list is the
 * order of painting: a parent lies under its children, and a later canvas over an earlier one.
 */
#include "engine/render/gl/gl_renderer_impl.h"

#if TAPHEAP_GL_IMGUI
#include <imgui.h>
#include <backends/imgui_impl_opengl3.h>
#endif

#include <algorithm>

#include "engine/core/scene.h"
#include "engine/input/event_system.h"
#include "engine/input/input.h"
#include "engine/platform/screen.h"
#if TAPHEAP_GL_IMGUI
#include "engine/render/gl/imgui_gui.h"
#endif
#include "engine/time/time.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/render/gl/ui_slice.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"

namespace engine {

using namespace gl_detail;

// Works along the rectangle's own edges, so a turned rectangle is cut correctly too. With
// sliceAspect 2, an 8 by 2 rectangle gets end caps 2 * 2 * 0.25 = 1 wide and a middle 6 wide,
// while the texture is still split a quarter, a half and a quarter.
UiPieces SlicePicture(const std::array<Vec2, 4>& c, const Vec4& uv, float sliceAspect) {
  const Vec2 across = c[3] - c[0], up = c[1] - c[0];
  const float width = glm::length(across), height = glm::length(up);
  // Past this line the width exceeds a positive number, so the division by it below cannot be by
  // zero.
  if (sliceAspect <= 0 || height <= 0 || width <= height * sliceAspect) return {{{{c, uv}}}, 1};
  const Vec2 cap = across * (height * sliceAspect * 0.25f / width);
  const float quarter = uv.z * 0.25f;
  return {{{{{c[0], c[1], c[1] + cap, c[0] + cap}, {uv.x, uv.y, quarter, uv.w}},
            {{c[0] + cap, c[1] + cap, c[2] - cap, c[3] - cap}, {uv.x + quarter, uv.y, uv.z - 2 * quarter, uv.w}},
            {{c[3] - cap, c[2] - cap, c[2], c[3]}, {uv.x + uv.z - quarter, uv.y, quarter, uv.w}}}},
          3};
}

void GlRenderer::Impl::Quad(const std::array<Vec2, 4>& c, const Vec4& uv, Color color) {
  // Corners: bottom left, top left, top right, bottom right; uv rows from the top.
  uint32_t col = Pack(color);
  // Texture y grows downwards, so the bottom corners take uv.y + uv.w and the top ones uv.y.
  Vec2 t0(uv.x, uv.y + uv.w), t1(uv.x, uv.y), t2(uv.x + uv.z, uv.y), t3(uv.x + uv.z, uv.y + uv.w);
  ui.insert(ui.end(), {{c[0], t0, col}, {c[1], t1, col}, {c[2], t2, col}, {c[0], t0, col}, {c[2], t2, col}, {c[3], t3, col}});
}

// A control looks pressed while the mouse holds the press it took over it; a press that
// began elsewhere (a drag turning the view) does not press what it passes over.
bool GlRenderer::Impl::PressedHere(const RectTransform* rt) {
  if (!Input::GetMouseButton(0)) return false;
  const GameObject* took = UiEventSystem::PressedObject(0);
  // The press may have been taken by something below this control, such as a label on a button.
  if (!took || !took->transform()->IsChildOf(rt->transform())) return false;
  // Tested against the pointer's present place, so sliding off drops the pressed look while the
  // mouse button is still down.
  return RectTransform::ContainsScreenPoint(rt, Vec2(Input::mousePosition()));
}

void GlRenderer::Impl::DrawImage(const Image& img, const std::array<Vec3, 4>& w, bool pressed) {
  std::array<Vec2, 4> c{Vec2(w[0]), Vec2(w[1]), Vec2(w[2]), Vec2(w[3])};
  auto region = atlas.Find(img.sprite);
  const bool plain = !region || img.sprite->empty();
  // A sprite the atlas lacks is drawn as a plain rectangle in the image's colour. The region is
  // read below without another test, so the atlas must hold this fallback.
  if (!region) region = atlas.Find("");
  Color col = img.color;
  // Only the local corners and colour change, so the look ends by itself on release. A control 100
  // wide is drawn 94 wide about its centre, and its alpha stays as it was.
  if (pressed) {
    Vec2 mid = (c[0] + c[2]) * 0.5f;
    for (auto& p : c) p = mid + (p - mid) * 0.94f;
    col = {col.r * 0.82f, col.g * 0.82f, col.b * 0.82f, col.a};
  }
  // Shrinks the longer side and never enlarges, so the picture stays inside its rectangle. A
  // square picture on 200 by 100 has half sides 100 and 50; the ratio 2 exceeds 1, so the first is
  // scaled by 50 / 100, giving 100 by 100.
  if (img.keepAspect && region->height > 0) {
    Vec2 mid = (c[0] + c[2]) * 0.5f;
    Vec2 ux = (c[3] - c[0]) * 0.5f, uy = (c[1] - c[0]) * 0.5f;
    float lw = glm::length(ux), lh = glm::length(uy), want = static_cast<float>(region->width) / region->height;
    if (lw > 0 && lh > 0) {
      if (lw / lh > want) ux *= (lh * want) / lw;
      else uy *= (lw / want) / lh;
    }
    c = {mid - ux - uy, mid - ux + uy, mid + ux + uy, mid + ux - uy};
  }
  Vec4 uv = atlas.UvRect(*region);
  // A plain rectangle samples the middle of its white cell only: stretched across a wide
  // control, the filter would otherwise blend in the cell's neighbours at the edges.
  if (plain) uv = {uv.x + uv.z * 0.5f, uv.y + uv.w * 0.5f, 0, 0};
  for (const UiPiece& piece : SlicePicture(c, uv, img.sliceAspect)) Quad(piece.corners, piece.uv, col);
}

// An inactive object hides its whole subtree, while a disabled or fully transparent Image or Text
// hides only itself. The pressed look goes to the button's own Image, not to its children.
void GlRenderer::Impl::Walk(Transform* t) {
  GameObject* go = t->gameObject();
  if (!go->activeInHierarchy()) return;
  if (auto* rt = go->GetComponent<RectTransform>()) {
    auto corners = rt->WorldCorners();
    Button* button = go->GetComponent<Button>();
    bool pressed = button && button->interactable && button->enabled() && PressedHere(rt);
    if (auto* img = go->GetComponent<Image>(); img && img->enabled() && img->color->a > 0) DrawImage(*img, corners, pressed);
    if (auto* txt = go->GetComponent<Text>(); txt && txt->enabled() && txt->color->a > 0) DrawText(*txt, *rt, corners);
  }
  for (int i = 0; i < t->childCount(); ++i) Walk(t->GetChild(i));
}

void GlRenderer::Impl::DrawUi(int width, int height) {
  if (!SceneManager::HasActive()) return;
  ui.clear();
  for (Canvas* canvas : Canvas::RootCanvasesInDrawOrder()) {
    // Layout has to come before Walk, which reads the corners it settles.
    canvas->LayoutIfMarked();
    Walk(canvas->transform());
  }
  if (ui.empty()) return;
  glDisable(GL_DEPTH_TEST);
  glEnable(GL_BLEND);
  // Alpha has its own factors so that the target's coverage is kept: half-transparent over opaque
  // gives 0.5 + 1 * 0.5 = 1, where the colour factors would give 0.75.
  glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  glUseProgram(uiProgram);
  glUniform2f(glGetUniformLocation(uiProgram, "uScreen"), static_cast<float>(width), static_cast<float>(height));
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, atlasTexture);
  glUniform1i(glGetUniformLocation(uiProgram, "uAtlas"), 0);
  glBindVertexArray(uiVao);
  glBindBuffer(GL_ARRAY_BUFFER, uiVbo);
  glBufferData(GL_ARRAY_BUFFER, ui.size() * sizeof(UiVertex), ui.data(), GL_STREAM_DRAW);
  glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(ui.size()));
  ++stats.drawCalls;
  stats.triangles += static_cast<int>(ui.size() / 3);
  glBindVertexArray(0);
}

void GlRenderer::Impl::DrawImmediate(int width, int height) {
#if !TAPHEAP_GL_IMGUI
  (void)width;
  (void)height;
#else
  if (!imgui) return;
  ImGuiIO& io = ImGui::GetIO();
  io.DisplaySize = ImVec2(static_cast<float>(width), static_cast<float>(height));
  // ImGui needs a time step above zero, which a frame without elapsed time would not give.
  io.DeltaTime = std::max(Time::unscaledDeltaTime(), 1e-4f);
  Vec3 mouse = Input::mousePosition();
  // Input counts y from the bottom edge and ImGui from the top: at height 720, a mouse y of 700
  // becomes 20.
  io.MousePos = ImVec2(mouse.x, static_cast<float>(height) - mouse.y);
  io.MouseDown[0] = Input::GetMouseButton(0);
  ImGui_ImplOpenGL3_NewFrame();
  ImGui::NewFrame();
  // The pass is recorded in screen units: a framebuffer 1440 high on a screen of 720 gives scale
  // 2. It goes to ImGui's background list, so windows made by `gui` lie over it.
  DrawGuiPassWithImGui(Gui::LastPass(), static_cast<float>(height) / static_cast<float>(std::max(Screen::height(), 1)));
  if (gui) gui();
  ImGui::Render();
  ImDrawData* data = ImGui::GetDrawData();
  if (data && data->CmdListsCount > 0) {
    ImGui_ImplOpenGL3_RenderDrawData(data);
    for (int i = 0; i < data->CmdListsCount; ++i) {
      stats.drawCalls += data->CmdLists[i]->CmdBuffer.Size;
      stats.triangles += data->CmdLists[i]->IdxBuffer.Size / 3;
    }
  }
#endif
}

}  // namespace engine
