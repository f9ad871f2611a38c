/*
 * Lets a test place UI elements, send them pointer events and read back at once what they were
 * handed. MakeTarget builds on MakeRect and adds a Recorder; Pointer queues an event and runs the
 * input step in the same call, so the test can check the Recorder's list on the next line.
 * Positions for Pointer are screen pixels with the origin at the bottom left.
 */
#pragma once
// Shared set-up for UI and pointer tests: a fresh scene, default screen, and a component
// that records every pointer event it is handed.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/scene.h"
#include "engine/input/event_system.h"
#include "engine/input/input.h"
#include "engine/platform/screen.h"
#include "engine/time/time.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"
#include "engine/ui/immediate_gui.h"
#include "engine/ui/rect_transform.h"
#include "support/fresh_engine.h"

namespace uitest {

// A click is stored with kind Up and click set, so code that looks at kind alone would take it for
// a second release.
struct Received {
  engine::PointerEventKind kind;
  engine::PointerEventData data;
  bool click = false;
};

class Recorder final : public engine::ComponentOf<Recorder>,
                       public engine::IPointerDownHandler,
                       public engine::IPointerUpHandler,
                       public engine::IDragHandler,
                       public engine::IPointerExitHandler,
                       public engine::IPointerClickHandler {
 public:
  // Holds copies of the event data in order of arrival, so entries stay readable after the handler
  // has returned.
  std::vector<Received> events;
  void OnPointerDown(const engine::PointerEventData& d) override { events.push_back({engine::PointerEventKind::Down, d}); }
  void OnPointerUp(const engine::PointerEventData& d) override { events.push_back({engine::PointerEventKind::Up, d}); }
  void OnDrag(const engine::PointerEventData& d) override { events.push_back({engine::PointerEventKind::Drag, d}); }
  void OnPointerExit(const engine::PointerEventData& d) override { events.push_back({engine::PointerEventKind::Exit, d}); }
  void OnPointerClick(const engine::PointerEventData& d) override {
    events.push_back({engine::PointerEventKind::Up, d, true});
  }
  // "D", "G" (drag), "U", "X" (exit), "C" (click), in order.
  std::string Kinds() const {
    std::string s;
    // The click flag is tested first because a click also has kind Up. The other letters are
    // picked by enum value, so "DGUX" must keep the order of the PointerEventKind enumerators. A
    // press and release on one target reads "DUC".
    for (const auto& e : events)
      s += e.click ? 'C' : "DGUX"[static_cast<int>(e.kind)];
    return s;
  }
};

class UiTest : public ::testing::Test {
 protected:
  void SetUp() override {
    tapheap_test::ResetEngineState();
  }
  void TearDown() override {
    // Replaces the scene that holds the objects made by the helpers; pointers they returned must
    // not be used after this.
    engine::SceneManager::CreateEmpty();
    engine::Input::Reset();
    engine::Screen::Reset();
  }

  engine::Canvas* MakeCanvas(const std::string& name = "Canvas", int sortingOrder = 0) {
    auto* go = engine::CreateObject(name);
    auto* c = go->AddComponent<engine::Canvas>();
    c->sortingOrder = sortingOrder;
    // Lays the canvas out right away, so that elements added next have a sized parent without a
    // frame being stepped.
    c->UpdateLayout();
    return c;
  }
  // An element under parent with the given anchors/pivot/position/size.
  engine::RectTransform* MakeRect(const std::string& name, engine::Transform* parent, engine::Vec2 anchorMin,
                                  engine::Vec2 anchorMax, engine::Vec2 pivot, engine::Vec2 pos, engine::Vec2 size) {
    auto* go = engine::CreateObject(name, parent);
    auto* rt = go->AddComponent<engine::RectTransform>();
    // Size and position are relative to the anchors and pivot, so those are set first. With both
    // anchors at one point, size is the element's own size: {200, 20} gives a 200 x 20 box.
    rt->setAnchors(anchorMin, anchorMax);
    rt->setPivot(pivot);
    rt->setSizeDelta(size);
    rt->setAnchoredPosition(pos);
    return rt;
  }
  // A centred box with an image and a recorder.
  Recorder* MakeTarget(const std::string& name, engine::Transform* parent, engine::Vec2 pos, engine::Vec2 size) {
    auto* rt = MakeRect(name, parent, {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, pos, size);
    // The image gives the pointer a graphic to hit; the recorder draws nothing itself.
    rt->gameObject()->AddComponent<engine::Image>();
    return rt->gameObject()->AddComponent<Recorder>();
  }
  // Queues one pointer event and runs the input step.
  static void Pointer(engine::PointerEventKind kind, int id, engine::Vec2 p) {
    // Runs the input step alone and not a whole frame, so a test that needs later frame work has
    // to ask for it, for example through UpdateLayout.
    engine::Input::QueuePointer(kind, id, p);
    engine::Input::BeginFrame();
  }
};

}  // namespace uitest
