#pragma once
#include <algorithm>
#include <functional>
#include <vector>

namespace engine {

// An ordered list of callbacks for a UI event. A listener is removed by the id that
// adding it returned, or by the owner it was added with (the most recently added entry
// of that owner, or all of them). Invoke calls the list as it stood when the call began.
template <class... Args>
class ListenerList {
 public:
  using Listener = std::function<void(Args...)>;

  // Returns the listener's id (> 0), or 0 for an empty callback, which is not added.
  int AddListener(Listener listener, const void* owner = nullptr) {
    if (!listener) return 0;
    entries_.push_back({++lastId_, owner, std::move(listener)});
    return lastId_;
  }
  void RemoveListener(int id) {
    if (id <= 0) return;
    auto it = std::find_if(entries_.begin(), entries_.end(), [&](const Entry& e) { return e.id == id; });
    if (it != entries_.end()) entries_.erase(it);
  }
  void RemoveListenerOf(const void* owner) {
    if (!owner) return;
    for (auto it = entries_.rbegin(); it != entries_.rend(); ++it)
      if (it->owner == owner) {
        entries_.erase(std::next(it).base());
        return;
      }
  }
  // Every listener added with this owner.
  void RemoveListenersOf(const void* owner) {
    if (owner) std::erase_if(entries_, [owner](const Entry& e) { return e.owner == owner; });
  }
  void Clear() { entries_.clear(); }
  int listenerCount() const { return static_cast<int>(entries_.size()); }

  void Invoke(Args... args) const {
    if (entries_.empty()) return;
    std::vector<Entry> snapshot = entries_;
    for (const Entry& e : snapshot) e.listener(args...);
  }

 private:
  struct Entry {
    int id;
    const void* owner;
    Listener listener;
  };
  std::vector<Entry> entries_;
  int lastId_ = 0;
};

}  // namespace engine
