/*
 * Keeps at most one map page active; with five pages, index 7 clamps to 4 and the label reads "5 /
 * 5", while an empty list changes nothing.
 */
#include "game/presentation/home_screen.h"

#include <algorithm>
#include <string>

void HomeScreen::ShowPage(int32_t index) {
  if (pages.empty()) return;
  page = std::clamp<int32_t>(index, 0, static_cast<int32_t>(pages.size()) - 1);
  for (size_t i = 0; i < pages.size(); ++i)
    if (pages[i]) pages[i]->SetActive(static_cast<int32_t>(i) == page);
  if (pageText) pageText->text = std::to_string(page + 1) + " / " + std::to_string(pages.size());
}

void HomeScreen::Remap(const engine::CloneMap& m) {
  for (auto& p : pages) p.Remap(m);
  pageText.Remap(m);
}
