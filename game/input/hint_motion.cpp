/*
 * Runs a looping hand gesture over one visible block. Each frame OnFrame keeps or replaces the
 * target, moves the label, then either hides every hand or passes the block's visible screen point
 * and the loop phase to Pose. ChooseTarget and PlaceLabel share the Needed test, so the hand's
 * choice and the label's avoidance follow the same live objectives. The public result fields are
 * rewritten along the way for others to read.
 */
#include "game/input/hint_motion.h"

#include <algorithm>
#include <cmath>

#include "engine/core/game_object.h"
#include "engine/core/scene.h"
#include "engine/render/camera.h"
#include "engine/time/time.h"
#include "game/board/block.h"
#include "game/board/grid.h"
#include "game/input/block_sight.h"
#include "game/level/game_manager.h"

namespace {

// An objective whose count has reached zero no longer matches, so the answer for a block can
// change during play. Without a game manager nothing is needed.
bool Needed(const Block* b) {
  const GameManager* gm = GameManager::Instance();
  if (!gm) return false;
  return std::any_of(gm->levelObjectives.begin(), gm->levelObjectives.end(),
                     [&](const LevelObjective& o) { return o.count > 0 && o.blockType == b->blockType; });
}

float Smooth(float x) {
  x = std::clamp(x, 0.f, 1.f);
  return x * x * (3 - 2 * x);
}

// The screen box of a block (its centre and half a block either way along the camera's axes).
engine::Rect ScreenBox(const Block* b, const engine::Camera* cam) {
  const engine::Transform* camT = cam->transform();
  const engine::Vec3 c = b->transform()->position();
  const float half = 0.5f * b->transform()->lossyScale().x;
  // The box starts inside out, so the first projected corner replaces both bounds.
  engine::Vec2 lo(1e9f), hi(-1e9f);
  for (float dx : {-half, half})
    for (float dy : {-half, half}) {
      const engine::Vec3 sp = cam->WorldToScreenPoint(c + camT->right() * dx + camT->up() * dy);
      lo = glm::min(lo, engine::Vec2(sp));
      hi = glm::max(hi, engine::Vec2(sp));
    }
  return engine::Rect{lo.x, lo.y, hi.x - lo.x, hi.y - lo.y};
}

bool Meets(const engine::Rect& a, const engine::Rect& b) {
  // Strict comparisons: rectangles that only share an edge do not meet.
  return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}

}  // namespace

const char* HintGestureName(HintGesture g) {
  switch (g) {
    case HintGesture::Tap: return "Tap";
    case HintGesture::Drag: return "Drag";
    case HintGesture::Pinch: return "Pinch";
  }
  return "Tap";
}

void HintMotion::Remap(const engine::CloneMap& m) {
  for (auto& h : hands) {
    h.hand.Remap(m);
    h.up.Remap(m);
    h.down.Remap(m);
  }
  label.Remap(m);
  target_.Remap(m);
}

void HintMotion::OnEnable() { startTime_ = engine::Time::time(); }

void HintMotion::OnFrame() {
  engine::Camera* cam = engine::Camera::main();
  if (!cam) return;
  std::optional<engine::Vec2> seen;
  // A target that left the heap or went out of sight leaves seen empty, which triggers a new
  // choice in the same frame.
  if (target_ && StandsOnHeap(target_.get())) seen = VisibleScreenPoint(target_.get(), cam);
  if (!seen) {
    ChooseTarget();
    if (target_) seen = VisibleScreenPoint(target_.get(), cam);
  }
  PlaceLabel();
  const bool shown = target_ && seen;
  // This switches on even surplus hands; Pose switches those off again below.
  for (auto& h : hands)
    if (h.hand) h.hand->gameObject()->SetActive(shown);
  if (!shown) {
    targetCell.reset();
    return;
  }
  // Both ways of reaching this line passed StandsOnHeap in this frame, which the grid access
  // relies on.
  targetCell = target_->occupiedGrid->gridIndex;
  // With the 1.6 s loop, 2 s after enabling gives 0.4 / 1.6 = 0.25.
  const float phase = std::fmod(std::max(0.f, engine::Time::time() - startTime_), kLoopTime) / kLoopTime;
  Pose(*seen, phase);
}

void HintMotion::ChooseTarget() {
  target_ = {};
  const GameManager* gm = GameManager::Instance();
  engine::Camera* cam = engine::Camera::main();
  if (!gm || !cam) return;
  Block* fallback = nullptr;
  for (const auto& ref : gm->allBlocks) {
    Block* b = ref.get();
    if (!StandsOnHeap(b)) continue;
    const bool preferred = gesture == HintGesture::Tap ? Needed(b) && !b->feature : !Needed(b);
    // One fallback is enough, so later blocks that are not preferred skip the sight test; the scan
    // goes on only for a preferred one.
    if (!preferred && fallback) continue;
    if (!VisibleScreenPoint(b, cam)) continue;
    if (preferred) {
      target_ = engine::Ref<Block>(b);
      return;
    }
    fallback = b;
  }
  target_ = engine::Ref<Block>(fallback);
}

