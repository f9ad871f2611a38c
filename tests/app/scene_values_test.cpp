/*
 * Checks that the shipped scene.json loads and that damaged copies are refused with a message
 * giving the file, the field path and the reason. The parsing tests take a fresh document from
 * Shipped, change one place, write it back to text and pass it to ErrorOf. Clip and picture names
 * are checked on the parsed values, and the fixture tests put pipes, links and folders where a
 * regular file belongs. The expectations lean on shipped content, such as a slotCount of 7 and the
 * order of the feature and sound rows, so an edit to scene.json can require an edit here.
 */
#include "app/scene_values.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/game_scene.h"
#include "engine/storage/paths.h"
#include "game/presentation/sound_manager.h"
#include "support/files.h"

namespace {

using nlohmann::json;

const std::filesystem::path kShipped = std::filesystem::path(TAPHEAP_CONTENT_DIR) / "scene.json";

// Reads and parses the file on each call, so every caller owns a document it may change freely.
json Shipped() { return json::parse(tapheap_test::ReadFile(kShipped)); }

// The message of the error reading `text`, or "" when it reads.
std::string ErrorOf(const std::string& text) {
  try {
    // The name is only a label for the messages: the text comes from memory, and no file of that
    // name is opened. Expected messages therefore start with copy/scene.json.
    app::ParseSceneValues(text, "copy/scene.json");
  } catch (const app::ContentError& e) {
    return e.what();
  }
  // An empty result cannot pass for an error, because searching it for a non-empty field path
  // finds nothing and the caller's check fails.
  return "";
}

TEST(SceneValuesTest, ShippedSceneFileReads) {
  app::SceneValues v = app::LoadSceneValues(kShipped);
  // Both tables have 14 rows in the shipped file. For sounds that is also the minimum: rows 0 to
  // 13 run from Tap to LevelFail.
  EXPECT_EQ(v.symbols.size(), 14u);
  EXPECT_EQ(v.sounds.size(), 14u);
  EXPECT_GE(v.tray.slotCount, 1);
  const json j = Shipped();
  // The expected texts are read from the raw JSON, so rewording a hint in scene.json needs no
  // change here. What is tested is that each value lands in the right field.
  EXPECT_EQ(v.ui.hints.tutorial1, j["ui"]["hints"]["tutorial1"]);
  EXPECT_EQ(v.ui.hints.pictures.tutorial3, j["ui"]["hints"]["pictures"]["tutorial3"]);
  EXPECT_EQ(v.ui.hand.alwaysFollow, j["ui"]["hand"]["alwaysFollow"].get<bool>());
  const json& texts = j["ui"]["settings"]["panel"]["texts"];
  EXPECT_EQ(v.ui.settings.panel.texts.title, texts["title"]);
  EXPECT_EQ(v.ui.settings.panel.texts.vibrations, texts["vibrations"]);
  EXPECT_EQ(v.ui.settings.panel.texts.close, texts["close"]);
  // The JSON number is narrowed to float before the comparison, since a decimal such as 0.44 is a
  // slightly different number as a double than as a float.
  EXPECT_EQ(v.tray.bar.size.x, j["tray"]["bar"]["size"]["x"].get<float>());
  EXPECT_GT(v.music.length, 0);
}

TEST(SceneValuesTest, EveryFieldIsRequiredTypedAndKnown) {
  struct Case {
    const char* what;
    // Written as a JSON pointer, while the messages use dots and brackets: /symbols/4/color here
    // is symbols[4].color in the expected field.
    std::string pointer;  // the field to change
    // Because null means removal, this table cannot test a field whose value is literally null.
    json value;           // its new value; null removes it
    std::string field;    // expected in the message
    // May be left empty when the field text already says enough. An empty string is found in any
    // message, so that second check then passes by itself.
    std::string shown;    // expected in the message
  };
  // Several cases depend on the shipped rows: features row 0 is the barrel and row 1 the gum, and
  // symbols row 0 is Clover, which is why a second Clover is reported at row 1. Some limits depend
  // on other values. The tray bar's smaller side is 0.44, so a corner radius may reach 0.22 and
  // 0.3 is refused. The zoom limits must rise from x to y, so x 3 with y 0.2 is refused.
  const Case cases[] = {
      {"missing", "/tray/slotCount", nullptr, "tray.slotCount: required field is missing", ""},
      {"missing in a list", "/symbols/4/color", nullptr, "symbols[4].color: required field is missing", ""},
      {"missing text", "/ui/hints/tutorial2", nullptr, "ui.hints.tutorial2: required field is missing", ""},
      {"wrong type", "/tray/slotCount", "seven", "tray.slotCount: expected an integer", "\"seven\""},
      {"wrong type in a list", "/sounds/3/volume", true, "sounds[3].volume: expected a number", "true"},
      {"wrong type of a section", "/camera", 5, "camera: expected an object", "5"},
      {"wrong type of a vector part", "/camera/localPosition/z", "far", "camera.localPosition.z", "\"far\""},
      {"unknown at the top", "/trays", 1, "trays: unknown field", "1"},
      {"unknown nested", "/ui/coins/colour", "red", "ui.coins.colour: unknown field", "\"red\""},
      {"unknown in a list entry", "/symbols/2/size", 3, "symbols[2].size: unknown field", "3"},
      {"unknown in a vector", "/camera/localPosition/w", 0, "camera.localPosition.w: unknown field", ""},
      {"unknown in a colour", "/ui/colors/tick/alpha", 1, "ui.colors.tick.alpha: unknown field", ""},
      {"count below range", "/tray/slotCount", 0, "tray.slotCount", "0 is outside 1..64"},
      {"count above range", "/ui/coins/count", 100000, "ui.coins.count", "100000 is outside 0..1000"},
      {"pool limit below its floor", "/block/burstPool/maxSize", 2, "block.burstPool.maxSize", "2 is outside 3..256"},
      {"colour part above 1", "/ui/colors/tick/g", 2, "ui.colors.tick.g", "2 is outside 0..1"},
      {"symbol twice", "/symbols/1/blockType", "Clover", "symbols[1].blockType", "a second row for \"Clover\""},
      {"too few sound rows", "/sounds/13", nullptr, "sounds: has 13 entries", "expected 14..256"},
      {"unknown symbol", "/symbols/1/blockType", "Crowns", "symbols[1].blockType", "\"Crowns\""},
      {"feature twice", "/features/1/featureType", "Barrel", "features[1].featureType", "a second row for \"Barrel\""},
      {"no feature", "/features/0/featureType", "None", "features[0].featureType", "unknown feature \"None\""},
      {"unknown feature", "/features/1/featureType", "Glue", "features[1].featureType", "\"Glue\""},
      // A gum row carries no bursts: the fields a row may hold depend on its feature.
      {"barrel field on a gum row", "/features/1/particle", json::object(), "features[1].particle: unknown field", ""},
      {"missing gum field", "/features/1/strand/thickness", nullptr, "features[1].strand.thickness", "missing"},
      {"burst size not above 0", "/features/0/boomParticle/startSize", 0, "features[0].boomParticle.startSize",
       "is not above 0"},
      {"missing section", "/music", nullptr, "music: required field is missing", ""},
      {"wrong type of a size", "/ui/hand/size", "big", "ui.hand.size: expected a number", "\"big\""},
      {"wrong type of a switch", "/ui/hand/alwaysFollow", "yes", "ui.hand.alwaysFollow: expected", "\"yes\""},
      {"unknown beside a switch", "/ui/hand/alwaysFolow", true, "ui.hand.alwaysFolow: unknown field", "true"},
      {"volume above 1", "/music/volume", 1.5, "music.volume", "1.5 is outside 0..1"},
      {"empty picture name", "/ui/hints/pictures/tutorial2", "", "ui.hints.pictures.tutorial2", "must not be empty"},
      {"empty clip name", "/music/clip", "", "music.clip", "must not be empty"},
      {"hint box without height", "/ui/hints/size/y", 0, "ui.hints.size", "must be above 0"},
      {"toggle without width", "/ui/settings/panel/toggleSize/x", 0, "ui.settings.panel.toggleSize.x", "0 is not above 0"},
      {"negative toggle spacing", "/ui/settings/panel/toggleSpacing", -5, "ui.settings.panel.toggleSpacing",
       "-5 is outside 0..100000"},
      {"sorting order out of range", "/ui/hand/sortingOrder", 0, "ui.hand.sortingOrder", "0 is outside 1..32767"},
      {"wrong type of a panel", "/ui/settings/panel", 3, "ui.settings.panel: expected an object", "3"},
      {"missing settings text", "/ui/settings/panel/texts/music", nullptr, "ui.settings.panel.texts.music: required", ""},
      {"tray look in front of the slots", "/tray/behind", 0, "tray.behind", "0 is not above 0"},
      {"tray behind the camera", "/tray/distance", -5, "tray.distance", "-5 is not above 0"},
      {"bar corner wider than the bar", "/tray/bar/radius", 0.3, "tray.bar.radius",
       "is more than half the smaller side 0.44"},
      {"frame without size", "/tray/frames/size", 0, "tray.frames.size", "0 is not above 0"},
      {"result card without height", "/ui/resultWindow/size/y", 0, "ui.resultWindow.size.y", "0 is not above 0"},
      {"field of view of 3e38", "/camera/fieldOfView", 3e38, "camera.fieldOfView", "is out of range"},
      {"field of view of 180", "/camera/fieldOfView", 180, "camera.fieldOfView", "between 0 and 180 degrees"},
      {"negative run-on time", "/gameManager/cameraRotateTime", -0.1, "gameManager.cameraRotateTime",
       "-0.1 is outside 0..60"},
      {"inverted zoom limits", "/input/zoomLimits", json{{"x", 3}, {"y", 0.2}}, "input.zoomLimits",
       "y (the farthest zoom) 0.2 is out of range: from x 3"},
      {"nearest zoom of 0", "/input/zoomLimits/x", 0, "input.zoomLimits", "x (the nearest zoom) 0 is out of range"},
      {"farthest zoom far out", "/input/zoomLimits/y", 1e30, "input.zoomLimits", "is out of range"},
      {"zoom factor of 0", "/input/zoomFactor", 0, "input.zoomFactor", "0 is not above 0"},
      {"missing price", "/rescues/prices/undo", nullptr, "rescues.prices.undo: required field is missing", ""},
      {"negative price", "/rescues/prices/hint", -1, "rescues.prices.hint", "-1 is outside 0..2147483647"},
      {"price as text", "/rescues/prices/revive", "20", "rescues.prices.revive: expected an integer", "\"20\""},
      {"unknown rescue price", "/rescues/prices/shuffle", 5, "rescues.prices.shuffle: unknown field", "5"},
      {"hint search of no states", "/rescues/hintSearch/statesPerFrame", 0, "rescues.hintSearch.statesPerFrame",
       "0 is outside 1..10000000"},
  };
  for (const Case& c : cases) {
    // Adds the case's label to any failure below, since all cases share the same two expectations.
    SCOPED_TRACE(c.what);
    json j = Shipped();
    json::json_pointer p(c.pointer);
    if (!c.value.is_null()) {
      // Writing through a pointer creates a member that does not exist yet, which is how the
      // unknown-field cases add names like /trays to the document.
      j[p] = c.value;
    } else if (json& parent = j[p.parent_pointer()]; parent.is_array()) {
      // An array entry is erased by number, so the last part of the pointer is converted from
      // text. Later entries move up: erasing /sounds/13 removes the last of 14 rows and leaves 13.
      parent.erase(std::stoul(p.back()));
    } else {
      // An object member is erased by its key, so the last part of the pointer is used as it
      // stands.
      parent.erase(p.back());
    }
    // The changed document goes back to text, so the case passes through the same parsing entry as
    // real file contents.
    const std::string error = ErrorOf(j.dump(2));
    // The file label directly before the field ties the match to the start of the path, so a
    // nested field with the same ending does not count. The full message is printed on failure.
    EXPECT_NE(error.find("copy/scene.json: " + c.field), std::string::npos) << error;
    EXPECT_NE(error.find(c.shown), std::string::npos) << error;
  }
}

// A cue's value is its row: a row must carry the name of the cue of its position, so a
// table in the wrong order is refused instead of playing the wrong clips.
TEST(SceneValuesTest, SoundRowsNameTheCueOfTheirPosition) {
  struct Case {
    const char* what;
    std::function<void(json&)> edit;
    std::string field;
    std::string shown;
  };
  // Returns an edit that exchanges two whole rows. The name moves together with the clip and the
  // volume, so both rows stay valid in themselves and only their position is wrong.
  const auto swap = [](int a, int b) { return [a, b](json& s) { std::swap(s["sounds"][a], s["sounds"][b]); }; };
  // The cases also fix which fault is reported first. A repeated Tap in row 9 is called a second
  // row, not a wrong position. Erasing row 4 shifts every later row, yet the message is about the
  // count of 13, so the count is checked before the names. Adding a fifteenth row stays inside the
  // allowed 14 to 256 and is refused at sounds[14] for its name.
  const Case cases[] = {
      {"Tap and LevelFail swapped", swap(0, 13), "sounds[0].name",
       "\"LevelFail\" is not the cue of row 0, expected \"Tap\""},
      {"two neighbours swapped", swap(7, 8), "sounds[7].name", "\"LevelCompleted\" is not the cue of row 7"},
      {"unknown name", [](json& s) { s["sounds"][11]["name"] = "WoodBlast"; }, "sounds[11].name",
       "unknown cue \"WoodBlast\""},
      {"empty name", [](json& s) { s["sounds"][2]["name"] = ""; }, "sounds[2].name", "unknown cue \"\""},
      {"name missing", [](json& s) { s["sounds"][5].erase("name"); }, "sounds[5].name", "required field is missing"},
      {"name repeated", [](json& s) { s["sounds"][9]["name"] = "Tap"; }, "sounds[9].name",
       "a second row for the cue \"Tap\""},
      {"a row after the last cue", [](json& s) { s["sounds"].push_back(s["sounds"][0]); }, "sounds[14].name",
       "a second row for the cue \"Tap\""},
      {"a cue without its row", [](json& s) { s["sounds"].erase(4); }, "sounds", "has 13 entries"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    json j = Shipped();
    c.edit(j);
    const std::string error = ErrorOf(j.dump(2));
    // The colon after the field closes the path. Without it, the expected field sounds would also
    // match a message about sounds[4].
    EXPECT_NE(error.find("copy/scene.json: " + c.field + ": "), std::string::npos) << error;
    EXPECT_NE(error.find(c.shown), std::string::npos) << error;
  }
  // The shipped rows are in cue order, each under its own name.
  const app::SceneValues v = app::LoadSceneValues(kShipped);
  // The row index is cast straight to SoundType, so this also fails if the enum is reordered
  // without reordering the file.
  for (size_t i = 0; i < v.sounds.size(); ++i) EXPECT_EQ(v.sounds[i].name, SoundTypeName(static_cast<SoundType>(i)));
}

TEST(SceneValuesTest, FeatureTableHoldsTheRowsTheFileGives) {
  const app::SceneValues shipped = app::LoadSceneValues(kShipped);
  // Stops the test if either row is absent, because the later half only means something when the
  // shipped file starts with both.
  ASSERT_TRUE(shipped.barrel && shipped.gum);
  EXPECT_TRUE(app::HasFeatureRow(shipped, FeatureType::Barrel) && app::HasFeatureRow(shipped, FeatureType::Gum));
  json j = Shipped();
  // Index 0 must be the barrel row for this to work. If the shipped order changes, the gum row is
  // removed instead and the checks below fail.
  j["features"].erase(0);  // no barrel row: reads, and levels with barrels are refused later
  const app::SceneValues gumOnly = app::ParseSceneValues(j.dump(), "copy/scene.json");
  EXPECT_FALSE(gumOnly.barrel);
  EXPECT_TRUE(gumOnly.gum);
  // HasFeatureRow has to agree with the barrel member itself, so both ways of asking are tested on
  // the same values.
  EXPECT_FALSE(app::HasFeatureRow(gumOnly, FeatureType::Barrel));
}

TEST(SceneValuesTest, FieldTwiceAndBrokenSyntaxAreErrors) {
  // A parsed JSON object holds each key once, so the duplicate has to be spliced into the text
  // instead of being set on the document.
  std::string text = Shipped().dump(2);
  // Must match the output of dump character for character, including the space after the colon and
  // the shipped value 7. If slotCount changes in scene.json, find returns npos and replace throws
  // std::out_of_range.
  const std::string slot = "\"slotCount\": 7";
  std::string twice = text;
  // The result reads "slotCount": 7, "slotCount": 8 inside the tray object.
  twice.replace(twice.find(slot), slot.size(), slot + ", \"slotCount\": 8");
  EXPECT_NE(ErrorOf(twice).find("copy/scene.json: tray.slotCount: field \"slotCount\" appears twice"), std::string::npos)
      << ErrorOf(twice);
  EXPECT_NE(ErrorOf("{\n  \"camera\": \n").find("copy/scene.json: line 3"), std::string::npos)
      << ErrorOf("{\n  \"camera\": \n");
}

// The assembly's order: the burst pools after the block templates whose bursts they
// keep, the tray hangs under the camera, everything on the canvas after the canvas, the
// pointer panel first on it, the settings above the HUD and the result panels, the music
// source under the managers.
// A misspelt name would play silence or draw a plain square without a word.
TEST(SceneValuesTest, ClipsAndPicturesAreNamesTheBuildHas) {
  const app::SceneValues shipped = app::LoadSceneValues(kShipped);
  EXPECT_NO_THROW(app::CheckContentNames(shipped, "copy/scene.json"));
  // The presence of symbols.json among the assets decides whether picture names can be checked in
  // this build.
  const bool pictures = std::filesystem::exists(engine::Paths::AssetsDir() / "symbols.json");
  struct Case {
    const char* what;
    // Edits the parsed struct, not the JSON, because the names are checked in a separate step that
    // takes finished values.
    std::function<void(app::SceneValues&)> change;
    std::string says;
    bool needsPictures;
  };
  const Case cases[] = {
      {"sound clip", [](auto& v) { v.sounds[3].clip = "MatchCombo"; }, "sounds[3].clip: no sound clip \"MatchCombo\"",
       false},
      {"music clip", [](auto& v) { v.music.clip = "Musik"; }, "music.clip: no sound clip \"Musik\"", false},
      {"clip outside the content", [](auto& v) { v.sounds[0].clip = "../Tap"; }, "sounds[0].clip: \"../Tap\" is not",
       false},
      {"symbol sprite", [](auto& v) { v.symbols[2].sprite = "hart"; }, "symbols[2].sprite: no picture \"hart\"", true},
      {"hint picture", [](auto& v) { v.ui.hints.pictures.tutorial3 = "hint_pnch"; },
       "ui.hints.pictures.tutorial3: no picture \"hint_pnch\"", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Only the picture cases are skipped. The clip cases run in every build.
    if (c.needsPictures && !pictures) continue;  // a build without the picture baker
    // Each case changes its own copy, so shipped stays as loaded for the next one.
    app::SceneValues v = shipped;
    c.change(v);
    try {
      app::CheckContentNames(v, "copy/scene.json");
      ADD_FAILURE() << "accepted";
    } catch (const app::ContentError& e) {
      EXPECT_NE(std::string(e.what()).find("copy/scene.json: " + c.says), std::string::npos) << e.what();
    }
  }
}

// Gives each test its own temporary folder and deletes it afterwards. GoogleTest builds a new
// fixture object per test, so dir is never shared between tests.
class ContentFolderTest : public ::testing::Test {
 protected:
  void SetUp() override { dir = tapheap_test::MakeTempDir("content"); }
  // remove_all deletes a symbolic link itself and does not follow it, so a link to /dev/zero left
  // by the last case is harmless here.
  void TearDown() override { std::filesystem::remove_all(dir); }
  // Works like ErrorOf, but on the folder: it returns the message of the refusal, or an empty
  // string when the settings are accepted.
  std::string ErrorOfSettings() {
    try {
      app::CheckDebuggerSettings(dir);
    } catch (const app::ContentError& e) {
      return e.what();
    }
    return "";
  }
  std::filesystem::path dir;
};

TEST_F(ContentFolderTest, TheSceneFileIsARegularFile) {
  namespace fs = std::filesystem;
  // Each function puts a different thing at the same path, and the last one puts nothing there.
  // Opening a pipe without a writer blocks and /dev/zero has no end, so a loader that read first
  // and checked later would hang this test.
  const std::pair<std::function<void(const fs::path&)>, std::string> cases[] = {
      {[](const fs::path& p) { fs::create_directory(p); }, "is a directory, not a scene file"},
      {[](const fs::path& p) { ASSERT_EQ(mkfifo(p.c_str(), 0600), 0); }, "is a named pipe (FIFO), not a scene file"},
      {[](const fs::path& p) { fs::create_symlink("/dev/zero", p); },
       "is a link to /dev/zero, a character device, not a scene file"},
      {[](const fs::path&) {}, "cannot open the scene file: No such file or directory"},
  };
  for (const auto& [make, reason] : cases) {
    SCOPED_TRACE(reason);
    const fs::path file = dir / "scene.json";
    // Clears what the previous case left, whether a folder, pipe or link. A path that does not
    // exist is not an error for remove_all.
    fs::remove_all(file);
    make(file);
    try {
      app::LoadSceneValues(file);
      ADD_FAILURE() << "read";
    } catch (const app::ContentError& e) {
      EXPECT_EQ(std::string(e.what()), file.string() + ": " + reason);
    }
  }
}

TEST_F(ContentFolderTest, TheDebuggerSettingsFileReadsWithoutAFaultOrIsAbsent) {
  namespace fs = std::filesystem;
  const fs::path file = dir / "GUIDebugSettings.json";
  const std::string good = tapheap_test::ReadFile(fs::path(TAPHEAP_CONTENT_DIR) / "GUIDebugSettings.json");
  // The temporary stream is closed at the end of the statement, so the file is complete before the
  // check opens it. Binary mode writes the bytes unchanged.
  const auto write = [&](const std::string& text) { std::ofstream(file, std::ios::binary) << text; };
  // An empty second part means the file must be accepted. The NUL case passes an explicit length
  // of 3, because a string built from the bare literal would stop at its first byte. The nested
  // duplicate is inserted into the dumped text just before the existing fontSize, and its message
  // must name guiStyle as the place.
  const std::pair<std::function<void()>, std::string> cases[] = {
      {[] {}, ""},  // absent: the defaults serve
      {[&] { write(good); }, ""},
      {[&] { write(good + std::string("\0{}", 3)); }, "a NUL byte at offset "},
      {[&] { write(R"({"guiItemHeight": 72, "guiItemWidth": 144, "guiItemHeight": 10})"); },
       "field \"guiItemHeight\" appears twice"},
      {[&] {
         json j = json::parse(good);
         std::string text = j.dump();
         text.insert(text.find("\"fontSize\""), "\"fontSize\": 99, ");
         write(text);
       },
       "guiStyle: field \"fontSize\" appears twice"},
      {[&] { fs::create_symlink("/dev/zero", file); }, "is a link to /dev/zero, a character device"},
      {[&] { ASSERT_EQ(mkfifo(file.c_str(), 0600), 0); }, "is a named pipe (FIFO)"},
      {[&] { fs::create_directory(file); }, "is a directory"},
  };
  for (const auto& [make, says] : cases) {
    SCOPED_TRACE(says);
    fs::remove_all(file);
    make();
    const std::string error = ErrorOfSettings();
    if (says.empty()) {
      EXPECT_EQ(error, "");
    } else {
      // rfind with position 0 can only match at the very start, so this checks that the message
      // begins with the full path of the file.
      EXPECT_EQ(error.rfind(file.string() + ": ", 0), 0u) << error;
      EXPECT_NE(error.find(says), std::string::npos) << error;
    }
  }
}

TEST(GameSceneBuilderTest, StepsRunInTheShippedOrder) {
  std::vector<std::string> names;
  // Only the names are collected. The steps themselves are not run, so no scene is needed.
  for (const auto& step : app::GameSceneBuilder::Steps()) names.emplace_back(step.name);
  // The complete list is compared, so adding, removing, renaming or moving a step fails until this
  // list is changed too.
  EXPECT_EQ(names, (std::vector<std::string>{"managers", "cell template", "block templates", "burst pools", "feature templates",
                                             "levels", "camera rig", "tray", "canvas", "hud", "hints", "rescue bar", "panels",
                                             "rescue controls", "coins",
                                             "pause", "settings", "debug", "hand", "sounds", "music"}));
}

}  // namespace
