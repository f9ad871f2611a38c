// The GL renderer's UI text: which font file it takes, how it refuses a file that is no
// usable font, and that the glyphs it draws have the size the label asks for.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/game_object.h"
#include "engine/core/scene.h"
#include "engine/platform/screen.h"
#include "engine/platform/window.h"
#include "engine/render/gl/gl_renderer.h"
#include "engine/storage/paths.h"
#include "engine/time/time.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"
#include "support/files.h"

using namespace engine;

namespace {

namespace fs = std::filesystem;

void Write(const fs::path& p, const std::string& bytes) {
  std::ofstream out(p, std::ios::binary);
  out << bytes;
}

// The system's UI font, or empty when the machine has none.
fs::path SystemFont() {
  try {
    return FindUiFont();
  } catch (const RenderError&) {
    return {};
  }
}

TEST(UiFontTest, TheFontBesideTheBakedAssetsComesFirst) {
  const fs::path dir = tapheap_test::MakeTempDir("ui-font");
  Paths::SetAssetsDir(dir);
  const fs::path before = FindUiFont();
  EXPECT_NE(before, dir / "ui-font.ttf") << "none there yet";
  Write(dir / "ui-font.ttf", "any bytes");
  EXPECT_EQ(FindUiFont(), dir / "ui-font.ttf");
  Paths::SetAssetsDir({});
  fs::remove_all(dir);
}

// Opening a renderer needs EGL through SDL's offscreen driver; without it these skip.
class TextTest : public ::testing::Test {
 protected:
  static constexpr int kSize = 200;

  void SetUp() override {
    Time::Reset();
    SceneManager::CreateEmpty();
    dir_ = tapheap_test::MakeTempDir("text");
    font_ = SystemFont();
    if (font_.empty()) GTEST_SKIP() << "no UI font on this machine";
    try {
      WindowConfig wc;
      wc.width = wc.height = kSize;
      wc.offscreen = true;
      window_.emplace(wc);
    } catch (const std::exception& e) {
      GTEST_SKIP() << "no offscreen GL: " << e.what();
    }
    Screen::SetSize(kSize, kSize);
  }
  void TearDown() override {
    SceneManager::CreateEmpty();
    renderer_.reset();
    window_.reset();
    Screen::Reset();
    fs::remove_all(dir_);
  }
  void Open(const fs::path& font) {
    RendererConfig rc;
    rc.font = font;
    renderer_ = std::make_unique<GlRenderer>(rc);
  }
  // A full-screen label, centred, in pure red: a dark colour, so no drop shadow.
  Text* Label(const std::string& text, int fontSize) {
    auto* canvas = CreateObject("Canvas")->AddComponent<Canvas>();
    auto* label = CreateObject("label", canvas->transform());
    label->AddComponent<RectTransform>()->setSizeDelta({kSize, kSize});
    auto* t = label->AddComponent<Text>();
    t->text = text;
    t->fontSize = fontSize;
    t->alignment = Alignment::Center;
    t->color = Color{1, 0, 0, 1};
    return t;
  }
  // Rows and columns that hold red ink, and whether some pixel is the full text colour.
  struct Ink {
    std::vector<int> rows, cols;
    std::vector<int> lowest;  // per column, the lowest inked row (-1: none)
    bool solid = false;
  };
  Ink Draw() {
    renderer_->Render(kSize, kSize);
    int w = 0, h = 0;
    std::vector<uint8_t> px = window_->ReadPixels(w, h);
    Ink ink;
    std::vector<bool> row(h), col(w);
    ink.lowest.assign(w, -1);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        const uint8_t* p = &px[(static_cast<size_t>(y) * w + x) * 4];
        if (p[0] > p[1] + 60 && p[0] > p[2] + 60) {
          row[y] = col[x] = true;
          ink.lowest[x] = y;
        }
        if (p[0] > 245 && p[1] < 10 && p[2] < 10) ink.solid = true;
      }
    for (int y = 0; y < h; ++y)
      if (row[y]) ink.rows.push_back(y);
    for (int x = 0; x < w; ++x)
      if (col[x]) ink.cols.push_back(x);
    return ink;
  }

