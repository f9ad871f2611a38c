#pragma once
#include <iterator>
#include <utility>

namespace Trevalin {

struct ListExtensions {
  // Calls action once for each element, in the range's order. An exception from the
  // action ends the loop and reaches the caller.
  template <class Range, class Action>
  static void ForEach(Range&& range, Action&& action) {
    for (auto&& element : range) action(element);
  }
};

}  // namespace Trevalin
