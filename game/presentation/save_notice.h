#pragma once
// A line of the heads-up display that is shown while changes to the store wait for a
// write that failed (a full disk): the player learns that the progress is not saved yet,
// and it goes away by itself once a later try succeeds.
#include "engine/core/component.h"
#include "engine/core/game_object.h"
#include "engine/core/object.h"
#include "engine/ui/graphic.h"

class SaveNotice : public engine::ComponentOf<SaveNotice> {
 public:
  static constexpr const char* kText = "Progress not saved, retrying";

  // The notice's text, switched on and off with its object.
  engine::Ref<engine::Text> noticeText;

  void OnFirstFrame() override { Refresh(); }
  void OnFrame() override { Refresh(); }
  void Remap(const engine::CloneMap& m) override { noticeText.Remap(m); }

  // Shows the notice while the store holds unsaved changes.
  void Refresh();
};
