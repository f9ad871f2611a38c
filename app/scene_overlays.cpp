/*
 * Reads the numbers, texts and asset names of the overlay from the scene JSON and builds the
 * overlay's objects from them. ReadOverlayValues walks the JSON with nested Section readers; each
 * notes the fields asked of it and, when its block ends, throws ContentError for a field left
 * over, so the braces around each group matter. BuildSceneOverlays takes the finished values and
 * reads no JSON. It creates the Options component first, because the toggles' looks, the panel and
 * the music source are hung on it, while the button callbacks look it up through
 * Options::Instance() at the click.
 */
#include "app/scene_overlays.h"

#include <functional>
#include <limits>
#include <set>

#include <fmt/format.h>

#include "app/game_scene.h"
#include "engine/audio/audio_clip.h"
#include "engine/audio/audio_source.h"
#include "engine/core/layers.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"
#include "game/input/hand.h"
#include "game/presentation/options.h"
#include "game/presentation/ui_manager.h"
#include "toolkit/utilities/canvas_reference_scaler.h"

namespace app {
namespace {

using engine::GameObject;
using engine::Transform;
using engine::Vec2;
using nlohmann::json;
using Project::Scripts::Managers::Options;

// Stands for "no upper bound": Range compares with this exact value to say "at least". An infinite
// number is still above it and is refused.
constexpr float kNoLimit = std::numeric_limits<float>::max();

// One JSON object of the scene values, read strictly: every field must be there with the
// right type and range, and a field nobody reads is an error (most likely a typo).
class Section {
 public:
  // Keeps a pointer into `parent`, so the JSON has to outlive the section. The path and file are
  // set before the body runs, since Fail uses them, and a failure here never reaches the
  // destructor because the object was not fully built.
  Section(const json& parent, const std::string& key, const std::string& path, const std::string& file)
      : path_(path.empty() ? key : path + "." + key), file_(file) {
    if (!parent.is_object() || !parent.contains(key)) Fail(path_, "is missing");
    node_ = &parent[key];
    if (!node_->is_object()) Fail(path_, "must be an object, not " + node_->dump());
  }
  // Declared noexcept(false) because the unknown-field error is thrown from here, at the end of
  // the section's life; a destructor is noexcept by default and the throw would end the program.
  ~Section() noexcept(false) {
    // While another exception is unwinding, the fields not reached yet would look unknown, and a
    // second throw would terminate the program; the first error is the one to report.
    if (std::uncaught_exceptions()) return;
    for (auto it = node_->begin(); it != node_->end(); ++it)
      if (!read_.count(it.key())) Fail(path_ + "." + it.key(), "is not a known field");
  }
  // Marks the key as read here, so that the parent does not report it; the fields inside are the
  // new section's to check. The result is built in place in the caller, so its destructor runs
  // once, at the end of the caller's block.
  Section Sub(const std::string& key) {
    read_.insert(key);
    return Section(*node_, key, path_, file_);
  }
  float Float(const std::string& key, float min, float max = kNoLimit) {
    const json& v = At(key);
    if (!v.is_number()) Fail(Path(key), "must be a number, not " + v.dump());
    const float f = v.get<float>();
    // Both ends are allowed. The test is written as a negation so that a NaN, for which each
    // comparison is false, fails as well.
    if (!(f >= min && f <= max)) Fail(Path(key), "must be " + Range(min, max) + ", not " + v.dump());
    return f;
  }
  int Int(const std::string& key, int min, int max) {
    const json& v = At(key);
    if (!v.is_number_integer()) Fail(Path(key), "must be an integer, not " + v.dump());
    // Read as long long and compared before narrowing: 5000000000 is refused by the range instead
    // of being cut down to some int.
    const auto i = v.get<long long>();
    if (i < min || i > max)
      Fail(Path(key), "must be " + Range(static_cast<float>(min), static_cast<float>(max)) + ", not " + v.dump());
    return static_cast<int>(i);
  }
  bool Bool(const std::string& key) {
    const json& v = At(key);
    if (!v.is_boolean()) Fail(Path(key), "must be true or false, not " + v.dump());
    return v.get<bool>();
  }
  std::string String(const std::string& key) {
    const json& v = At(key);
    if (!v.is_string() || v.get<std::string>().empty()) Fail(Path(key), "must be a non-empty text, not " + v.dump());
    return v.get<std::string>();
  }
  Vec2 Vector2(const std::string& key, float min = -kNoLimit) {
    // x and y are read through a section of their own, so a third field such as z is an error too;
    // `min` applies to both, and its default leaves negative positions open.
    Section s = Sub(key);
    return {s.Float("x", min), s.Float("y", min)};
  }

