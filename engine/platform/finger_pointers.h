#pragma once
// Pointer ids for the fingers on a touch screen, shared by the hosts: a finger going down
// takes the lowest id from `first` up that no finger holds, and keeps it until it is lifted.
#include <map>

namespace engine {

template <class FingerId>
class FingerPointers {
 public:
  explicit FingerPointers(int first) : first_(first) {}

  // The finger's pointer id; a finger not down yet gets one only with `create` (else -1).
  int Get(FingerId finger, bool create) {
    if (auto it = ids_.find(finger); it != ids_.end()) return it->second;
    if (!create) return -1;
    int next = first_;
    while (Held(next)) ++next;
    ids_[finger] = next;
    return next;
  }
  void Lift(FingerId finger) { ids_.erase(finger); }

 private:
  bool Held(int id) const {
    for (auto& [f, p] : ids_)
      if (p == id) return true;
    return false;
  }

  int first_;
  std::map<FingerId, int> ids_;
};

}  // namespace engine
