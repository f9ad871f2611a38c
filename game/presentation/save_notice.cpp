/*
 * Polls the store every frame and switches the notice on while UnsavedReason is not empty, writing
 * only on a difference.
 */
#include "game/presentation/save_notice.h"

#include "engine/storage/store.h"

void SaveNotice::Refresh() {
  if (!noticeText) return;
  const bool unsaved = !engine::Store::UnsavedReason().empty();
  engine::GameObject* line = noticeText->gameObject();
  if (line->activeSelf() != unsaved) line->SetActive(unsaved);
  if (unsaved && noticeText->text != kText) noticeText->text = kText;
}