void HintMotion::PlaceLabel() {
  const GameManager* gm = GameManager::Instance();
  const engine::Camera* cam = engine::Camera::main();
  if (!label || labelPlaces.empty() || !gm || !cam) return;
  std::vector<engine::Rect> needed;
  for (const auto& ref : gm->allBlocks)
    if (StandsOnHeap(ref.get()) && Needed(ref.get())) needed.push_back(ScreenBox(ref.get(), cam));
  // The line's rectangle at each place: the same size, moved by the change of place.
  const engine::Rect now = label->GetScreenRect();
  const engine::Vec2 current = label->anchoredPosition();
  // Screen pixels per anchored unit: a label 30 units high that covers 60 pixels gives 2, so a
  // move of 10 units shifts its box by 20 pixels.
  const float scale = label->GetScreenRect().height / std::max(1e-6f, label->rect().height);
  const auto meets = [&](engine::Vec2 place) {
    const engine::Vec2 shift = (place - current) * scale;
    const engine::Rect r{now.x + shift.x, now.y + shift.y, now.width, now.height};
    return static_cast<int>(std::count_if(needed.begin(), needed.end(), [&](const engine::Rect& b) { return Meets(r, b); }));
  };
  // The index is public and the list may have shrunk; the early return on an empty list keeps
  // size() - 1 from wrapping.
  labelPlace = std::min(labelPlace, labelPlaces.size() - 1);
  if (meets(labelPlaces[labelPlace]) > 0) {
    size_t best = 0;
    int fewest = -1;
    for (size_t i = 0; i < labelPlaces.size(); ++i) {
      const int n = meets(labelPlaces[i]);
      // Strictly fewer, so the earlier place wins a tie: counts 3, 1, 1 pick index 1.
      if (fewest < 0 || n < fewest) {
        fewest = n;
        best = i;
      }
      if (n == 0) break;
    }
    labelPlace = best;
  }
  if (label->anchoredPosition() != labelPlaces[labelPlace]) label->setAnchoredPosition(labelPlaces[labelPlace]);
}

void HintMotion::Pose(engine::Vec2 at, float phase) {
  std::vector<engine::Vec2> points;
  switch (gesture) {
    case HintGesture::Tap: {
      // In over the first third, pressed in the middle, out over the last third.
      pressed = phase >= 0.35f && phase < 0.6f;
      const float away = phase < 0.35f ? 1 - Smooth(phase / 0.35f) : phase < 0.6f ? 0 : Smooth((phase - 0.6f) / 0.4f);
      // At reach 160 the hand starts 80 pixels right of and 96 below the point, and away falls to
      // 0 as it arrives.
      points.push_back(at + engine::Vec2(0.5f, -0.6f) * reach * away);
      break;
    }
    case HintGesture::Drag: {
      // Pressed, across and back lifted.
      pressed = phase < 0.6f;
      const float x = pressed ? Smooth(phase / 0.6f) : 1 - Smooth((phase - 0.6f) / 0.4f);
      // Centred on the point: at reach 160 it runs from 80 pixels left to 80 right.
      points.push_back(at + engine::Vec2((x - 0.5f) * reach, 0));
      break;
    }
    case HintGesture::Pinch: {
      pressed = phase < 0.7f;
      const float open = pressed ? Smooth(phase / 0.7f) : 1 - Smooth((phase - 0.7f) / 0.3f);
      // The diagonal (0.5, -0.5) has length 0.7071, so the second 0.7071 makes each hand's offset
      // half of reach when open. At reach 160 the hands are 160 pixels apart open and 24 closed,
      // because the 0.15 floor keeps them from merging.
      const engine::Vec2 d = engine::Vec2(0.5f, -0.5f) * (0.15f + 0.85f * open) * reach * 0.7071f;
      points.push_back(at + d);
      points.push_back(at - d);
      break;
    }
  }
  // Each gesture adds at least one point, so front() is valid.
  handPoint = points.front();
  for (size_t i = 0; i < hands.size(); ++i) {
    const HandLooks& h = hands[i];
    if (!h.hand) continue;
    const bool on = i < points.size();
    h.hand->gameObject()->SetActive(on);
    if (!on) continue;
    h.hand->transform()->setPosition(engine::Vec3(points[i], 0));
    if (h.up) h.up->SetEnabled(!pressed);
    if (h.down) h.down->SetEnabled(pressed);
  }
}
