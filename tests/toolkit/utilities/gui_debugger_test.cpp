/*
 * Drives the on-screen value panel through the engine's frame loop and reads back what the last
 * GUI pass drew. A test registers rows whose values come from lambdas, steps frames, and compares
 * the texts, rectangles and styles of that pass; others hand settings text straight to the parser
 * or point the content directory at a temporary folder. The fixture resets the engine before a
 * test and empties the scene after it, so rows, indices and the open state do not carry over. Most
 * row checks go through one helper that adds a row, draws it, reads its value cell and clears the
 * panel again.
 */
#include "toolkit/utilities/gui_debugger.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <fstream>
#include <limits>
#include <locale>
#include <string>
#include <vector>

#include "engine/core/scene.h"
#include "engine/input/event_system.h"
#include "engine/input/input.h"
#include "engine/platform/frame_loop.h"
#include "engine/platform/screen.h"
#include "engine/services/log.h"
#include "engine/storage/paths.h"
#include "engine/time/time.h"
#include "support/comma_locale.h"
#include "support/files.h"
#include "support/fresh_engine.h"

namespace fs = std::filesystem;
using engine::PointerEventKind;
using Trevalin::GUIDebugger;
using Trevalin::GUIDebugSettings;
using tapheap_test::CommaLocale;