  fs::path dir_, font_;
  std::optional<Window> window_;
  std::unique_ptr<GlRenderer> renderer_;
};

TEST_F(TextTest, AFileThatIsNoUsableFontIsRefusedWithItsPathAndWhatIsWrong) {
  const std::string font = tapheap_test::ReadFile(font_);
  ASSERT_GT(font.size(), 4096u);
  struct Case {
    const char* name;
    std::string bytes;  // none: the file is not there
    const char* reason;
    bool folder = false;
  };
  const Case cases[] = {
      {"missing.ttf", {}, "cannot open the font file"},
      {"folder.ttf", {}, "is a directory, not a font file", true},
      {"empty.ttf", "", "too short for a font"},
      {"text.ttf", "this is a text file and no font at all\n", "is not a TrueType or OpenType font"},
      {"directory-cut.ttf", font.substr(0, 40), "its table directory runs past the end of the file"},
      {"tables-cut.ttf", font.substr(0, 4096), "runs past the end of the file (4096 bytes)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path p = dir_ / c.name;
    if (c.folder) fs::create_directory(p);
    else if (std::string(c.name) != "missing.ttf") Write(p, c.bytes);
    try {
      Open(p);
      ADD_FAILURE() << "accepted";
    } catch (const RenderError& e) {
      const std::string what = e.what();
      EXPECT_NE(what.find(p.string()), std::string::npos) << what;
      EXPECT_NE(what.find(c.reason), std::string::npos) << what;
    }
  }
}

TEST_F(TextTest, AFontGivenByPathDrawsLinesOneFontSizeApartWithCrispCapitals) {
  // As a bundle ships it: the font under a name and folder of its own.
  fs::create_directory(dir_ / "bundle");
  fs::copy_file(font_, dir_ / "bundle" / "any-name.ttf");
  Open(dir_ / "bundle" / "any-name.ttf");
  Text* label = Label("H", 80);
  Ink one = Draw();
  ASSERT_FALSE(one.rows.empty()) << "nothing drawn";
  const int cap = one.rows.back() - one.rows.front() + 1;
  // A bold sans's capitals stand 0.55 to 0.7 of its line height, which is the font size.
  EXPECT_GE(cap, 44);
  EXPECT_LE(cap, 56);
  EXPECT_TRUE(one.solid) << "the stems are fully covered, not blurred";

  label->text = "H\nH";
  Ink two = Draw();
  ASSERT_FALSE(two.rows.empty());
  // The second H's top: the first inked row after a gap.
  int second = -1;
  for (size_t i = 1; i < two.rows.size(); ++i)
    if (two.rows[i] > two.rows[i - 1] + 1) second = two.rows[i];
  ASSERT_NE(second, -1) << "one line only";
  EXPECT_NEAR(second - two.rows.front(), 80, 1) << "lines are one font size apart";
  EXPECT_EQ(two.rows.back() - second + 1, cap);

  // One baseline: the H stands on it, the g's tail hangs below it.
  label->text = "Hg";
  Ink pair = Draw();
  ASSERT_FALSE(pair.cols.empty());
  const int middle = (pair.cols.front() + pair.cols.back()) / 2;
  int hBottom = -1, gBottom = -1;
  for (int x = pair.cols.front(); x <= pair.cols.back(); ++x)
    (x < middle ? hBottom : gBottom) = std::max(x < middle ? hBottom : gBottom, pair.lowest[x]);
  EXPECT_GT(gBottom - hBottom, 80 / 10) << "H ends at " << hBottom << ", g at " << gBottom;
  EXPECT_LT(gBottom - hBottom, 80 / 3);

  label->text = "HHH";
  Ink three = Draw();
  const int width = one.cols.back() - one.cols.front() + 1;
  const int wide = three.cols.back() - three.cols.front() + 1;
  EXPECT_GT(wide, 2 * width) << "glyphs advance by their width, not stacked";
  EXPECT_LT(wide, 4 * width);
}

}  // namespace
