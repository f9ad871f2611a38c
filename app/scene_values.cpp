/*
 * Turns the scene's JSON text into SceneValues, strictly, with ContentError naming the source and
 * the spot. LoadSceneValues reads the file and passes its text to ParseSceneValues, which parses
 * it, lets ReadValues pull out each group through SceneReader sections, and then has the reader
 * refuse fields nobody read. The sections share the reader's two records, objects opened and
 * values read, so that last sweep is right only after all reading is done. CheckContentNames and
 * CheckDebuggerSettings are separate steps for the caller: one looks for the clips and pictures
 * the values name, the other checks the debugger's settings file.
 */
#include "app/scene_values.h"

#include <algorithm>
#include <limits>
#include <set>
#include <sstream>
#include <utility>

#include <nlohmann/json.hpp>

#include "engine/audio/audio_clip.h"
#include "engine/storage/paths.h"
#include "engine/storage/resources.h"
#include "game/level/strict_json.h"
#include "game/presentation/sound_manager.h"
#include "toolkit/utilities/gui_debugger.h"

namespace app {
namespace {

using nlohmann::json;

// The camera's run-on after a swipe, in seconds; beyond this it would never settle.
constexpr float kMaxRunOnSeconds = 60;
// Zoom factors scale the camera's distance.
constexpr float kMaxZoomFactor = 1000;
// Far above any real scene file; keeps a wrong path from being read whole.
constexpr size_t kMaxSceneBytes = 4u << 20;

bool IsSoundTypeName(std::string_view name) {
  for (int32_t i = 0; i < kSoundTypeCount; ++i)
    if (SoundTypeName(static_cast<SoundType>(i)) == name) return true;
  return false;
}

// A stream prints floats short, where std::to_string gives six decimals: 0.5 comes out as "0.5"
// and not "0.500000".
std::string Number(float f) {
  std::ostringstream out;
  out << f;
  return out.str();
}

// Reads objects field by field and remembers what it read; every field of an object it
// opened that no one read is an unknown field. So the list of known fields is the
// reading code itself, not a second list beside it.
class SceneReader {
 public:
  // A cheap handle on one object: a pointer to the reader, one to the JSON value, and the path for
  // messages. Copies share the reader's records, so a read through any copy counts; neither the
  // reader nor the JSON may go away while one is in use. The methods can be const because the
  // records change in the reader, not here.
  class Section {
   public:
    float Float(std::string_view key) const { return r_->json_.Float(Need(key), At(key)); }
    // Both `min` and `max` are allowed values; the message quotes the range, as in "0 is outside
    // 1..1000" for a font size.
    int Int(std::string_view key, int min, int max) const {
      const int v = r_->json_.Int(Need(key), At(key));
      if (v < min || v > max)
        r_->json_.Fail(At(key), std::to_string(v) + " is outside " + std::to_string(min) + ".." + std::to_string(max));
      return v;
    }
    float Fraction(std::string_view key) const {
      const float v = Float(key);
      if (v < 0 || v > 1) r_->json_.Fail(At(key), ShowJson(Need(key)) + " is outside 0..1");
      return v;
    }
    float Positive(std::string_view key) const {
      const float v = Float(key);
      if (!(v > 0)) r_->json_.Fail(At(key), ShowJson(Need(key)) + " is not above 0");
      return v;
    }
    float Float(std::string_view key, float min, float max) const {
      const float v = Float(key);
      if (!(v >= min && v <= max))
        r_->json_.Fail(At(key), ShowJson(Need(key)) + " is outside " + Number(min) + ".." + Number(max));
      return v;
    }
    bool Bool(std::string_view key) const { return r_->json_.Bool(Need(key), At(key)); }
    std::string String(std::string_view key) const { return r_->json_.String(Need(key), At(key)); }
    // A text that names something (a picture, a clip): never empty.
    std::string Name(std::string_view key) const {
      std::string v = String(key);
      if (v.empty()) r_->json_.Fail(At(key), "must not be empty");
      return v;
    }
    engine::Vec3 Vector3(std::string_view key) const { return r_->json_.Vector(Need(key), At(key)); }
    engine::Vec2 Vector2(std::string_view key) const {
      // Only the vector itself is marked as read, not its x and y. That is enough because it is
      // not opened as a section, so the final sweep does not look inside it; the allowed keys are
      // handed to the strict reader here instead.
      const json& v = r_->json_.Object(Need(key), At(key), {"x", "y"});
      return {r_->json_.Float(*r_->json_.Field(v, At(key), "x", true), JoinPath(At(key), "x")),
              r_->json_.Float(*r_->json_.Field(v, At(key), "y", true), JoinPath(At(key), "y"))};
    }
    // A width and height, both above 0.
    engine::Vec2 Size(std::string_view key) const {
      const engine::Vec2 v = Vector2(key);
      const json& node = Need(key);
      if (!(v.x > 0)) r_->json_.Fail(JoinPath(At(key), "x"), ShowJson(node["x"]) + " is not above 0");
      if (!(v.y > 0)) r_->json_.Fail(JoinPath(At(key), "y"), ShowJson(node["y"]) + " is not above 0");
      return v;
    }
    // All four parts are asked for, alpha included, each from 0 to 1. Like a vector, a colour is
    // not opened as a section, so its allowed keys are listed here.
    engine::Color Colour(std::string_view key) const {
      const std::string path = At(key);
      const json& v = r_->json_.Object(Need(key), path, {"r", "g", "b", "a"});
      auto part = [&](const char* k) {
        const json& c = *r_->json_.Field(v, path, k, true);
        const float f = r_->json_.Float(c, JoinPath(path, k));
        if (f < 0 || f > 1) r_->json_.Fail(JoinPath(path, k), ShowJson(c) + " is outside 0..1");
        return f;
      };
      return {part("r"), part("g"), part("b"), part("a")};
    }
    Section Object(std::string_view key) const { return r_->Open(Need(key), At(key)); }
    // A list of objects, with between min and max entries.
    std::vector<Section> List(std::string_view key, size_t min, size_t max) const {
      // Only the list itself is marked as read by this object; each entry is opened on its own, so
      // a typo in one row is reported with the row's index in the path.
      const json& list = r_->json_.Array(Need(key), At(key));
      if (list.size() < min || list.size() > max)
        r_->json_.Fail(At(key), "has " + std::to_string(list.size()) + " entries, expected " + std::to_string(min) +
                                    ".." + std::to_string(max));
      std::vector<Section> out;
      for (size_t i = 0; i < list.size(); ++i) out.push_back(r_->Open(list[i], IndexPath(At(key), i)));
      return out;
    }
    // Reads position and size from this very object, not from a nested one, so the same object can
    // carry more fields: moneyCounter has its own box beside coinIcon and text.
    UiBox Box() const { return {Vector2("position"), Vector2("size")}; }
    UiLabel Label() const { return {Vector2("position"), Vector2("size"), Int("fontSize", 1, 1000)}; }
    UiText Text() const { return {String("text"), Label()}; }

