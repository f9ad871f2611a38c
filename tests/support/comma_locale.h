#pragma once
// Installs, while it lives, a program locale whose decimal separator is a comma, as on
// many phones.
#include <locale>

namespace tapheap_test {

struct CommaLocale {
  struct CommaPunct : std::numpunct<char> {
    char do_decimal_point() const override { return ','; }
  };
  CommaLocale() : previous(std::locale::global(std::locale(std::locale::classic(), new CommaPunct))) {}
  ~CommaLocale() { std::locale::global(previous); }
  CommaLocale(const CommaLocale&) = delete;
  CommaLocale& operator=(const CommaLocale&) = delete;
  std::locale previous;
};

}  // namespace tapheap_test