namespace {

class GuiDebuggerTest : public ::testing::Test {
 protected:
  // The content directory has to be set before Instance(), because the debugger reads its settings
  // asset from there when it is created.
  void SetUp() override {
    engine::Paths::SetContentDir(TAPHEAP_CONTENT_DIR);
    tapheap_test::ResetEngineState();
    debugger = GUIDebugger::Instance();
  }
  // Restores the shipped content directory as well, since one test here points it at a temporary
  // folder that it then deletes.
  void TearDown() override {
    engine::SceneManager::CreateEmpty();
    engine::Gui::Reset();
    engine::Input::Reset();
    engine::Paths::SetContentDir(TAPHEAP_CONTENT_DIR);
  }
  static void Frame() { engine::FrameLoop::Step(engine::FrameLoop::kFixedStep); }
  // A click on the corner button: pointer positions have their origin at the bottom left.
  static void ClickCorner() {
    // The button is 63 pixels square in the top right corner, so a point 30 in from both edges
    // falls inside it. GUI rectangles count y down from the top while pointer positions count up,
    // hence height - 30 here for a point 30 below the top edge.
    const engine::Vec2 at{engine::Screen::width() - 30.0f, engine::Screen::height() - 30.0f};
    // Press and release are queued in separate frames, so one ClickCorner() advances the engine by
    // two steps and an open panel may draw, and ask for its values, more than once.
    engine::Input::QueuePointer(PointerEventKind::Down, 0, at);
    Frame();
    engine::Input::QueuePointer(PointerEventKind::Up, 0, at);
    Frame();
  }
  // One inner vector per drawn row, holding the label and then the value text, such as {"calls",
  // "1"}. A closed panel gives an empty result.
  static std::vector<std::vector<std::string>> Rows() { return engine::Gui::LastPass().GroupTexts(); }
  // The value text a row of this kind shows, through one drawn pass.
  template <class Add>
  std::string Shown(Add add) {
    // The registering lambdas need an index to write to, but its value plays no part in the
    // result.
    int32_t index = -1;
    add(index);
    // Has to be set on each call, because the Clear() below closes the panel as well as removing
    // the row.
    debugger->isOpened = true;
    Frame();
    // Taken as a copy before Clear(), so the texts do not depend on the debugger's later state.
    const auto rows = Rows();
    debugger->Clear();
    // The last cell of the last row is the value. A pass without rows yields a text that matches
    // no expectation, so the comparison fails readably instead of back() being called on an empty
    // vector.
    return rows.empty() ? "<no row>" : rows.back().back();
  }
  GUIDebugger* debugger = nullptr;
  // A fixture member, so it is constructed before SetUp() runs and is in place when the debugger
  // is created and loads its settings.
  engine::LogCapture log;
};

TEST_F(GuiDebuggerTest, IndicesStartAtZeroAndAreNeverHandedOutTwice) {
  int32_t a = -1, b = -1, c = -1, d = -1;
  debugger->AddInt("a", [] { return 1; }, a);
  debugger->AddBool("b", [] { return true; }, b);
  EXPECT_EQ(a, 0);
  EXPECT_EQ(b, 1);
  debugger->Remove(b);
  debugger->Remove(42);  // not registered: nothing happens
  debugger->Clear();
  // Neither Remove() nor Clear() winds the counter back: indices 0 and 1 are spent, so this row
  // gets 2 although the list is empty.
  debugger->AddString("c", [] { return std::string("x"); }, c);
  debugger->AddFloat("d", [] { return 1.0f; }, d);
  EXPECT_EQ(c, 2);
  EXPECT_EQ(d, 3);
  // lastIndex is the next index to hand out, not the number of rows: four additions make it 4
  // while just "c" and "d" are still registered.
  EXPECT_EQ(debugger->lastIndex, 4);
  EXPECT_EQ(debugger->debugValues.size(), 2u);
}

TEST_F(GuiDebuggerTest, TheCornerButtonOpensAndClosesThePanelAndClearClosesIt) {
  int calls = 0;
  int32_t index = -1;
  // The lambda returns its own call count, so the text in the row also tells which call produced
  // it.
  debugger->AddInt("calls", [&] { return ++calls; }, index);
  Frame();
  EXPECT_EQ(calls, 0) << "a closed panel asks no value";
  EXPECT_TRUE(Rows().empty());
  ClickCorner();
  EXPECT_TRUE(debugger->isOpened);
  // ClickCorner() stepped two frames, yet the row shows 1: the value was asked for once, so the
  // panel did not draw its rows in both of them.
  EXPECT_EQ(Rows(), (std::vector<std::vector<std::string>>{{"calls", "1"}}));
  Frame();
  EXPECT_EQ(calls, 2) << "one call per pass while open";
  ClickCorner();
  EXPECT_FALSE(debugger->isOpened);
  // Read after the closing click, because the panel is still open when that click begins and may
  // ask for the value again before it closes.
  const int closedAt = calls;
  Frame();
  EXPECT_EQ(calls, closedAt);
  // Opens the panel a second time, so that the closing seen below is the work of Clear().
  ClickCorner();
  debugger->Clear();
  EXPECT_FALSE(debugger->isOpened);
}

TEST_F(GuiDebuggerTest, TheButtonIsTheTopRightSquareAndRowsStackFromTheTopLeft) {
  int32_t index = -1;
  debugger->AddString("one", [] { return std::string("1"); }, index);
  // Overwrites the index of the first row, which is fine because this test removes nothing by
  // index.
  debugger->AddString("two", [] { return std::string("2"); }, index);
  debugger->isOpened = true;
  Frame();
  const auto& items = engine::Gui::LastPass().items;
  // One button plus a label cell and a value cell for both rows: 1 + 2 * 2 = 5. This is an ASSERT
  // because the lines below index into the list.
  ASSERT_EQ(items.size(), 5u);
  EXPECT_EQ(items[0].kind, engine::GuiItem::Kind::Button);
  // GUI rectangles start at the top left, so y is 0 at the upper edge and x is the screen width
  // less the button's 63.
  EXPECT_EQ(items[0].rect, (engine::Rect{engine::Screen::width() - 63.0f, 0, 63, 63}));
  // In drawing order, row by row: the value column begins at x = 144, one cell width along, and
  // the second row at y = 72, one cell height down. The items are compared from index 1 on, since
  // index 0 is the button.
  const std::vector<engine::Rect> cells = {{0, 0, 144, 72}, {144, 0, 144, 72}, {0, 72, 144, 72}, {144, 72, 144, 72}};
  for (size_t i = 0; i < cells.size(); ++i) {
    EXPECT_EQ(items[i + 1].rect, cells[i]) << "cell " << i;
    EXPECT_EQ(items[i + 1].style.fontSize, 24);
  }
}

TEST_F(GuiDebuggerTest, AChangedStyleShowsOnTheNextPass) {
  int32_t index = -1;
  debugger->AddInt("n", [] { return 5; }, index);
  debugger->isOpened = true;
  // Changed after the row was added, so the new style can reach the cell only if the pass reads
  // the settings while drawing.
  debugger->guiDebugSettings->guiStyle.fontSize = 40;
  debugger->guiDebugSettings->guiStyle.padding = {1, 2, 3, 4};
  Frame();
  // Item 0 is the corner button, so item 1 is the label cell of the first row.
  const engine::GuiItem& cell = engine::Gui::LastPass().items.at(1);
  EXPECT_EQ(cell.style.fontSize, 40);
  EXPECT_EQ(cell.style.padding, (engine::RectOffset{1, 2, 3, 4}));
}

TEST_F(GuiDebuggerTest, EachRowKindTurnsItsValueIntoText) {
  // A local copy of the pointer, so that the lambdas can capture it by value.
  GUIDebugger* d = debugger;
  EXPECT_EQ(Shown([d](int32_t& i) { d->AddBool("b", [] { return true; }, i); }), "True");
  EXPECT_EQ(Shown([d](int32_t& i) { d->AddBool("b", [] { return false; }, i); }), "False");
  EXPECT_EQ(Shown([d](int32_t& i) { d->AddInt("i", [] { return -42; }, i); }), "-42");
  EXPECT_EQ(Shown([d](int32_t& i) { d->AddString("s", [] { return std::string("as is"); }, i); }), "as is");
  // One third is cut to seven significant digits; the leading zero does not count as one.
  EXPECT_EQ(Shown([d](int32_t& i) { d->AddFloat("f", [] { return 1.0f / 3.0f; }, i); }), "0.3333333");
  EXPECT_EQ(Shown([d](int32_t& i) { d->AddVector2("v", [] { return engine::Vec2(1.5f, -2); }, i); }), "X:1.5 Y:-2");
  // 1e7 has eight digits before the point, one more than the general form keeps, so it switches to
  // the exponent form.
  EXPECT_EQ(Shown([d](int32_t& i) { d->AddVector3("v", [] { return engine::Vec3(0.25f, 0, 1e7f); }, i); }),
            "X:0.25 Y:0 Z:1E+07");
  EXPECT_EQ(Shown([d](int32_t& i) { d->AddCustom<long long>("c", [] { return 12345678901LL; }, i); }), "12345678901");
}

// A plain row shows the value's own text, as the typed rows of the same type do.
TEST_F(GuiDebuggerTest, ACustomRowShowsItsValueAsTheTypedRowOfThatTypeWould) {
  GUIDebugger* d = debugger;
  const struct {
    const char* what;
    // std::function gives lambdas of different types one common type, so they can share a table.
    std::function<void(int32_t&)> add;
    const char* shown;
    // Differs from shown just for the scalar float and double rows that have a decimal part. 1E+20
    // has no separator to replace, and the vector rows keep the dot in either locale. The byte
    // rows check that 200 and -5 appear as numbers rather than as characters.
    const char* shownWithComma;
  } cases[] = {
      {"bool", [d](int32_t& i) { d->AddCustom<bool>("b", [] { return true; }, i); }, "True", "True"},
      {"false", [d](int32_t& i) { d->AddCustom<bool>("b", [] { return false; }, i); }, "False", "False"},
      {"float", [d](int32_t& i) { d->AddCustom<float>("f", [] { return 1.0f / 3.0f; }, i); }, "0.3333333",
       "0,3333333"},
      {"double", [d](int32_t& i) { d->AddCustom<double>("d", [] { return 1.0 / 3.0; }, i); }, "0.333333333333333",
       "0,333333333333333"},
      {"large double", [d](int32_t& i) { d->AddCustom<double>("d", [] { return 1e20; }, i); }, "1E+20", "1E+20"},
      {"int", [d](int32_t& i) { d->AddCustom<int32_t>("i", [] { return -1234567; }, i); }, "-1234567", "-1234567"},
      {"byte", [d](int32_t& i) { d->AddCustom<uint8_t>("u", [] { return uint8_t{200}; }, i); }, "200", "200"},
      {"signed byte", [d](int32_t& i) { d->AddCustom<int8_t>("s", [] { return int8_t{-5}; }, i); }, "-5", "-5"},
      {"text", [d](int32_t& i) { d->AddCustom<std::string>("s", [] { return std::string("1.5"); }, i); }, "1.5",
       "1.5"},
      {"character pointer", [d](int32_t& i) { d->AddCustom<const char*>("p", [] { return "as is"; }, i); }, "as is",
       "as is"},
      {"null character pointer",
       [d](int32_t& i) { d->AddCustom<const char*>("p", [] { return static_cast<const char*>(nullptr); }, i); }, "",
       ""},
      {"2-vector", [d](int32_t& i) { d->AddCustom<engine::Vec2>("v", [] { return engine::Vec2(0.5f, 1); }, i); },
       "X:0.5 Y:1", "X:0.5 Y:1"},
      {"3-vector",
       [d](int32_t& i) { d->AddCustom<engine::Vec3>("v", [] { return engine::Vec3(0.25f, 0, 1e7f); }, i); },
       "X:0.25 Y:0 Z:1E+07", "X:0.25 Y:0 Z:1E+07"},
      {"4-vector",
       [d](int32_t& i) { d->AddCustom<engine::Vec4>("v", [] { return engine::Vec4(1.5f, -2, 0, 1.0f / 3); }, i); },
       "X:1.5 Y:-2 Z:0 W:0.3333333", "X:1.5 Y:-2 Z:0 W:0.3333333"},
      {"integer 3-vector",
       [d](int32_t& i) { d->AddCustom<engine::IVec3>("c", [] { return engine::IVec3(1, -2, 30); }, i); },
       "X:1 Y:-2 Z:30", "X:1 Y:-2 Z:30"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Shown(c.add), c.shown);
    // Declared between the two checks on purpose: the first Shown() runs under the normal locale
    // and the second under the comma one. It goes out of scope at the end of the loop body, so the
    // next case starts with the dot again.
    CommaLocale comma;
    EXPECT_EQ(Shown(c.add), c.shownWithComma);
  }
}

TEST_F(GuiDebuggerTest, OnlyFloatRowsFollowTheLocalesDecimalSeparator) {
  CommaLocale comma;
  GUIDebugger* d = debugger;
  EXPECT_EQ(Shown([d](int32_t& i) { d->AddFloat("f", [] { return 1.0f / 3.0f; }, i); }), "0,3333333");
  EXPECT_EQ(Shown([d](int32_t& i) { d->AddVector2("v", [] { return engine::Vec2(0.5f, 1); }, i); }), "X:0.5 Y:1");
  EXPECT_EQ(Shown([d](int32_t& i) { d->AddVector3("v", [] { return engine::Vec3(0.5f, 1, -0.75f); }, i); }),
            "X:0.5 Y:1 Z:-0.75");
}

TEST_F(GuiDebuggerTest, TheGeneralFormKeepsSevenSignificantDigits) {
  const float inf = std::numeric_limits<float>::infinity();
  // The rows sit on both sides of the switch to exponents: 1234567 has seven digits and stays
  // plain, while 12345678 is rounded to 1.234568E+07. At the small end 0.0001 is still written out
  // and 0.00001 becomes 1E-05.
  const struct {
    float value;
    const char* text;
  } cases[] = {
      {0, "0"},           {-2, "-2"},           {1234567, "1234567"},          {12345678, "1.234568E+07"},
      {0.0001f, "0.0001"}, {0.00001f, "1E-05"}, {2.0f / 3.0f, "0.6666667"},     {inf, "Infinity"},
      {-inf, "-Infinity"}, {std::nanf(""), "NaN"},
  };
  for (const auto& c : cases) EXPECT_EQ(Trevalin::GeneralText(c.value), c.text) << c.value;
}

TEST_F(GuiDebuggerTest, TheShippedSettingsAssetHoldsTheDefaults) {
  // Must hold before the reference below is formed from the pointer.
  ASSERT_TRUE(debugger->guiDebugSettings);
  const GUIDebugSettings& s = *debugger->guiDebugSettings;
  EXPECT_EQ(s.guiItemHeight, 72);
  EXPECT_EQ(s.guiItemWidth, 144);
  EXPECT_EQ(s.guiStyle.fontSize, 24);
  EXPECT_EQ(s.guiStyle.margin, engine::RectOffset{});
  // A missing or refused asset would give the same default numbers but log an error, so the empty
  // log is what shows that the shipped file was read. The message calls front() just when the
  // check fails, and then the list is not empty.
  EXPECT_TRUE(log.Lines().empty()) << log.Lines().front().text;
  ASSERT_EQ(debugger->guiLayoutOptions.size(), 2u);
  // The options are positional: height comes first, width second.
  EXPECT_EQ(debugger->guiLayoutOptions[0].kind, engine::GuiLayoutOption::Kind::FixedHeight);
  EXPECT_EQ(debugger->guiLayoutOptions[1].kind, engine::GuiLayoutOption::Kind::FixedWidth);
}

TEST_F(GuiDebuggerTest, ASettingsTextWithAFaultIsRefusedNamingTheFieldAndTheValue) {
  // One valid set of offsets, reused for the four offset fields of a style.
  const std::string offsets = R"({"left": 0, "right": 0, "top": 0, "bottom": 0})";
  // extra is raw JSON placed just before the closing brace, so it has to begin with its own comma.
  const auto style = [&](const std::string& fontSize, const std::string& extra = "") {
    return R"({"fontSize": )" + fontSize + R"(, "border": )" + offsets + R"(, "padding": )" + offsets +
           R"(, "margin": )" + offsets + R"(, "overflow": )" + offsets + extra + "}";
  };
  // Numbers are passed as JSON text, which lets a case put a quoted string where a number belongs.
  const auto asset = [&](const std::string& height, const std::string& guiStyle) {
    return R"({"guiItemHeight": )" + height + R"(, "guiItemWidth": 144, "guiStyle": )" + guiStyle + "}";
  };
  const struct {
    const char* what;
    std::string text;
    // Empty means the text is accepted; otherwise this must occur somewhere in the reported error.
    // The NUL case gives its string an explicit length of 2, because a plain literal would end at
    // the NUL.
    const char* error;
  } cases[] = {
      {"a good one", asset("80", style("30")), ""},
      {"not JSON", "{", "not valid JSON"},
      {"a missing field", R"({"guiItemHeight": 72, "guiItemWidth": 144})", "missing field \"guiStyle\""},
      {"a wrong type", asset("\"tall\"", style("24")), "guiItemHeight: expected a number, found \"tall\""},
      {"a negative size", asset("-1", style("24")), "guiItemHeight: -1 is outside 0..16384"},
      {"a font size of 0", asset("72", style("0")), "guiStyle.fontSize: 0 is outside 1..1000"},
      {"a broken offset", asset("72", style("24", R"(, "extra": 1)")), "guiStyle.extra: unknown field"},
      {"an offset that is not a whole number",
       asset("72", R"({"fontSize": 24, "border": {"left": 0.5, "right": 0, "top": 0, "bottom": 0}})"),
       "guiStyle.border.left: expected a whole number, found 0.5"},
      {"a repeated field", R"({"guiItemHeight": 80, "guiItemWidth": 144, "guiItemHeight": 1, "guiStyle": {}})",
       "field \"guiItemHeight\" appears twice"},
      {"a repeated nested field", asset("80", style("30", R"(, "fontSize": 30)")), "guiStyle: field \"fontSize\" appears twice"},
      {"text after a NUL byte", asset("80", style("30")) + std::string("\0{", 2), "a NUL byte at offset "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // A value Parse() would not produce, so the accepted case also proves that success clears the
    // error text.
    std::string error = "unset";
    const GUIDebugSettings s = GUIDebugSettings::Parse(c.text, &error);
    if (!*c.error) {
      EXPECT_EQ(error, "");
      EXPECT_EQ(s.guiItemHeight, 80);
      EXPECT_EQ(s.guiStyle.fontSize, 30);
      continue;
    }
    EXPECT_NE(error.find(c.error), std::string::npos) << error;
    // The refusal covers the whole text: several refused cases carry a height of 80 or a font size
    // of 30, and none of that may show up in the result. The width is 144 in both the texts and
    // the defaults, so the font size below is the more telling check.
    EXPECT_EQ(s.guiItemWidth, 144) << "a refused text gives the defaults";
    EXPECT_EQ(s.guiStyle.fontSize, 24);
  }
}

TEST_F(GuiDebuggerTest, AMissingOrBrokenAssetLogsAnErrorAndTheDefaultsServe) {
  const fs::path dir = tapheap_test::MakeTempDir("guidebug");
  engine::Paths::SetContentDir(dir);
  const struct {
    const char* what;
    const char* text;  // null: no file
    const char* logged;
  } cases[] = {
      {"missing", nullptr, "GUIDebugSettings.json: no such file; the value debugger uses its default settings"},
      {"broken", R"({"guiItemHeight": 72})", "GUIDebugSettings.json: missing field \"guiItemWidth\"; the value"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Removed before each case, so "missing" really finds no file.
    fs::remove(dir / "GUIDebugSettings.json");
    // The stream is a temporary, closed at the end of this statement, so the text is on disk
    // before the debugger looks for it.
    if (c.text) std::ofstream(dir / "GUIDebugSettings.json") << c.text;
    log.Clear();
    // Emptying the scene drops the debugger made in SetUp(), so the Instance() call below creates
    // a new one that loads its settings again. The log is cleared first to keep that load's
    // messages apart.
    engine::SceneManager::CreateEmpty();
    GUIDebugger* fresh = GUIDebugger::Instance();
    ASSERT_EQ(log.Lines().size(), 1u);
    EXPECT_EQ(log.Lines()[0].level, engine::LogLevel::Error);
    EXPECT_NE(log.Lines()[0].text.find(c.logged), std::string::npos) << log.Lines()[0].text;
    EXPECT_EQ(fresh->guiDebugSettings->guiItemWidth, 144);
    EXPECT_EQ(fresh->guiDebugSettings->guiStyle.fontSize, 24);
  }
  fs::remove_all(dir);
}

TEST_F(GuiDebuggerTest, ARowThatRemovesRowsWhileDrawnDoesNotUpsetThePass) {
  int32_t first = -1, second = -1;
  debugger->AddInt("first", [&] {
    // second is still -1 when this lambda is made, but it is captured by reference, so by the time
    // a row is drawn it holds the real index. On the second frame the row is already gone and the
    // call does nothing.
    debugger->Remove(second);
    return 1;
  }, first);
  debugger->AddInt("second", [] { return 2; }, second);
  debugger->isOpened = true;
  Frame();
  // Rows() reads just the latest pass, so the result does not depend on whether the removed row
  // was still drawn in the first one.
  Frame();
  EXPECT_EQ(Rows(), (std::vector<std::vector<std::string>>{{"first", "1"}}));
}

}  // namespace
