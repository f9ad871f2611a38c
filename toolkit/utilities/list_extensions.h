#pragma once
// Sequence helpers. Random choices use the engine's shared random source (main thread).
// The pointer forms take an absent list as empty.
#include <cstddef>
#include <iterator>
#include <utility>

#include "engine/services/random.h"

namespace Trevalin {

struct ListExtensions {
  // Calls action once for each element, in the range's order. An exception from the
  // action ends the loop and reaches the caller.
  template <class Range, class Action>
  static void ForEach(Range&& range, Action&& action) {
    for (auto&& element : range) action(element);
  }

  // A uniformly drawn element; the element type's default value, without a draw, for an
  // empty list.
  template <class List>
  static auto GetRandom(const List& ts) -> typename List::value_type {
    if (ts.empty()) return typename List::value_type{};
    const int index = engine::Random::Range(0, static_cast<int>(ts.size()));
    return ts[static_cast<std::size_t>(index)];
  }
  template <class List>
  static auto GetRandom(const List* ts) -> typename List::value_type {
    if (ts == nullptr) return typename List::value_type{};
    return GetRandom(*ts);
  }

  template <class List>
  static bool IsNullOrEmpty(const List& ts) {
    return ts.empty();
  }
  template <class List>
  static bool IsNullOrEmpty(const List* ts) {
    return ts == nullptr || ts->empty();
  }

  // Forward Fisher-Yates: for i = 0 .. n-2, swap i with a position drawn from i to n-1.
  // Lists of 0 or 1 elements draw nothing.
  template <class List>
  static void Shuffle(List& ts) {
    const int n = static_cast<int>(ts.size());
    if (n - 1 < 1) return;
    for (int i = 0; i < n - 1; ++i) {
      const int r = engine::Random::Range(i, n);
      // Copies, not references: a vector of bools hands out proxies.
      typename List::value_type a = ts[static_cast<std::size_t>(i)];
      typename List::value_type b = ts[static_cast<std::size_t>(r)];
      ts[static_cast<std::size_t>(i)] = std::move(b);
      ts[static_cast<std::size_t>(r)] = std::move(a);
    }
  }
};

}  // namespace Trevalin