 private:
  const json& At(const std::string& key) {
    read_.insert(key);
    if (!node_->contains(key)) Fail(Path(key), "is missing");
    return (*node_)[key];
  }
  std::string Path(const std::string& key) const { return path_ + "." + key; }
  static std::string Num(float f) { return fmt::format("{}", f); }
  static std::string Range(float min, float max) {
    if (max == kNoLimit) return "at least " + Num(min);
    return "between " + Num(min) + " and " + Num(max);
  }
  [[noreturn]] void Fail(const std::string& path, const std::string& what) const {
    throw ContentError(file_ + ": " + path + " " + what);
  }

  const json* node_ = nullptr;
  std::string path_;
  std::string file_;
  std::set<std::string> read_;
};

// Anchors as fractions of the parent, from its bottom left corner. kFull0 with kFull1 and a zero
// size stretches an object over the whole parent; one point used for both anchors makes the size
// absolute.
const Vec2 kFull0{0, 0}, kFull1{1, 1}, kCentre{0.5f, 0.5f}, kBottom{0.5f, 0}, kTopLeft{0, 1};

GameObject* UiObject(engine::Scene& s, const std::string& name, Transform* parent, Vec2 anchorMin, Vec2 anchorMax,
                     Vec2 anchoredPosition, Vec2 size) {
  GameObject* go = s.CreateObject(name, parent);
  go->layer = engine::Layers::kUI;
  auto* rt = go->AddComponent<engine::RectTransform>();
  rt->setAnchors(anchorMin, anchorMax);
  rt->setAnchoredPosition(anchoredPosition);
  rt->setSizeDelta(size);
  return go;
}

engine::Image* Picture(GameObject* go, const std::string& sprite, bool raycastTarget) {
  auto* i = go->AddComponent<engine::Image>();
  i->sprite = sprite;
  i->raycastTarget = raycastTarget;
  return i;
}

engine::Text* Label(GameObject* go, const std::string& text, int size) {
  auto* t = go->AddComponent<engine::Text>();
  t->text = text;
  t->fontSize = size;
  t->alignment = engine::Alignment::Center;
  t->color = {1, 1, 1, 1};
  return t;
}

// A control: a picture that takes the press, a line on it, and what a click does.
GameObject* Control(engine::Scene& s, const std::string& name, Transform* parent, Vec2 anchor, Vec2 position, Vec2 size,
                    const std::string& sprite, const std::string& text, int fontSize, std::function<void()> onClick) {
  GameObject* go = UiObject(s, name, parent, anchor, anchor, position, size);
  Picture(go, sprite, true);
  // An empty text makes no label child, and the font size then goes unused.
  if (!text.empty()) Label(UiObject(s, "Label", go->transform(), kFull0, kFull1, {0, 0}, {0, 0}), text, fontSize);
  go->AddComponent<engine::Button>()->AddListener(std::move(onClick));
  return go;
}

}  // namespace

OverlayValues ReadOverlayValues(const json& sceneValues, const std::string& file) {
  OverlayValues v;
  {
    // Both stay open until the end of the outer block, after the inner sections have closed, so
    // their unknown-field checks run only once each known key has been asked for.
    Section texts(sceneValues, "hints", "", file);
    Section root(sceneValues, "overlays", "", file);
    const char* keys[3] = {"tutorial1", "tutorial2", "tutorial3"};
    {
      Section pictures = root.Sub("hintPictures");
      for (int i = 0; i < 3; ++i) {
        v.hints[i].picture = pictures.String(keys[i]);
        // Picture and line come from two places under the same key:
        // overlays.hintPictures.tutorial1 and hints.tutorial1 both fill hints[0].
        v.hints[i].text = texts.String(keys[i]);
      }
    }
    {
      Section hint = root.Sub("hint");
      v.hintPosition = hint.Vector2("position");
      v.hintSize = hint.Vector2("size", 1);
      v.hintPictureSize = hint.Float("pictureSize", 1);
      v.hintFontSize = hint.Int("fontSize", 1, 1000);
    }
    {
      Section hand = root.Sub("hand");
      v.handSize = hand.Float("size", 1);
      v.handAlwaysFollow = hand.Bool("alwaysFollow");
      v.handSortingOrder = hand.Int("sortingOrder", 1, 32767);
    }
    {
      Section button = root.Sub("settingsButton");
      v.settingsButtonPosition = button.Vector2("position");
      v.settingsButtonSize = button.Float("size", 1);
    }
    {
      Section panel = root.Sub("settingsPanel");
      v.panelSize = panel.Vector2("size", 1);
      v.toggleSize = panel.Vector2("toggleSize", 1);
      v.toggleSpacing = panel.Float("toggleSpacing", 0);
      v.panelFontSize = panel.Int("fontSize", 1, 1000);
    }
    {
      Section music = root.Sub("music");
      v.musicClip = music.String("clip");
      v.musicLength = music.Float("length", 0.01f, 3600);
      v.musicVolume = music.Float("volume", 0, 1);
      v.musicLoop = music.Bool("loop");
      v.musicIgnoresListenerPause = music.Bool("ignoreListenerPause");
    }
  }
  return v;
}

// `canvas` must not be null, as its game object is asked for the scalers below; `ui` may be, and
// then the hints are built but handed to nobody.
void BuildSceneOverlays(engine::Scene& s, Transform* canvas, UIManager* ui, const OverlayValues& v) {
  GameObject* optionsObject = s.CreateObject("Options");
  auto* options = optionsObject->AddComponent<Options>();

  // Gesture hints: switched off here, switched only by the hint flow.
  engine::Ref<GameObject> UIManager::*hintFields[3] = {&UIManager::tutorial1, &UIManager::tutorial2,
                                                       &UIManager::tutorial3};
  for (int i = 0; i < 3; ++i) {
    GameObject* hint =
        UiObject(s, "Tutorial" + std::to_string(i + 1), canvas, kBottom, kBottom, v.hintPosition, v.hintSize);
    GameObject* picture = UiObject(s, "Picture", hint->transform(), {0.5f, 1}, {0.5f, 1},
                                   {0, -v.hintPictureSize / 2}, Vec2(v.hintPictureSize));
    Picture(picture, v.hints[i].picture, false);
    // The line spans the hint's width along its bottom edge. At font size 40 it is 120 high and
    // its anchored point lies 60 up.
    GameObject* line = UiObject(s, "Label", hint->transform(), kFull0, {1, 0}, {0, v.hintFontSize * 1.5f},
                                {0, v.hintFontSize * 3.0f});
    Label(line, v.hints[i].text, v.hintFontSize);
    hint->SetActive(false);
    if (ui) ui->*hintFields[i] = hint;
  }

  // The settings button on the HUD and the panel it opens. The panel's backdrop takes
  // every press, so while it is open no tap reaches the heap.
  Control(s, "SettingsButton", canvas, kTopLeft, v.settingsButtonPosition, Vec2(v.settingsButtonSize), "settings", "",
          0, [] { Options::Instance()->OpenSettings(); });
  GameObject* panel = UiObject(s, "SettingsPanel", canvas, kFull0, kFull1, {0, 0}, {0, 0});
  Picture(panel, "panel", true)->color = {0, 0, 0, 0.6f};
  GameObject* window = UiObject(s, "Window", panel->transform(), kCentre, kCentre, {0, 0}, v.panelSize);
  Picture(window, "window", true)->color = {0.16f, 0.2f, 0.35f, 1};
  Label(UiObject(s, "Title", window->transform(), {0.5f, 1}, {0.5f, 1}, {0, -v.panelFontSize * 1.5f},
                 {v.panelSize.x, v.panelFontSize * 2.0f}),
        "Settings", v.panelFontSize);

  struct Toggle {
    const char* name;
    const char* label;
    std::vector<engine::Ref<GameObject>> Options::*looks;
    void (Options::*change)();
  };
  const Toggle toggles[] = {{"SoundsToggle", "Sounds", &Options::sounds, &Options::ChangeSounds},
                            {"MusicToggle", "Music", &Options::musics, &Options::ChangeMusic},
                            {"VibrationsToggle", "Vibrations", &Options::vibrations, &Options::ChangeVibrations}};
  for (int i = 0; i < 3; ++i) {
    const Toggle& t = toggles[i];
    // Copied out so that the callback holds the member pointer itself; `toggles` is gone by the
    // time of a click.
    auto change = t.change;
    // (1 - i) puts the rows at +spacing, 0 and -spacing: with a spacing of 120 they sit at y 120,
    // 0 and -120 around the window's centre.
    GameObject* toggle = Control(s, t.name, window->transform(), kCentre, {0, (1 - i) * v.toggleSpacing},
                                 v.toggleSize, "toggle", t.label, v.panelFontSize,
                                 [change] { (Options::Instance()->*change)(); });
    // Two looks at the right end: entry 0 while on, entry 1 while off.
    const float side = v.toggleSize.y * 0.7f;
    // The second letter tells the two apart, n for On and f for Off. On has to go first, because
    // the position in the list carries the meaning.
    for (const char* look : {"On", "Off"}) {
      GameObject* g = UiObject(s, look, toggle->transform(), {1, 0.5f}, {1, 0.5f}, {-side, 0}, Vec2(side));
      Picture(g, std::string("toggle_") + (look[1] == 'n' ? "on" : "off"), false)->color =
          look[1] == 'n' ? engine::Color{0.3f, 0.85f, 0.35f, 1} : engine::Color{0.55f, 0.55f, 0.55f, 1};
      (options->*t.looks).emplace_back(g);
    }
  }
  Control(s, "SettingsCloseButton", window->transform(), {0.5f, 0}, {0, v.toggleSize.y}, v.toggleSize, "button",
          "Close", v.panelFontSize, [] { Options::Instance()->CloseSettings(); });
  panel->SetActive(false);
  options->settingsPanel = panel;

  // The hand draws above the whole overlay on its own canvas, scaled like the HUD's.
  GameObject* handCanvas = s.CreateObject("PointerCanvas");
  handCanvas->layer = engine::Layers::kUI;
  handCanvas->AddComponent<engine::RectTransform>();
  auto* c = handCanvas->AddComponent<engine::Canvas>();
  c->sortingOrder = v.handSortingOrder;
  // The scaling is copied field by field, once, so the HUD's scalers must be fully set up before
  // this call; a later change to them does not reach the hand's canvas. Without a HUD scaler,
  // neither kind is added.
  if (auto* hud = canvas->gameObject()->GetComponent<engine::CanvasScaler>()) {
    auto* scaler = handCanvas->AddComponent<engine::CanvasScaler>();
    scaler->uiScaleMode = hud->uiScaleMode;
    scaler->scaleFactor = hud->scaleFactor;
    scaler->referenceResolution = hud->referenceResolution;
    scaler->matchWidthOrHeight = hud->matchWidthOrHeight;
    scaler->referenceDpi = hud->referenceDpi;
    if (auto* hudRef = canvas->gameObject()->GetComponent<Trevalin::CanvasReferenceScaler>()) {
      auto* ref = handCanvas->AddComponent<Trevalin::CanvasReferenceScaler>();
      ref->canvasScaler = scaler;
      ref->mainReferenceResolution = hudRef->mainReferenceResolution;
      ref->matchWidthOrHeight = hudRef->matchWidthOrHeight;
      ref->uiScaleMode = hudRef->uiScaleMode;
    }
  }
  GameObject* handObject = UiObject(s, "Hand", handCanvas->transform(), kCentre, kCentre, {0, 0}, Vec2(v.handSize));
  auto* hand = handObject->AddComponent<Hand>();
  hand->alwaysFollow = v.handAlwaysFollow;
  hand->parentCanvas = c;
  for (const char* look : {"HandDown", "HandUp"}) {
    GameObject* g = UiObject(s, look, handObject->transform(), kFull0, kFull1, {0, 0}, {0, 0});
    auto* image = Picture(g, look[4] == 'D' ? "hand_down" : "hand_up", false);
    image->SetEnabled(false);  // nothing shows before the first press
    hand->handSpriteRenderers.emplace_back(image);
  }

  // The music source starts by itself when the scene starts; Options stops it when music is off.
  GameObject* music = s.CreateObject("Music", optionsObject->transform());
  auto* source = music->AddComponent<engine::AudioSource>();
  source->clip = engine::AudioClip::LoadOrSilent(v.musicClip, v.musicLength);
  source->volume = v.musicVolume;
  source->loop = v.musicLoop;
  source->playOnAwake = true;
  source->ignoreListenerPause = v.musicIgnoresListenerPause;
  options->musicSource = source;
}

}  // namespace app
