// The program in the browser. The page (app/web/) hands the URL's options over as the
// command line; the game then runs from the browser's animation frames, one frame each,
// until the page goes away. window.tapheap (app/web/pre.js) reads the state through the
// functions exported here.
#if defined(__EMSCRIPTEN__)
#include <emscripten.h>

#include <cstdlib>
#include <cstring>
#include <iostream>
#include <nlohmann/json.hpp>
#include <string>

#include "app/autoplay.h"
#include "app/game_setup.h"
#include "app/runtime.h"
#include "engine/storage/web_persist.h"
#include "engine/ui/ui_controls.h"

namespace {

// The runtime lives as long as the page: main returns while the frames go on.
app::Runtime* TheRuntime() {
  static app::Runtime* runtime = new app::Runtime();
  return runtime;
}

// Set once the saved progress was read in and the run started: before, the state (and the
// store) must not be touched, or the store would open on an empty folder.
bool started = false;

char* Copy(const std::string& text) {
  char* out = static_cast<char*>(std::malloc(text.size() + 1));
  if (out) std::memcpy(out, text.c_str(), text.size() + 1);
  return out;
}

EM_JS(void, ReportEnd, (int status), {
  if (Module.tapheapEnded) Module.tapheapEnded(status);
});

EM_JS(int, PageHidden, (), { return document.hidden ? 1 : 0; });

void Frame() {
  // A page in the background steps nothing (browsers hold its animation frames too).
  if (PageHidden()) return;
  app::Runtime* rt = TheRuntime();
  if (rt->Step()) return;
  emscripten_cancel_main_loop();
  const int status = rt->End();
  std::cout << std::flush;
  ReportEnd(status);
}

}  // namespace

extern "C" {

// The state as --dump writes it, as JSON text ("null" until the game has started); the
// caller frees it.
EMSCRIPTEN_KEEPALIVE char* tapheap_dump() {
  if (!started) return Copy("null");
  try {
    return Copy(TheRuntime()->Dump().dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
  } catch (const std::exception& e) {
    return Copy(nlohmann::json({{"error", e.what()}}).dump());
  }
}

// Where the built-in player would tap now, [x, y] in drawable pixels from the bottom left,
// or null: lets a browser test touch the blocks a person would.
EMSCRIPTEN_KEEPALIVE char* tapheap_next_tap() {
  if (!started) return Copy("null");
  auto choice = app::Autoplayer::ChooseBlock();
  return Copy(choice ? nlohmann::json::array({choice->point.x, choice->point.y}).dump() : "null");
}

// The centre of the active UI control of that name, as tapheap_next_tap gives points.
EMSCRIPTEN_KEEPALIVE char* tapheap_control_point(const char* name) {
  if (!started) return Copy("null");
  auto centre = engine::UiControlScreenCenter(name ? name : "");
  return Copy(centre ? nlohmann::json::array({centre->x, centre->y}).dump() : "null");
}

}  // extern "C"

namespace {

void StartGame(const app::Options& options) {
  int status = 1;
  try {
    status = TheRuntime()->Start(options);
  } catch (const std::exception& e) {
    std::cerr << "tapheap: error: " << e.what() << "\n";
  }
  if (status != 0) {
    ReportEnd(status);
    return;
  }
  started = true;
  // 0: the browser's animation frames; no simulated endless loop, the caller returns.
  emscripten_set_main_loop(Frame, 0, 0);
}

}  // namespace

int main(int argc, char** argv) {
  app::Runtime* rt = TheRuntime();
  static app::Options options;
  int status = 1;
  try {
    app::InstallGame(*rt);
    status = rt->ParseCommandLine(argc, argv, options);
  } catch (const std::exception& e) {
    std::cerr << "tapheap: error: " << e.what() << "\n";
  }
  if (status >= 0) {
    ReportEnd(status);
    return status;
  }
  // The saved progress is read from the browser's storage first; the game starts after.
  engine::web::MountPersistentDataDir([] { StartGame(options); });
  return 0;
}

#endif  // __EMSCRIPTEN__
