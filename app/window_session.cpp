/*
 * Formats one input event as a line of script text, and settles at compile time which back end
 * opens a window session: desktop first, then web, otherwise a throw.
 */
#include "app/window_session.h"

#include <fmt/format.h>

#include "engine/platform/frame_loop.h"

namespace app {

namespace {
const char* PointerWord(engine::PointerEventKind k) {
  switch (k) {
    case engine::PointerEventKind::Down: return "down";
    case engine::PointerEventKind::Drag: return "drag";
    case engine::PointerEventKind::Up: return "up";
    case engine::PointerEventKind::Exit: return "exit";
  }
  // Reached only by a value outside the four kinds; with no default case, compilers can warn when
  // a new kind lacks a word.
  return "down";
}
}  // namespace

std::string RecordedLine(int frame, const engine::HostInput& e) {
  // Frame 1 gives 0.5/60 = 0.008333 and frame 2 gives 0.025000.
  const double time = (frame - 0.5) * engine::FrameLoop::kFixedStep;
  if (e.kind == engine::HostInput::Kind::Key)
    return fmt::format("{:.6f} {} {}", time, e.down ? "keydown" : "keyup", engine::KeyName(e.key));
  if (e.kind == engine::HostInput::Kind::Wheel) return fmt::format("{:.6f} wheel {:g}", time, e.wheel);
  // Every kind other than Key and Wheel lands here, so a new kind needs its own branch above.
  return fmt::format("{:.6f} {} {} {:.2f} {:.2f}", time, PointerWord(e.pointer), e.pointerId, e.position.x, e.position.y);
}

#if TAPHEAP_DESKTOP_BACKENDS
// Each branch defines both functions, which keeps this answer in step with what opening does.
bool WindowSessionsAvailable() { return true; }
std::unique_ptr<WindowSession> OpenWindowSession(const Options& options) { return OpenSdlWindowSession(options); }
#elif defined(__EMSCRIPTEN__)
bool WindowSessionsAvailable() { return true; }
std::unique_ptr<WindowSession> OpenWindowSession(const Options& options) { return OpenWebWindowSession(options); }
#else
bool WindowSessionsAvailable() { return false; }
std::unique_ptr<WindowSession> OpenWindowSession(const Options&) {
  throw engine::WindowError(
      "this build has no window, drawing or sound back ends: it was configured with -DTAPHEAP_DESKTOP_BACKENDS=OFF");
}
#endif

}  // namespace app
