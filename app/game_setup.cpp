#include "app/game_setup.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <charconv>
#include <climits>
#include <cstdint>
#include <iostream>
#include <memory>

#include <fmt/format.h>

#include "app/autoplay.h"
#include "game/input/block_sight.h"
#include "app/game_dump.h"
#include "app/game_scene.h"
#include "app/runtime.h"
#include "game/presentation/debug_value_rows.h"
#include "engine/input/input.h"
#include "engine/render/camera.h"
#include "engine/storage/paths.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/slider.h"
#include "engine/ui/ui_controls.h"
#include "game/board/block.h"
#include "game/board/grid.h"
#include "game/board/grid_manager.h"
#include "game/level/game_manager.h"
#include "game/level/registry.h"
#include "game/level/rescue_manager.h"
#include "game/presentation/home_screen.h"
#include "game/presentation/sound_manager.h"
#include "game/rules/level_rules.h"

namespace app {
namespace {

// --play-levels: far more than a session of play, small enough to bound the run.
constexpr int kMaxPlayLevels = 10000;

struct GameSession {
  std::string levelFile;
  std::string contentDir;
  std::string levelsDir;
  bool autoplay = false;
  int playLevels = 0;
  GameContent content;
  LevelOrigin origin;
  std::unique_ptr<Autoplayer> player;
  int loadListener = 0;
  bool dev = false;
  // The won level the map chose to play again, until it is won or the player goes home;
  // -1: the level at the stored level index.
  int32_t replay = -1;
  engine::Ref<GameManager> game;  // the game scene's, while it runs
  // The next game scene replays the winning line of this level (Show me), and returns
  // home afterwards when the map asked for it, else to the level.
  bool showMe = false;
  int32_t showMeLevel = -1;
  bool showMeFromHome = false;
};

// Whether the run opens on the home screen: asked for, or a window run that names no
// level, script or built-in player (those start in the level, as they always have).
bool StartsAtHome(const Options& o, const GameSession& s) {
  return o.home ||
         (!o.headless && o.script.empty() && !s.autoplay && s.levelFile.empty() && s.levelsDir.empty());
}

void DumpHome(nlohmann::json& out, const GameSession& s) {
  nlohmann::json levels = nlohmann::json::array();
  const int32_t count = static_cast<int32_t>(s.content.levels.size());
  const int32_t index = Registry::LevelIndex();
  for (int32_t i = 0; i < count; ++i) {
    const LevelMapEntry e = LevelMapState(i, index, count);
    levels.push_back({{"won", e.won}, {"locked", e.locked}});
  }
  out["ui"]["home"] = {{"active", engine::FindFirst<HomeScreen>() != nullptr}, {"levels", levels}};
}

// A tap on the block the hint marks, once it marks one: the hint's answer may take up
// to a second of frames, and waits for a settled tray before it starts.
void TapHint(ScriptContext& ctx, int framesLeft) {
  auto* rescues = engine::FindFirst<RescueManager>();
  const std::optional<engine::IVec3> cell = rescues ? rescues->hintCell() : std::nullopt;
  if (!cell) {
    if (framesLeft <= 0) throw ScriptDeliveryError("taphint: no hint marks a cell");
    ctx.NextFrame([framesLeft](ScriptContext& next) { TapHint(next, framesLeft - 1); });
    return;
  }
  auto* grids = engine::FindFirst<GridManager>();
  Grid* grid = grids ? grids->GetGrid(*cell) : nullptr;
  Block* block = grid ? grid->occupiedBlock.get() : nullptr;
  engine::Camera* cam = engine::Camera::main();
  if (!block || !cam) throw ScriptDeliveryError("taphint: no block stands on the hinted cell");
  std::optional<engine::Vec2> point = VisibleScreenPoint(block, cam);
  // Hidden from here: the heap is turned, as a player would, to a view that shows it.
  if (engine::Transform* pivot = cam->transform()->parent(); !point && pivot) {
    const engine::Vec3 start = pivot->localEulerAngles();
    for (float pitch : {start.x, 0.f, 15.f, -15.f, 30.f, -30.f, 45.f, -45.f, 60.f, -60.f, 75.f, -75.f, 85.f, -85.f}) {
      for (int step = 0; step < 72 && !point; ++step) {
        pivot->setLocalEulerAngles({pitch, start.y + 5.f * static_cast<float>(step), 0});
        point = VisibleScreenPoint(block, cam);
      }
      if (point) break;
    }
    if (!point) pivot->setLocalEulerAngles(start);
  }
  if (!point) throw ScriptDeliveryError("taphint: the hinted block shows from no view");
  const engine::Vec2 at = *point;
  engine::Input::QueuePointer(engine::PointerEventKind::Down, 0, at);
  ctx.NextFrame([at](ScriptContext&) { engine::Input::QueuePointer(engine::PointerEventKind::Up, 0, at); });
}

void RegisterScriptEvents(ScriptEvents& events) {
  events.Register("tapcell", {"X", "Y", "Z"}, [](const std::vector<std::string>& a) -> ScriptAction {
    engine::IVec3 cell{ParseIntArg(a[0], "X"), ParseIntArg(a[1], "Y"), ParseIntArg(a[2], "Z")};
    return [cell](ScriptContext& ctx) {
      auto* grids = engine::FindFirst<GridManager>();
      Grid* grid = grids ? grids->GetGrid(cell) : nullptr;
      Block* block = grid ? grid->occupiedBlock.get() : nullptr;
      engine::Camera* cam = engine::Camera::main();
      if (!block || !cam)
        throw ScriptDeliveryError(fmt::format("tapcell: no block stands on cell ({}, {}, {})", cell.x, cell.y, cell.z));
      engine::Vec3 p = cam->WorldToScreenPoint(block->transform()->position());
      engine::Vec2 at{p.x, p.y};
      engine::Input::QueuePointer(engine::PointerEventKind::Down, 0, at);
      ctx.NextFrame([at](ScriptContext&) { engine::Input::QueuePointer(engine::PointerEventKind::Up, 0, at); });
    };
  });
  events.Register("taphint", {}, [](const std::vector<std::string>&) -> ScriptAction {
    return [](ScriptContext& ctx) { TapHint(ctx, 2 * GameManager::kTargetFrameRate); };
  });
  // A control's name may have a number after a space ("LevelButton 3").
  events.Register("click", {"NAME", "[N]"}, [](const std::vector<std::string>& a) -> ScriptAction {
    std::string name = a.size() > 1 ? a[0] + " " + a[1] : a[0];
    return [name](ScriptContext&) {
      if (!engine::QueueClickOnUiControl(name))
        throw ScriptDeliveryError("click: no active control named '" + name + "'");
    };
  });
  // As a drag would: through the value setter, so listeners hear a change; a slider that
  // does not take drags now is not moved.
  events.Register("slider", {"NAME", "VALUE"}, [](const std::vector<std::string>& a) -> ScriptAction {
    std::string name = a[0];
    const float value = ParseNumberArg(a[1], "VALUE");
    return [name, value](ScriptContext&) {
      engine::RectTransform* control = engine::FindUiControl(name);
      engine::Slider* slider = control ? control->gameObject()->GetComponent<engine::Slider>() : nullptr;
      if (!slider) throw ScriptDeliveryError("slider: no active slider named '" + name + "'");
      if (!slider->interactable) throw ScriptDeliveryError("slider: '" + name + "' is not interactable");
      slider->SetValue(value);
    };
  });
}

}  // namespace

void InstallGame(Runtime& runtime) {
  auto session = std::make_shared<GameSession>();
  GameSession* s = session.get();

  runtime.AddOptionsHook([s](CLI::App& cli) {
    cli.add_option("--level", s->levelFile, "Place this level file in the scene instead of the level list")
        ->type_name("FILE");
    cli.add_option("--content", s->contentDir,
                   "The folder of scene.json, levels/ and the other authored files (default: the shipped content/)")
        ->type_name("DIR");
    cli.add_option("--levels", s->levelsDir, "Level templates, in file-name order (default: levels/ of --content)")
        ->type_name("DIR");
    cli.add_flag("--autoplay", s->autoplay, "A built-in player plays the levels");
    cli.add_option("--play-levels", s->playLevels, "With --autoplay: stop after K levels have ended")
        ->type_name("K")
        ->check([](const std::string& text) {
          int k = 0;
          auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), k);
          bool ok = !text.empty() && ec == std::errc() && ptr == text.data() + text.size() && k >= 1 &&
                    k <= kMaxPlayLevels;
          return ok ? std::string()
                    : fmt::format("expected a number of levels from 1 to {}, got '{}'", kMaxPlayLevels, text);
        });
  });

  runtime.AddParsedHook([s, &runtime](Options& o) {
    if (s->playLevels > 0 && !s->autoplay) throw UsageError("--play-levels needs --autoplay");
    s->dev = o.dev;
    o.home = StartsAtHome(o, *s);
    if (o.home) runtime.SetFirstScene(kHomeSceneIndex);
    try {
      std::optional<std::filesystem::path> placed;
      if (!s->levelFile.empty()) placed = s->levelFile;
      if (!s->contentDir.empty()) {
        std::error_code ec;
        if (!std::filesystem::is_directory(s->contentDir, ec))
          throw UsageError("--content " + s->contentDir + ": no such folder");
        // Resources by name (sounds, name lists) come from the same folder.
        engine::Paths::SetContentDir(s->contentDir);
      }
      s->content = LoadGameContent(engine::Paths::ContentDir(), s->levelsDir, placed);
      s->content.devTools = s->dev;
    } catch (const LevelError& e) {
      throw UsageError(e.what());
    } catch (const ContentError& e) {
      throw UsageError(e.what());
    }
    if (s->autoplay) {
      int levels = s->playLevels > 0 ? s->playLevels : static_cast<int>(s->content.levels.size());
      // Generous: a level of the autoplayer takes well under a minute of game time.
      constexpr int64_t kFramesPerLevel = 120 * 60;
      runtime.SetDefaultFrames(static_cast<int>(std::min<int64_t>(levels * kFramesPerLevel, INT_MAX)));
      s->player = std::make_unique<Autoplayer>([s, levels](const Autoplayer::LevelResult& r) {
        std::cout << fmt::format("level {}: {}, {} taps, {:.1f} s, {} coins", r.level, r.won ? "won" : "lost", r.taps,
                                 r.seconds, r.coins)
                  << std::endl;
        if (s->player->levelsEnded() >= levels) RequestQuit();
      });
    }
  });

  runtime.RegisterScene(GameManager::kGameSceneIndex, "Game", [s](engine::Scene& scene) {
    if (s->content.placed) {
      s->origin = {std::nullopt, s->content.placed->path.string()};
    } else if (!s->content.levels.empty()) {
      const int32_t played = s->showMe ? s->showMeLevel : s->replay >= 0 ? s->replay : Registry::LevelIndex();
      const int index = *TemplateIndex(played, static_cast<int32_t>(s->content.levels.size()));
      s->origin = {index, s->content.levels[index].path.string()};
    }
    GameSceneBuilder builder(scene, s->content);
    builder.goHome = [s] {
      s->replay = -1;
      s->showMe = false;
      engine::SceneManager::LoadScene(kHomeSceneIndex);
    };
    builder.showMe = s->showMe;
    builder.startShowMe = [s] {
      const GameManager* game = s->game.get();
      s->showMe = true;
      s->showMeLevel = game ? game->PlayedLevelIndex() : Registry::LevelIndex();
      s->showMeFromHome = false;
      engine::SceneManager::LoadScene(GameManager::kGameSceneIndex);
    };
    builder.endShowMe = [s] {
      s->showMe = false;
      engine::SceneManager::LoadScene(s->showMeFromHome ? kHomeSceneIndex : GameManager::kGameSceneIndex);
    };
    builder.Build();
    if (!s->content.placed) builder.parts.game->replayLevelIndex = s->showMe ? s->showMeLevel : s->replay;
    s->game = engine::Ref<GameManager>(builder.parts.game);
  });
  runtime.RegisterScene(kHomeSceneIndex, "Home", [s](engine::Scene& scene) {
    s->origin = {};
    s->replay = -1;
    s->showMe = false;
    GameSceneBuilder builder(scene, s->content);
    builder.play = [s](int32_t replay) {
      s->replay = replay;
      SoundManager::Instance()->PlaySound(SoundType::Button);
      engine::SceneManager::LoadScene(GameManager::kGameSceneIndex);
    };
    builder.showMeLevel = [s](int32_t level) {
      s->showMe = true;
      s->showMeLevel = level;
      s->showMeFromHome = true;
      SoundManager::Instance()->PlaySound(SoundType::Button);
      engine::SceneManager::LoadScene(GameManager::kGameSceneIndex);
    };
    builder.BuildHome();
  });

  runtime.AddStartHook([s]() {
    if (s->loadListener) engine::SceneManager::RemoveLoadListener(s->loadListener);
    s->loadListener = engine::SceneManager::AddLoadListener([s](engine::Scene&) {
      if (s->player) s->player->SceneLoaded();
    });
  });
  runtime.AddFrameHook([s]() {
    if (s->player) s->player->Frame();
    // A replay ends with its win: the success panel's Continue goes on to the next level.
    if (s->replay >= 0 && s->game && s->game->won() && !s->game->isShowMe) s->replay = -1;
  });
  runtime.AddDumpProvider([s](nlohmann::json& out) {
    out["mode"] = s->dev ? "dev" : "player";
    DumpGame(out, s->origin);
    DumpHome(out, *s);
  });
  DebugValueRows::drawCalls = [] {
    const Runtime* r = Runtime::Current();
    return r ? r->lastDrawCalls() : 0;
  };
  RegisterScriptEvents(runtime.Events());
  // The session lives as long as the runtime's hooks.
  runtime.AddDumpProvider([session](nlohmann::json&) {});
}

}  // namespace app
