// The overlays' authored values: the shipped ones read, broken ones are refused with the
// file, the field and the value.
#include "app/scene_overlays.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "app/game_scene.h"
#include "support/files.h"

namespace {

using nlohmann::json;

// The file is parsed again on each call, so a case can damage its own copy without affecting the
// next one.
json ShippedValues() {
  return json::parse(tapheap_test::ReadFile(std::filesystem::path(TAPHEAP_CONTENT_DIR) / "scene.json"));
}

TEST(SceneOverlayValuesTest, ShippedValuesReadWithTheHintLinesOfTheHintsSection) {
  const json values = ShippedValues();
  const app::OverlayValues v = app::ReadOverlayValues(values, "scene.json");
  // Hints are indexed from 0 while their keys count from 1, so hints[0] is tutorial1 and hints[2]
  // is tutorial3. The text comes from the hints section and the picture from
  // overlays.hintPictures.
  EXPECT_EQ(v.hints[0].text, values["hints"]["tutorial1"]);
  EXPECT_EQ(v.hints[2].picture, values["overlays"]["hintPictures"]["tutorial3"]);
  EXPECT_EQ(v.handAlwaysFollow, values["overlays"]["hand"]["alwaysFollow"].get<bool>());
  EXPECT_GT(v.musicLength, 0);
}

TEST(SceneOverlayValuesTest, BrokenValuesNameTheFileTheFieldAndTheValue) {
  struct Case {
    std::function<void(json&)> breakIt;
    std::string message;
  };
  // The misspelt alwaysFolow is added beside the correct key, which stays in place, so the refusal
  // can only come from the unknown name and not from a missing field.
  const Case cases[] = {
      {[](json& j) { j["overlays"].erase("music"); }, "scene.json: overlays.music is missing"},
      {[](json& j) { j["overlays"]["hand"]["size"] = "big"; }, "scene.json: overlays.hand.size must be a number, not \"big\""},
      {[](json& j) { j["overlays"]["music"]["volume"] = 1.5; }, "scene.json: overlays.music.volume must be between 0 and 1, not 1.5"},
      {[](json& j) { j["overlays"]["hint"]["size"]["y"] = 0; }, "scene.json: overlays.hint.size.y must be at least 1, not 0"},
      {[](json& j) { j["overlays"]["hand"]["alwaysFolow"] = true; }, "scene.json: overlays.hand.alwaysFolow is not a known field"},
      {[](json& j) { j["overlays"]["hintPictures"]["tutorial2"] = ""; }, "scene.json: overlays.hintPictures.tutorial2 must be a non-empty text, not \"\""},
      {[](json& j) { j["hints"].erase("tutorial3"); }, "scene.json: hints.tutorial3 is missing"},
      {[](json& j) { j["overlays"]["settingsPanel"] = 3; }, "scene.json: overlays.settingsPanel must be an object, not 3"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    json values = ShippedValues();
    c.breakIt(values);
    try {
      app::ReadOverlayValues(values, "scene.json");
      // Reached only when nothing was thrown. It records the failure without leaving the test, so
      // the remaining cases still run.
      ADD_FAILURE() << "accepted";
    } catch (const app::ContentError& e) {
      // The whole message is compared, so any change to its wording, field path or quoting has to
      // be made in the table as well.
      EXPECT_EQ(std::string(e.what()), c.message);
    }
  }
}

}  // namespace
