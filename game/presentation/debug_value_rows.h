#pragma once
// The debug panel's switch for the value debugger: switched on it registers a few rows
// (frame time, draw calls, blocks left on the heap, tray use), switched off it removes
// exactly those rows again. The game registers nothing else with the debugger.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/ui/graphic.h"

class DebugValueRows : public engine::ComponentOf<DebugValueRows> {
 public:
  engine::Ref<engine::Text> label;  // the switch's label: the title, a line break, ON or OFF
  std::string title = "Value Rows";
  std::vector<int32_t> rowIndices;  // the debugger's indices of the rows this switch added

  // Draw calls of the last drawn frame; a run that draws nothing shows 0.
  static inline std::function<int()> drawCalls;

  bool isOn() const { return !rowIndices.empty(); }
  void Toggle();
  void ShowLabel();

  void Remap(const engine::CloneMap& m) override { label.Remap(m); }
};
