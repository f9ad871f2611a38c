/*
 * Turns a compiler's mangled type name into the dotted name that ClassName uses when a type gives
 * no SerialName.
 */
#include "toolkit/core/data.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>
#include <string_view>

namespace Trevalin {

std::string DemangledName(const char* mangled) {
  int status = 0;
  // __cxa_demangle allocates its result with malloc, so the pointer must release it with
  // std::free.
  std::unique_ptr<char, void (*)(void*)> plain(abi::__cxa_demangle(mangled, nullptr, nullptr, &status), std::free);
  std::string_view full = status == 0 && plain ? plain.get() : mangled;
  // Scopes are written with dots: "Trevalin::Profile" becomes "Trevalin.Profile".
  std::string name;
  name.reserve(full.size());
  for (std::size_t i = 0; i < full.size(); ++i) {
    if (full.compare(i, 2, "::") == 0) {
      name += '.';
      ++i;
    } else {
      name += full[i];
    }
  }
  return name;
}

}  // namespace Trevalin
