/*
 * Polls for changes instead of being told of them: each Refresh reads the money, the rescue state
 * and the hint status, then pushes the result into the widgets. The local Set and SetActive
 * helpers write only on a difference, so a frame with nothing new leaves the widgets untouched.
 */
#include "game/presentation/rescue_bar.h"

#include <string>

#include "game/level/registry.h"
#include "game/level/rescue_manager.h"

namespace {

template <class T, class V>
void Set(T& field, const V& value) {
  if (!(field == value)) field = value;
}

void SetActive(const engine::Ref<engine::GameObject>& go, bool on) {
  if (go && go->activeSelf() != on) go->SetActive(on);
}

}  // namespace

void RescueBar::Remap(const engine::CloneMap& m) {
  for (Control& c : controls) {
    c.button.Remap(m);
    c.image.Remap(m);
    c.priceText.Remap(m);
  }
  hudRow.Remap(m);
  skip.Remap(m);
  message.Remap(m);
  messageText.Remap(m);
  messageRetry.Remap(m);
}

void RescueBar::Refresh() {
  const RescueManager* rescues = RescueManager::Instance();
  const int32_t money = Registry::MoneyCount();
  const RescueState state = rescues->State();
  for (Control& c : controls) {
    const int32_t price = rescues->prices.Of(c.rescue);
    const bool buyable = RescueBuyable(c.rescue, state, money, price);
    if (c.button) Set(c.button->interactable, buyable);
    if (c.image) Set(c.image->color, buyable ? c.color : greyed);
    // A price of 30 shows as "30"; 0 or less shows freeText.
    if (c.priceText) Set(c.priceText->text, price > 0 ? std::to_string(price) : freeText);
  }
  SetActive(hudRow, !rescues->showMe);
  SetActive(skip, rescues->showMeRunning());

  using Status = RescueManager::HintStatus;
  // A status that matches none of the branches leaves the line empty, and an empty line switches
  // the message object off.
  const Status status = rescues->hintStatus();
  std::string line;
  if (rescues->showMe) line.clear();  // the replay shows its marker and Skip only
  else if (status == Status::Waiting || status == Status::Searching) line = searchingText;
  else if (status == Status::NoLine) line = noLineText;
  else if (status == Status::OutOfBudget) line = outOfBudgetText;
  SetActive(message, !line.empty());
  if (messageText) Set(messageText->text, line);
  SetActive(messageRetry, !rescues->showMe && status == Status::NoLine);
}
