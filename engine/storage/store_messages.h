#pragma once
// The stores' warnings and errors, logged once the store's lock is released (a log sink
// may read the store). Shared by the SQLite store and the web build's key-file store.
#include <mutex>
#include <string>
#include <vector>

#include "engine/services/log.h"

namespace engine {

// On destruction, logs and empties `state.warnings` and `state.errors` (taken under
// `state.mutex`).
template <class State>
struct StoreMessageFlush {
  State& state;
  ~StoreMessageFlush() {
    std::vector<std::string> warnings, errors;
    {
      std::lock_guard lock(state.mutex);
      warnings.swap(state.warnings);
      errors.swap(state.errors);
    }
    for (auto& w : warnings) Log::Warning(w);
    for (auto& e : errors) Log::Error(e);
  }
};

}  // namespace engine
