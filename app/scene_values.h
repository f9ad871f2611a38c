#pragma once
// The game scene's authored values (content/scene.json), read strictly: every field is
// required, of its type and known. A missing field, a wrong type, an unknown field or a
// value out of its range is a ContentError naming the file, the field path and the value.
//
// Layout: positions and sizes are reference-resolution units of the overlay canvas,
// relative to the anchor the assembly gives each element; colours are {"r","g","b","a"}
// in 0..1; vectors are {"x","y"} or {"x","y","z"} objects.
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/math/math.h"
#include "game/level/level_types.h"
#include "game/rules/rescue_rules.h"

namespace app {

// A content file that cannot be used; the message names the file, the field and the value.
class ContentError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct UiBox {
  engine::Vec2 position;
  engine::Vec2 size;
};

struct UiLabel {
  engine::Vec2 position;
  engine::Vec2 size;
  int fontSize = 0;
};

// A label whose text is authored too.
struct UiText {
  std::string text;
  UiLabel label;
};

struct SceneValues {
  struct Camera {
    engine::Vec3 pivotPosition, pivotEulerAngles, localPosition;
    float fieldOfView = 0, nearClipPlane = 0, farClipPlane = 0;
  } camera;
  struct GameManager {
    float cameraRotationMultiplier = 0, cameraRotateTime = 0;
  } gameManager;
  struct Input {
    int rotateSensitivity = 0;
    float zoomSensitivity = 0;
    engine::Vec2 zoomLimits;
    float zoomFactor = 0;
  } input;
  // The slots stand in a row `spacing` apart, `distance` in front of the camera and
  // `height` below its axis; a frame per slot and behind the frames the bar stand
  // `behind` farther away (more than half a block in a slot), grown with the distance so
  // that on screen they look as if they stood at the slots. Sizes are world units at the
  // slots' distance.
  struct Tray {
    int slotCount = 0;
    float distance = 0, height = 0, spacing = 0, slotScale = 0, behind = 0;
    struct Slab {
      engine::Vec2 size;
      float thickness = 0, radius = 0;
      engine::Color color;
    } bar, frames;
  } tray;
  // The particle burst a block plays when it vanishes.
  struct Burst {
    float duration = 0, startLifetime = 0, startSpeed = 0, startSize = 0;
    int count = 0;
  };
  struct Block {
    float colliderSize = 0, modelScale = 0;
    Burst burst;
    // The pooling manager keeps each symbol's bursts: minSize made with the scene, up to
    // maxSize while that many play at once.
    struct BurstPool {
      int minSize = 0, maxSize = 0;
    } burstPool;
  } block;
  // The feature table ("features": a list of rows, at most one per feature). A level may
  // use only the features that have a row. Sizes are relative to the block's model.
  struct FeatureModel {
    float scale = 0;
    engine::Color color;
  };
  // A barrel around the block, and the two bursts it plays when it breaks (in the
  // barrel's colour).
  struct Barrel {
    FeatureModel model;
    Burst particle, boomParticle;
  };
  std::optional<Barrel> barrel;
  // A coat of gum on the block and a strand toward each linked neighbour, reaching
  // `length` past the block's face.
  struct Gum {
    FeatureModel model;
    struct Strand {
      float length = 0, thickness = 0;
      engine::Color color;
    } strand;
    float stretchTime = 0;  // length of the stretch animation
  };
  std::optional<Gum> gum;
  // One row per block symbol, each symbol exactly once.
  struct Symbol {
    BlockType blockType{};
    std::string sprite;
    engine::Color color;
  };
  std::vector<Symbol> symbols;
  // Row i is the cue of the sound type whose value is i.
  struct Sound {
    std::string name, clip;
    float volume = 1, length = 0;  // length of the silent stand-in when the clip file is missing
  };
  std::vector<Sound> sounds;
  // The music source; it starts by itself with the scene.
  struct Music {
    std::string clip;
    float volume = 0, length = 0;  // length of the silent stand-in when the clip file is missing
    bool loop = true, ignoreListenerPause = false;
  } music;
  struct Ui {
    engine::Vec2 referenceResolution;
    float matchWidthOrHeight = 0;
    struct Colors {
      engine::Color text, coin, tick, panelShade, continueButton, retryButton, settingsWindow, toggleOn, toggleOff,
          resultWindow, closeButton;
    } colors;
    UiLabel levelLabel;
    struct MoneyCounter {
      UiBox box, coinIcon;
      UiLabel text;
    } moneyCounter;
    struct Objectives {
      UiBox box;
      float spacing = 0;
      engine::Vec2 rowSize;
      UiBox icon, tick;
      UiLabel count;
    } objectives;
    // Each hint: its line (moved to `clearPosition` while it would cover a block the
    // objectives need) and a moving hand of `pictureSize` whose strokes are `reach` long.
    struct Hints {
      UiLabel label;
      engine::Vec2 clearPosition{0};
      float reach = 0;
      std::string tutorial1, tutorial2, tutorial3;
      float pictureSize = 0;
      struct Pictures {
        std::string tutorial1, tutorial2, tutorial3;
      } pictures;
    } hints;
    // The pointer picture, on a canvas of its own drawn in `sortingOrder` above the overlay.
    struct Hand {
      float size = 0;
      bool alwaysFollow = false;
      int sortingOrder = 0;
    } hand;
    // The settings button (from the top left corner) and the panel it opens, whose
    // toggles stand in a column `toggleSpacing` apart around the window's centre.
    struct Settings {
      struct Button {
        engine::Vec2 position;
        float size = 0;
      } button;
      struct Panel {
        engine::Vec2 size, toggleSize;
        float toggleSpacing = 0;
        int fontSize = 0;
        struct Texts {
          std::string title, sounds, music, vibrations, showTouches, close;
        } texts;
      } panel;
    } settings;
    // The testers' debug button (from the bottom right corner), the panel it opens (a
    // window at the bottom of the screen whose rows stand `rowSpacing` apart, top down)
    // and the frame-rate readout shown while the panel is open (from the top right).
    struct Debug {
      struct Button {
        engine::Vec2 position;
        float size = 0;
        std::string text;
      } button;
      struct Panel {
        engine::Vec2 size, rowSize;
        float bottom = 0;  // the window's lower edge above the screen's, clear of the tray
        float rowSpacing = 0, timeScaleMax = 0;
        int fontSize = 0;
        struct Texts {
          // valueRows: the value debugger's switch; resetTimeScale: sets the scale back to 1.
          std::string resetData, close, valueRows, resetTimeScale;
        } texts;
      } panel;
      UiLabel fps;
    } debug;
    // The home screen's texts: the game's title, the Play button ("{0}" is the level
    // number) and the level map's heading.
    struct Home {
      std::string title, play, levels;
    } home;
    // The pause panel's title and its four controls.
    struct Pause {
      std::string title, resume, restart, settings, home;
    } pause;
    // The card behind a result panel's texts and control.
    struct ResultWindow {
      engine::Vec2 size;
    } resultWindow;
    struct Panel {
      UiText title, button;
    };
    struct SuccessPanel : Panel {
      UiLabel levelLabel, income;
    } successPanel;
    Panel failedPanel;
    // The reward phase's coin pictures, laid out in rows of `columns` around `origin`.
    struct Coins {
      int count = 0, columns = 0;
      engine::Vec2 origin, spacing, size;
    } coins;
  } ui;
  // What the coins buy: the prices, the hint's search (states a frame, frames in all), the
  // replay's pace, the texts, the HUD's row of buttons (from the bottom centre), the
  // hint's message line with its Retry control (from the bottom centre), the failure
  // panel's Revive and Show me and the replay's Skip (from the top centre).
  struct Rescues {
    RescuePrices prices;
    int statesPerFrame = 0, searchFrames = 0;
    float showMeTapInterval = 0;
    struct Texts {
      std::string undo, extraSlot, revive, hint, showMe, skip, free, searching, noLine, outOfBudget, retry;
    } texts;
    struct Bar {
      engine::Vec2 position, buttonSize;
      float spacing = 0;
      int fontSize = 0;
    } bar;
    UiLabel message, messageRetry, revive, showMe, skip;
  } rescues;
};

// Bounds on counts read from the file, far above any real scene.
inline constexpr int kMaxSlots = 64;
inline constexpr int kMaxCoinPictures = 1000;
inline constexpr int kMaxSoundRows = 256;
inline constexpr int kMaxBurstPool = 256;  // bursts of one symbol

SceneValues ParseSceneValues(std::string_view text, const std::string& source);
// The file must be a regular file of at most 4 MiB.
SceneValues LoadSceneValues(const std::filesystem::path& file);

// Every clip the values name has a file (content's or the build's sounds/NAME.wav), and
// every picture (block symbols, hint pictures) is in the baked picture sheet, when the
// build has one. Throws a ContentError naming `source`, the field and the name.
void CheckContentNames(const SceneValues& values, const std::string& source);

// The value debugger's settings file of the content folder, when there is one, is a
// regular file that reads without a fault; a ContentError names the file and the field.
void CheckDebuggerSettings(const std::filesystem::path& contentDir);

}  // namespace app