    const std::string& path() const { return path_; }
    [[noreturn]] void Fail(std::string_view key, const std::string& what) const { r_->json_.Fail(At(key), what); }

   private:
    friend class SceneReader;
    // Private, so that a section for a JSON object is made only by Open, which also records the
    // object; one made elsewhere would escape the sweep for unknown fields.
    Section(SceneReader* r, const json* value, std::string path) : r_(r), value_(value), path_(std::move(path)) {}
    // Each typed read comes through here. The value's address is the mark, not its key, so a
    // "size" read in one object does not cover for a "size" in another.
    const json& Need(std::string_view key) const {
      const json& v = *r_->json_.Field(*value_, path_, key, true);
      r_->read_.insert(&v);
      return v;
    }
    std::string At(std::string_view key) const { return JoinPath(path_, key); }

    SceneReader* r_;
    const json* value_;
    std::string path_;
  };

  SceneReader(const json& root, const std::string& source) : root_(root), json_(source) {}

  Section Root() { return Open(root_, ""); }

  // To be called once all reading is done, as a field not yet read counts as unknown. Say ui.hand
  // also holds "sise": the object was opened, but the address of that value is not in the record,
  // so it fails under its path. An object nobody opened is not searched; it is reported as a whole
  // through its parent.
  void RejectUnknownFields() const {
    for (const auto& [object, path] : opened_)
      for (const auto& [key, value] : object->items())
        if (!read_.contains(&value)) json_.Fail(JoinPath(path, key), "unknown field, with the value " + ShowJson(value));
  }

 private:
  Section Open(const json& value, std::string path) {
    json_.AnyObject(value, path);
    opened_.emplace_back(&value, path);
    return Section(this, &value, std::move(path));
  }

