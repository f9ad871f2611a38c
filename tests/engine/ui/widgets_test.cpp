/*
 * Checks sliders, listener lists, layout groups and the lookup of controls by name, mostly on a
 * 540 x 960 screen whose centre is (270, 480). Pointer tests go through the input step and then
 * read the widget's value or a counter that a listener raises. Layout tests call Rebuild or
 * UpdateLayout and compare screen rectangles, whose y grows upwards, so a column's later rows have
 * smaller y values.
 */
#include <gtest/gtest.h>

#include <vector>

#include "engine/ui/button.h"
#include "engine/ui/layout_group.h"
#include "engine/ui/listener_list.h"
#include "engine/ui/slider.h"
#include "engine/input/input.h"
#include "engine/ui/ui_controls.h"
#include "tests/engine/ui/ui_fixture.h"

using namespace engine;

namespace {

class WidgetTest : public uitest::UiTest {};

TEST_F(WidgetTest, SliderFiresOnlyWhenTheValueChanges) {
  auto* canvas = MakeCanvas();
  auto* slider = MakeRect("slider", canvas->transform(), {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {}, {200, 20})
                     ->gameObject()
                     ->AddComponent<Slider>();
  slider->minValue = 0;
  slider->maxValue = 4;
  std::vector<float> heard;
  slider->onValueChanged.AddListener([&](float v) { heard.push_back(v); });

  struct Step {
    float set;
    float value;
    bool fires;
  };
  // Values are clamped before they are compared with the current one: 9 becomes 4 and fires, then
  // 5 also becomes 4 and stays silent. The steps depend on their order, since each starts from the
  // value the last one left.
  const Step steps[] = {
      {1, 1, true}, {1, 1, false}, {9, 4, true}, {5, 4, false}, {-1, 0, true}, {0, 0, false}, {2.5f, 2.5f, true},
  };
  for (const auto& s : steps) {
    SCOPED_TRACE(s.set);
    size_t before = heard.size();
    slider->SetValue(s.set);
    EXPECT_FLOAT_EQ(slider->value(), s.value);
    // Stops the test on a wrong count, because heard.back() below needs at least one entry.
    ASSERT_EQ(heard.size(), before + (s.fires ? 1 : 0));
    if (s.fires) {
      EXPECT_FLOAT_EQ(heard.back(), s.value);
    }
  }
  slider->roundToIntegers = true;
  // The value was 2.5, so 1.4 rounds to 1 and counts as a change; the listener gets the rounded
  // number.
  slider->SetValue(1.4f);
  EXPECT_FLOAT_EQ(slider->value(), 1);
  EXPECT_FLOAT_EQ(heard.back(), 1);
  size_t n = heard.size();
  slider->SetValueSilently(3);
  EXPECT_FLOAT_EQ(slider->value(), 3);
  EXPECT_EQ(heard.size(), n);
}

TEST_F(WidgetTest, SliderListenersAreRemovedByIdOrByOwner) {
  // This slider has no game object and no fill, so setting its value has to work without either.
  Slider slider;
  slider.maxValue = 10;
  std::vector<int> calls;
  int owner = 0;
  int a = slider.onValueChanged.AddListener([&](float) { calls.push_back(1); });
  slider.onValueChanged.AddListener([&](float) { calls.push_back(2); }, &owner);
  slider.onValueChanged.AddListener([&](float) { calls.push_back(3); }, &owner);
  // An empty callback is not added and gives id 0, which therefore never stands for a real
  // listener in this list.
  EXPECT_EQ(slider.onValueChanged.AddListener(nullptr), 0);
  slider.SetValue(1);
  EXPECT_EQ(calls, (std::vector<int>{1, 2, 3}));
  calls.clear();
  // The owner has listeners 2 and 3, so 3 goes. Removing a then takes 1 away, and only 2 is left
  // to answer SetValue(2).
  slider.onValueChanged.RemoveListenerOf(&owner);  // the most recent of that owner
  slider.onValueChanged.RemoveListener(a);
  slider.onValueChanged.RemoveListener(a);  // already gone: nothing
  slider.onValueChanged.RemoveListenerOf(&calls);  // never added: nothing
  slider.SetValue(2);
  EXPECT_EQ(calls, (std::vector<int>{2}));
  // All of an owner's at once, the others kept.
  slider.onValueChanged.AddListener([&](float) { calls.push_back(4); }, &owner);
  slider.onValueChanged.AddListener([&](float) { calls.push_back(5); });
  calls.clear();
  // The owner holds 2 and 4 by now and loses both; 5 was added without an owner and stays.
  slider.onValueChanged.RemoveListenersOf(&owner);
  slider.SetValue(3);
  EXPECT_EQ(calls, (std::vector<int>{5}));
}

TEST_F(WidgetTest, ListenersChangedDuringInvokeTakeEffectNextTime) {
  ListenerList<> list;
  std::vector<int> calls;
  // Declared ahead of the lambda and captured by reference, because the id is known only after
  // AddListener has returned.
  int self = 0;
  self = list.AddListener([&] {
    calls.push_back(1);
    list.RemoveListener(self);
    list.AddListener([&] { calls.push_back(2); });
  });
  // The callback removes itself and adds another while the list is being invoked. The new one must
  // wait, so this call records 1 alone and the next call records 2 alone.
  list.Invoke();
  EXPECT_EQ(calls, (std::vector<int>{1}));
  list.Invoke();
  EXPECT_EQ(calls, (std::vector<int>{1, 2}));
}

TEST_F(WidgetTest, SliderFollowsThePointerWhenInteractable) {
  auto* canvas = MakeCanvas();
  // 200 wide, from x = 170 to 370 on screen.
  auto* rt = MakeRect("slider", canvas->transform(), {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {}, {200, 20});
  rt->gameObject()->AddComponent<Image>();
  auto* slider = rt->gameObject()->AddComponent<Slider>();
  slider->minValue = 0;
  slider->maxValue = 2;
  auto* fill = MakeRect("fill", rt->transform(), {0, 0}, {1, 1}, {0.5f, 0.5f}, {}, {0, 0});
  // The fill's anchors span the slider, and the slider shows its value by moving the fill's right
  // anchor.
  slider->fill = fill;
  int changes = 0;
  slider->onValueChanged.AddListener([&](float) { ++changes; });

  Pointer(PointerEventKind::Down, 0, {220, 480});
  // (220 - 170) / 200 = 0.25 of the width, and 0.25 of the range 0 to 2 is 0.5. The fill's anchor
  // takes the fraction, not the value.
  EXPECT_NEAR(slider->value(), 0.5f, 1e-5f);
  EXPECT_NEAR(fill->anchorMax().x, 0.25f, 1e-5f);
  // The slider pressed first keeps receiving the drag although the pointer has left it, and the
  // value stops at the maximum.
  Pointer(PointerEventKind::Drag, 0, {500, 900});  // past the end, off the slider
  EXPECT_FLOAT_EQ(slider->value(), 2);
  Pointer(PointerEventKind::Up, 0, {500, 900});
  // One change from the press and one from the drag; the release leaves the value at 2 and so adds
  // none.
  EXPECT_EQ(changes, 2);

  slider->interactable = false;
  // x = 270 is the middle and would set the value to 1, so a value still at 2 shows that the press
  // was ignored.
  Pointer(PointerEventKind::Down, 0, {270, 480});
  Pointer(PointerEventKind::Up, 0, {270, 480});
  EXPECT_FLOAT_EQ(slider->value(), 2);
}

TEST_F(WidgetTest, CopiedSliderPointsAtItsOwnFill) {
  auto* tmpl = ActiveScene().CreateTemplate("tmpl");
  tmpl->AddComponent<RectTransform>();
  auto* slider = tmpl->AddComponent<Slider>();
  auto* fillGo = ActiveScene().CreateTemplate("fill", tmpl->transform());
  slider->fill = fillGo->AddComponent<RectTransform>();
  slider->maxValue = 4;
  auto* copy = Instantiate(*slider);
  ASSERT_TRUE(copy->fill);
  // The copied reference has to lead to the copied child. If it still led to the template's fill,
  // moving the copy's value would resize the template.
  EXPECT_NE(copy->fill.get(), slider->fill.get());
  EXPECT_EQ(copy->fill->transform()->parent(), copy->transform());
  EXPECT_FLOAT_EQ(copy->maxValue, 4);
}

TEST_F(WidgetTest, LayoutGroupsArrangeActiveChildrenInOrder) {
  auto* canvas = MakeCanvas();
  // A 300 x 200 column box in the canvas centre: x 120..420, y 380..580.
  auto* box = MakeRect("box", canvas->transform(), {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {}, {300, 200});
  auto* column = box->gameObject()->AddComponent<VerticalLayoutGroup>();
  column->padding = {10, 0, 20, 0};
  column->spacing = 5;
  std::vector<RectTransform*> rows;
  // The offset {77, 77} is there to be overwritten: a row the group failed to place would show up
  // at the wrong spot.
  for (float h : {20.0f, 30.0f, 40.0f}) rows.push_back(MakeRect("row", box->transform(), {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {77, 77}, {50, h}));
  rows[1]->gameObject()->SetActive(false);
  column->Rebuild();
  // The box's top is 580; minus 20 padding and the row's height of 20 gives y = 540, and 120 + 10
  // padding gives x = 130.
  EXPECT_EQ(rows[0]->GetScreenRect(), (Rect{130, 540, 50, 20}));
  // The inactive row takes neither height nor spacing, so this one follows the first directly: 540
  // - 5 - 40 = 495.
  EXPECT_EQ(rows[2]->GetScreenRect(), (Rect{130, 495, 50, 40}));
  rows[1]->gameObject()->SetActive(true);
  canvas->UpdateLayout();  // what each late frame does
  EXPECT_EQ(rows[1]->GetScreenRect(), (Rect{130, 505, 50, 30}));
  // With the middle row back at 540 - 5 - 30 = 505, the last one moves down to 505 - 5 - 40 = 460.
  EXPECT_EQ(rows[2]->GetScreenRect(), (Rect{130, 460, 50, 40}));

  // A row, centred both ways.
  auto* strip = MakeRect("strip", canvas->transform(), {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {}, {300, 100});
  auto* row = strip->gameObject()->AddComponent<HorizontalLayoutGroup>();
  row->spacing = 10;
  row->alignment = Alignment::Center;
  auto* a = MakeRect("a", strip->transform(), {0, 0}, {0, 0}, {0, 0}, {}, {40, 20});
  // "a" and "b" have opposite anchors and pivots, so the group has to allow for them to line the
  // boxes up.
  auto* b = MakeRect("b", strip->transform(), {1, 1}, {1, 1}, {1, 1}, {}, {60, 40});
  row->Rebuild();
  // 40 + 10 + 60 = 110 wide, starting at 270 - 55.
  EXPECT_EQ(a->GetScreenRect(), (Rect{215, 470, 40, 20}));
  // x is 215 + 40 + 10 = 265. Each child is centred on y = 480 by its own height, so this one
  // starts at 480 - 20 = 460.
  EXPECT_EQ(b->GetScreenRect(), (Rect{265, 460, 60, 40}));
}

TEST_F(WidgetTest, ARowThatShrinksToFitScalesItsChildrenDownOnlyWhenTheyOverrun) {
  auto* canvas = MakeCanvas();
  // A 200 wide strip in the canvas centre: x 170..370.
  auto* strip = MakeRect("strip", canvas->transform(), {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {}, {200, 100});
  auto* row = strip->gameObject()->AddComponent<HorizontalLayoutGroup>();
  row->spacing = 20;
  row->alignment = Alignment::Center;
  row->shrinkToFit = true;
  std::vector<RectTransform*> items;
  for (int i = 0; i < 3; ++i)
    items.push_back(MakeRect("item", strip->transform(), {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {}, {80, 50}));
  row->Rebuild();
  // 3 x 80 + 2 x 20 = 280 into 200: everything at 5/7, spacing included, edge to edge.
  const float f = 200.0f / 280.0f;
  for (auto* rt : items) EXPECT_FLOAT_EQ(rt->transform()->localScale().x, f);
  EXPECT_NEAR(items[0]->GetScreenRect().x, 170, 1e-3f);
  EXPECT_NEAR(items[2]->GetScreenRect().x + items[2]->GetScreenRect().width, 370, 1e-3f);
  EXPECT_NEAR(items[1]->GetScreenRect().x - (items[0]->GetScreenRect().x + items[0]->GetScreenRect().width), 20 * f,
              1e-3f);
  // Once they fit again they are back at full size.
  items[2]->gameObject()->SetActive(false);
  row->Rebuild();
  EXPECT_FLOAT_EQ(items[0]->transform()->localScale().x, 1);
  // Two items need 2 x 80 + 20 = 180, which fits into 200, so the earlier scale must not stick.
  // Centred, they start at 270 - 90 = 180.
  EXPECT_EQ(items[0]->GetScreenRect(), (Rect{180, 455, 80, 50}));
}

TEST_F(WidgetTest, ClickOnAControlByNameTakesTheNormalPointerPath) {
  auto* canvas = MakeCanvas();
  auto* label = MakeRect("Play", canvas->transform(), {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {}, {10, 10});
  label->gameObject()->AddComponent<Text>();  // same name, but not a control
  auto* rt = MakeRect("Play", canvas->transform(), {0, 0}, {0, 0}, {0, 0}, {100, 100}, {80, 40});
  rt->gameObject()->AddComponent<Image>();
  auto* button = rt->gameObject()->AddComponent<Button>();
  int clicks = 0;
  button->AddListener([&] { ++clicks; });

  // Both objects are called "Play"; the one with the Button is preferred even though the label was
  // made first.
  EXPECT_EQ(FindUiControl("Play"), rt);
  auto centre = UiControlScreenCenter("Play");
  ASSERT_TRUE(centre);
  // The box starts at (100, 100) and measures 80 x 40, so its centre is (100 + 40, 100 + 20).
  EXPECT_EQ(*centre, Vec2(140, 120));
  EXPECT_FALSE(QueueClickOnUiControl("Nope"));
  ASSERT_TRUE(QueueClickOnUiControl("Play"));
  EXPECT_EQ(clicks, 0) << "queued for the next frame";
  Input::BeginFrame();
  EXPECT_EQ(clicks, 1);
  // Press and release were queued together, so one input step reports both the down and the up.
  EXPECT_TRUE(Input::GetMouseButtonDown(0));
  EXPECT_TRUE(Input::GetMouseButtonUp(0));

  // Covered by a panel: the panel gets the press, as a player's finger would.
  auto* cover = MakeTarget("cover", canvas->transform(), {}, {540, 960});
  ASSERT_TRUE(QueueClickOnUiControl("Play"));
  Input::BeginFrame();
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(cover->Kinds(), "DUC");
  rt->gameObject()->SetActive(false);
  // An inactive control is passed over, and the lookup then falls back to the plain label of that
  // name.
  EXPECT_EQ(FindUiControl("Play"), label);
}

}  // namespace