  // A reference, not a copy: the pointers below lead into this tree, which must neither change nor
  // die before the sweep.
  const json& root_;
  StrictJsonReader json_;
  std::vector<std::pair<const json*, std::string>> opened_;
  std::set<const json*> read_;
};

using Section = SceneReader::Section;

// The speed may be zero or negative and the count zero; duration, lifetime and size may not. The
// values fill Burst by position, so their order has to match its fields.
SceneValues::Burst ReadBurst(Section b) {
  return {b.Positive("duration"), b.Positive("startLifetime"), b.Float("startSpeed"), b.Positive("startSize"),
          b.Int("count", 0, 1000)};
}

// Each block reads one top-level group and keeps its section names to itself. The blocks run in
// the order written here, whatever the order in the file, so the first bad value met is the one
// reported. Limits between two fields are tested after both have been read.
SceneValues ReadValues(Section root) {
  SceneValues v;
  {
    Section s = root.Object("camera");
    v.camera.pivotPosition = s.Vector3("pivotPosition");
    v.camera.pivotEulerAngles = s.Vector3("pivotEulerAngles");
    v.camera.localPosition = s.Vector3("localPosition");
    v.camera.fieldOfView = s.Float("fieldOfView");
    if (!(v.camera.fieldOfView > 0 && v.camera.fieldOfView < 180))
      s.Fail("fieldOfView", Number(v.camera.fieldOfView) + " is out of range: a field of view lies between 0 and 180 degrees");
    v.camera.nearClipPlane = s.Positive("nearClipPlane");
    v.camera.farClipPlane = s.Positive("farClipPlane");
    if (v.camera.farClipPlane <= v.camera.nearClipPlane)
      s.Fail("farClipPlane", "must lie beyond nearClipPlane " + std::to_string(v.camera.nearClipPlane));
  }
  {
    Section s = root.Object("gameManager");
    v.gameManager.cameraRotationMultiplier = s.Float("cameraRotationMultiplier");
    v.gameManager.cameraRotateTime = s.Float("cameraRotateTime", 0, kMaxRunOnSeconds);
  }
  {
    Section s = root.Object("input");
    v.input.rotateSensitivity = s.Int("rotateSensitivity", 0, 100000);
    v.input.zoomSensitivity = s.Float("zoomSensitivity");
    v.input.zoomLimits = s.Vector2("zoomLimits");
    // x must be above 0, and y may equal x but not be smaller: {0.5, 2} passes, {2, 0.5} fails on
    // y. x is tested first because it is the lower bound for y.
    const engine::Vec2 zoom = v.input.zoomLimits;
    if (!(zoom.x > 0 && zoom.x <= kMaxZoomFactor))
      s.Fail("zoomLimits", "x (the nearest zoom) " + Number(zoom.x) + " is out of range: above 0 and at most " +
                               Number(kMaxZoomFactor));
    if (!(zoom.y >= zoom.x && zoom.y <= kMaxZoomFactor))
      s.Fail("zoomLimits", "y (the farthest zoom) " + Number(zoom.y) + " is out of range: from x " + Number(zoom.x) +
                               " to " + Number(kMaxZoomFactor));
    v.input.zoomFactor = s.Positive("zoomFactor");
  }
  {
    Section s = root.Object("tray");
    v.tray.slotCount = s.Int("slotCount", 1, kMaxSlots);
    v.tray.distance = s.Positive("distance");
    v.tray.height = s.Float("height");
    v.tray.spacing = s.Float("spacing");
    v.tray.slotScale = s.Float("slotScale");
    v.tray.behind = s.Positive("behind");
    // The size comes as an argument since the bar has a width and a height and a frame just one
    // side. The radius may be at most half the shorter side: a 6 by 1 slab takes 0.5, where the
    // ends become half circles, and refuses 0.6.
    const auto slab = [](Section b, engine::Vec2 size) {
      SceneValues::Tray::Slab out{size, b.Positive("thickness"), b.Float("radius", 0, 1000), b.Colour("color")};
      if (out.radius * 2 > std::min(size.x, size.y))
        b.Fail("radius", Number(out.radius) + " is more than half the smaller side " + Number(std::min(size.x, size.y)));
      return out;
    };
    Section bar = s.Object("bar");
    v.tray.bar = slab(bar, bar.Size("size"));
    Section frames = s.Object("frames");
    const float frame = frames.Positive("size");
    v.tray.frames = slab(frames, {frame, frame});
  }
  {
    Section s = root.Object("block");
    v.block.colliderSize = s.Positive("colliderSize");
    v.block.modelScale = s.Positive("modelScale");
    v.block.burst = ReadBurst(s.Object("burst"));
    Section pool = s.Object("burstPool");
    v.block.burstPool.minSize = pool.Int("minSize", 0, kMaxBurstPool);
    // The lower bound follows minSize but never drops below 1: minSize 0 asks for a maxSize of at
    // least 1, minSize 8 for at least 8. That is why minSize is read first.
    v.block.burstPool.maxSize = pool.Int("maxSize", std::max(v.block.burstPool.minSize, 1), kMaxBurstPool);
  }
  {
    const auto model = [](Section m) { return SceneValues::FeatureModel{m.Positive("scale"), m.Colour("color")}; };
    // The list may be empty, which leaves both barrel and gum unset. Its upper bound is one less
    // than the number of types because None is refused as a row.
    for (const Section& s : root.List("features", 0, kFeatureTypeCount - 1)) {
      const std::string name = s.String("featureType");
      const auto type = ParseFeatureType(name);
      if (!type || *type == FeatureType::None) s.Fail("featureType", "unknown feature \"" + name + "\"");
      if ((*type == FeatureType::Barrel && v.barrel) || (*type == FeatureType::Gum && v.gum))
        s.Fail("featureType", "a second row for \"" + name + "\"");
      if (*type == FeatureType::Barrel) {
        v.barrel = SceneValues::Barrel{model(s.Object("model")), ReadBurst(s.Object("particle")),
                                       ReadBurst(s.Object("boomParticle"))};
      } else {
        // Reached by each type that is neither None nor Barrel, so a new feature type needs a
        // branch of its own before this one.
        Section strand = s.Object("strand");
        v.gum = SceneValues::Gum{model(s.Object("model")),
                                 {strand.Positive("length"), strand.Positive("thickness"), strand.Colour("color")},
                                 s.Positive("stretchTime")};
      }
    }
  }
  {
    std::set<BlockType> seen;
    // The row count is fixed at kBlockTypeCount and repeats are refused, so no block type can go
    // without a row. The rows keep the order of the file, which need not be that of the enum.
    for (const Section& s : root.List("symbols", kBlockTypeCount, kBlockTypeCount)) {
      SceneValues::Symbol row;
      const std::string name = s.String("blockType");
      auto type = ParseBlockType(name);
      if (!type) s.Fail("blockType", "unknown block symbol \"" + name + "\"");
      if (!seen.insert(*type).second) s.Fail("blockType", "a second row for \"" + name + "\"");
      row.blockType = *type;
      row.sprite = s.String("sprite");
      row.color = s.Colour("color");
      v.symbols.push_back(std::move(row));
    }
  }
  {
    // A cue's value is its row, so each row must name the cue of its position: a name that
    // is unknown, repeated or out of place would play the wrong clip without a word.
    std::set<std::string> seen;
    const std::vector<Section> rows = root.List("sounds", kSoundTypeCount, kMaxSoundRows);
    for (size_t i = 0; i < rows.size(); ++i) {
      const Section& s = rows[i];
      SceneValues::Sound row;
      row.name = s.String("name");
      if (!IsSoundTypeName(row.name)) s.Fail("name", "unknown cue \"" + row.name + "\"");
      if (!seen.insert(row.name).second) s.Fail("name", "a second row for the cue \"" + row.name + "\"");
      // By now the name is known and new, so a mismatch is a matter of order: with the rows of
      // cues 0 and 1 swapped, row 0 stops here and the message names the cue expected.
      const std::string_view expected = SoundTypeName(static_cast<SoundType>(i));
      if (expected != row.name)
        s.Fail("name", "\"" + row.name + "\" is not the cue of row " + std::to_string(i) + ", expected \"" +
                           std::string(expected) + "\" (each cue's row is its value)");
      row.clip = s.String("clip");
      row.volume = s.Fraction("volume");
      row.length = s.Positive("length");
      if (row.length > 600) s.Fail("length", std::to_string(row.length) + " s is longer than 600 s");
      v.sounds.push_back(std::move(row));
    }
  }
  {
    Section s = root.Object("music");
    v.music.clip = s.Name("clip");
    v.music.volume = s.Fraction("volume");
    v.music.length = s.Positive("length");
    if (v.music.length > 3600) s.Fail("length", std::to_string(v.music.length) + " s is longer than 3600 s");
    v.music.loop = s.Bool("loop");
    v.music.ignoreListenerPause = s.Bool("ignoreListenerPause");
  }
  {
    Section ui = root.Object("ui");
    v.ui.referenceResolution = ui.Vector2("referenceResolution");
    if (!(v.ui.referenceResolution.x > 0 && v.ui.referenceResolution.y > 0))
      ui.Fail("referenceResolution", "must be above 0 in x and y");
    v.ui.matchWidthOrHeight = ui.Fraction("matchWidthOrHeight");
    Section c = ui.Object("colors");
    // Filled by position: all eleven are colours, so two swapped entries would still compile and
    // give the wrong colours. A new one has to go in at the same place here and in the struct.
    v.ui.colors = {c.Colour("text"),           c.Colour("coin"),           c.Colour("tick"),
                   c.Colour("panelShade"),     c.Colour("continueButton"), c.Colour("retryButton"),
                   c.Colour("settingsWindow"), c.Colour("toggleOn"),       c.Colour("toggleOff"),
                   c.Colour("resultWindow"),   c.Colour("closeButton")};
    v.ui.levelLabel = ui.Object("levelLabel").Label();
    Section money = ui.Object("moneyCounter");
    v.ui.moneyCounter = {money.Box(), money.Object("coinIcon").Box(), money.Object("text").Label()};
    Section obj = ui.Object("objectives");
    v.ui.objectives.box = obj.Box();
    v.ui.objectives.spacing = obj.Float("spacing");
    v.ui.objectives.rowSize = obj.Vector2("rowSize");
    v.ui.objectives.icon = obj.Object("icon").Box();
    v.ui.objectives.tick = obj.Object("tick").Box();
    v.ui.objectives.count = obj.Object("count").Label();
    Section hints = ui.Object("hints");
    v.ui.hints.label = hints.Label();
    // Label() leaves the size open, so the hints' label gets its own check that both sides are
    // above 0.
    if (!(v.ui.hints.label.size.x > 0 && v.ui.hints.label.size.y > 0))
      hints.Fail("size", "must be above 0 in x and y");
    v.ui.hints.tutorial1 = hints.String("tutorial1");
    v.ui.hints.tutorial2 = hints.String("tutorial2");
    v.ui.hints.tutorial3 = hints.String("tutorial3");
    v.ui.hints.pictureSize = hints.Positive("pictureSize");
    v.ui.hints.clearPosition = hints.Vector2("clearPosition");
    v.ui.hints.reach = hints.Positive("reach");
    Section pictures = hints.Object("pictures");
    v.ui.hints.pictures = {pictures.Name("tutorial1"), pictures.Name("tutorial2"), pictures.Name("tutorial3")};
    Section hand = ui.Object("hand");
    v.ui.hand = {hand.Positive("size"), hand.Bool("alwaysFollow"), hand.Int("sortingOrder", 1, 32767)};
    Section settings = ui.Object("settings");
    Section button = settings.Object("button");
    v.ui.settings.button = {button.Vector2("position"), button.Positive("size")};
    Section panel = settings.Object("panel");
    v.ui.settings.panel.size = panel.Size("size");
    v.ui.settings.panel.toggleSize = panel.Size("toggleSize");
    v.ui.settings.panel.toggleSpacing = panel.Float("toggleSpacing", 0, 100000);
    v.ui.settings.panel.fontSize = panel.Int("fontSize", 1, 1000);
    Section texts = panel.Object("texts");
    v.ui.settings.panel.texts = {texts.String("title"), texts.String("sounds"), texts.String("music"),
                                 texts.String("vibrations"), texts.String("showTouches"), texts.String("close")};
    Section home = ui.Object("home");
    v.ui.home = {home.String("title"), home.String("play"), home.String("levels")};
    Section pause = ui.Object("pause");
    v.ui.pause = {pause.String("title"), pause.String("resume"), pause.String("restart"), pause.String("settings"),
                  pause.String("home")};
    Section debug = ui.Object("debug");
    Section debugButton = debug.Object("button");
    v.ui.debug.button = {debugButton.Vector2("position"), debugButton.Positive("size"), debugButton.String("text")};
    Section debugPanel = debug.Object("panel");
    v.ui.debug.panel.size = debugPanel.Size("size");
    v.ui.debug.panel.rowSize = debugPanel.Size("rowSize");
    v.ui.debug.panel.bottom = debugPanel.Float("bottom", 0, 100000);
    v.ui.debug.panel.rowSpacing = debugPanel.Float("rowSpacing", 0, 100000);
    v.ui.debug.panel.timeScaleMax = debugPanel.Float("timeScaleMax", 1, 100);
    v.ui.debug.panel.fontSize = debugPanel.Int("fontSize", 1, 1000);
    Section debugTexts = debugPanel.Object("texts");
    v.ui.debug.panel.texts = {debugTexts.String("resetData"), debugTexts.String("close"),
                              debugTexts.String("valueRows"), debugTexts.String("resetTimeScale")};
    v.ui.debug.fps = debug.Object("fps").Label();
    v.ui.resultWindow.size = ui.Object("resultWindow").Size("size");
    Section success = ui.Object("successPanel");
    v.ui.successPanel.title = success.Object("title").Text();
    v.ui.successPanel.button = success.Object("button").Text();
    v.ui.successPanel.levelLabel = success.Object("levelLabel").Label();
    v.ui.successPanel.income = success.Object("income").Label();
    Section failed = ui.Object("failedPanel");
    v.ui.failedPanel.title = failed.Object("title").Text();
    v.ui.failedPanel.button = failed.Object("button").Text();
    Section coins = ui.Object("coins");
    v.ui.coins.count = coins.Int("count", 0, kMaxCoinPictures);
    v.ui.coins.columns = coins.Int("columns", 1, kMaxCoinPictures);
    v.ui.coins.origin = coins.Vector2("origin");
    v.ui.coins.spacing = coins.Vector2("spacing");
    v.ui.coins.size = coins.Vector2("size");
  }
  {
    Section s = root.Object("rescues");
    Section prices = s.Object("prices");
    // A price is coins of the stored money, which stops at INT32_MAX.
    const auto price = [&](std::string_view key) { return prices.Int(key, 0, std::numeric_limits<int>::max()); };
    v.rescues.prices = {price("undo"), price("extraSlot"), price("revive"), price("hint"), price("showMe")};
    Section search = s.Object("hintSearch");
    v.rescues.statesPerFrame = search.Int("statesPerFrame", 1, 10'000'000);
    v.rescues.searchFrames = search.Int("frames", 1, 3600);
    v.rescues.showMeTapInterval = s.Float("showMeTapInterval", 0.1f, 60.f);
    Section t = s.Object("texts");
    v.rescues.texts = {t.String("undo"),     t.String("extraSlot"), t.String("revive"),      t.String("hint"),
                       t.String("showMe"),   t.String("skip"),      t.String("free"),        t.String("searching"),
                       t.String("noLine"),   t.String("outOfBudget"), t.String("retry")};
    Section bar = s.Object("bar");
    v.rescues.bar = {bar.Vector2("position"), bar.Size("buttonSize"), bar.Float("spacing"), bar.Int("fontSize", 1, 1000)};
    v.rescues.message = s.Object("message").Label();
    v.rescues.messageRetry = s.Object("messageRetry").Label();
    v.rescues.revive = s.Object("revive").Label();
    v.rescues.showMe = s.Object("showMe").Label();
    v.rescues.skip = s.Object("skip").Label();
  }
  return v;
}

}  // namespace

SceneValues ParseSceneValues(std::string_view text, const std::string& source) {
  try {
    const json root = ParseStrictJson(text, source);
    SceneReader reader(root, source);
    SceneValues values = ReadValues(reader.Root());
    // Comes after ReadValues, so a missing or wrong field is reported before an unknown one: for a
    // misspelt key the first message is about the required field that is not there.
    reader.RejectUnknownFields();
    return values;
  } catch (const StrictJsonError& e) {
    throw ContentError(e.what());
  }
}

// The size limit, 4u << 20 or 4194304 bytes, goes to the read itself, and a read error comes out
// as ContentError like a bad value. The file's path becomes the source named in later messages.
SceneValues LoadSceneValues(const std::filesystem::path& file) {
  std::string text;
  try {
    text = engine::ReadRegularFile(file, kMaxSceneBytes, "scene file");
  } catch (const engine::FileReadError& e) {
    throw ContentError(e.what());
  }
  return ParseSceneValues(text, file.string());
}

namespace {

// The picture names of the baked sheet's index, or nothing when there is no sheet (a
// build without the picture baker draws plain tiles for every name alike).
std::optional<std::set<std::string>> PictureNames() {
  const std::filesystem::path index = engine::Paths::AssetsDir() / "symbols.json";
  std::error_code ec;
  // The error_code form does not throw; a lookup that fails gives false and so counts as no sheet.
  if (!std::filesystem::exists(index, ec)) return std::nullopt;
  try {
    const json j = ParseStrictJson(engine::ReadRegularFile(index, kMaxSceneBytes, "picture index"), index.string());
    std::set<std::string> names;
    // A missing "names" or an entry that is no string throws from the JSON library; the catch
    // below turns it, like a read or parse error, into a ContentError naming the index file.
    for (const json& name : j.at("names")) names.insert(name.get<std::string>());
    return names;
  } catch (const std::exception& e) {
    throw ContentError(index.string() + ": not a usable picture index: " + e.what());
  }
}

}  // namespace

// Stops at the first name that has no asset. Clips are always checked, pictures only when the
// sheet's index is there; of the pictures, the symbols' sprites and the three hint pictures are
// covered.
void CheckContentNames(const SceneValues& v, const std::string& source) {
  const auto clip = [&](const std::string& name, const std::string& path) {
    // The form of the name is tested before PathFor makes a path of it. CheckName answers with its
    // objection, or an empty text when it has none.
    if (std::string bad = engine::Resources::CheckName(name); !bad.empty())
      throw ContentError(source + ": " + path + ": \"" + Excerpt(name) + "\" is not a clip name: " + bad);
    std::error_code ec;
    // With the error_code a failed lookup reads as "not a regular file", so it ends in the same
    // message as a missing clip.
    if (!std::filesystem::is_regular_file(engine::AudioClip::PathFor(name), ec))
      throw ContentError(source + ": " + path + ": no sound clip \"" + Excerpt(name) + "\" (no sounds/" + Excerpt(name) +
                         ".wav in " + engine::Paths::ContentDir().string() + " or " +
                         engine::Paths::AssetsDir().string() + ")");
  };
  for (size_t i = 0; i < v.sounds.size(); ++i) clip(v.sounds[i].clip, IndexPath("sounds", i) + ".clip");
  clip(v.music.clip, "music.clip");

  const std::optional<std::set<std::string>> pictures = PictureNames();
  if (!pictures) return;
  const auto picture = [&](const std::string& name, const std::string& path) {
    if (!pictures->contains(name))
      throw ContentError(source + ": " + path + ": no picture \"" + Excerpt(name) + "\" in " +
                         (engine::Paths::AssetsDir() / "symbols.json").string());
  };
  for (size_t i = 0; i < v.symbols.size(); ++i) picture(v.symbols[i].sprite, IndexPath("symbols", i) + ".sprite");
  const auto& hints = v.ui.hints.pictures;
  picture(hints.tutorial1, "ui.hints.pictures.tutorial1");
  picture(hints.tutorial2, "ui.hints.pictures.tutorial2");
  picture(hints.tutorial3, "ui.hints.pictures.tutorial3");
}

// A settings file that is not there passes; one that cannot be read or parsed stops with a
// ContentError.
void CheckDebuggerSettings(const std::filesystem::path& contentDir) {
  std::string name(Trevalin::GUIDebugSettings::kResourceName);
  name += ".json";
  const std::filesystem::path file = contentDir / name;
  std::string text;
  try {
    text = engine::ReadRegularFile(file, Trevalin::GUIDebugSettings::kMaxBytes, "settings file");
  } catch (const engine::FileReadError& e) {
    std::error_code ec;
    // A link whose target is gone may also read as Missing, but the link itself is still there:
    // symlink_status looks at the link and not through it, so a broken link is reported and only a
    // true absence passes.
    const bool absent =
        e.kind() == engine::FileReadError::Kind::Missing && !std::filesystem::is_symlink(std::filesystem::symlink_status(file, ec));
    if (absent) return;  // the debugger's defaults serve, and it says so when it starts
    throw ContentError(e.what());
  }
  std::string error;
  // Parsed only for the error text; the settings themselves are dropped here.
  Trevalin::GUIDebugSettings::Parse(text, &error);
  if (!error.empty()) throw ContentError(file.string() + ": " + error);
}

}  // namespace app
