/*
 * Reads a plainly written, valid level in one pass over the text, without building a JSON document
 * first. Scanner moves a single position forward; the Read functions pass it callbacks that
 * consume each value straight into the level record, and a bit mask per object tracks which fields
 * were seen. Rules that involve several fields wait until the whole text is read. The first
 * failure of any kind ends the attempt with no result and no reason, which leaves the verdict to
 * the strict reader.
 */
#include "game/level/plain_level_reader.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "engine/compat/std_compat.h"
#include "game/level/level_file.h"

namespace {

// Every step returns false as soon as the text is not plainly a valid level; the
// caller then hands the text to the strict reader.
class Scanner {
 public:
  // Only pointers are kept, so the text must outlive the scanner and the views it hands out.
  explicit Scanner(std::string_view text) : p_(text.data()), end_(text.data() + text.size()) {}

  bool AtEnd() {
    Space();
    return p_ == end_;
  }

  bool Eat(char c) {
    Space();
    // On a mismatch only whitespace has been skipped, so the caller can test for another
    // character: Members and Elements try the comma first, then the closing bracket.
    if (p_ == end_ || *p_ != c) return false;
    ++p_;
    return true;
  }

  // A string of printable ASCII without escapes; the view points into the text.
  bool String(std::string_view* out) {
    if (!Eat('"')) return false;
    const char* start = p_;
    for (; p_ != end_; ++p_) {
      const unsigned char c = static_cast<unsigned char>(*p_);
      if (c == '"') {
        *out = std::string_view(start, static_cast<size_t>(p_ - start));
        ++p_;
        return true;
      }
      // Escapes and non-ASCII text may be valid JSON; they are merely left to the strict reader.
      if (c < 0x20 || c > 0x7e || c == '\\') return false;
    }
    return false;
  }

  bool Bool(bool* out) {
    Space();
    if (Literal("true")) return *out = true, true;
    if (Literal("false")) return *out = false, true;
    return false;
  }

  // A JSON integer within 32 bits.
  bool Int(int32_t* out) {
    std::string_view token;
    bool integral = false;
    // 3.0 and 3e0 are not integral here, so they fail even though their value is whole.
    if (!Number(&token, &integral) || !integral) return false;
    int64_t v = 0;
    // The detour through 64 bits makes the range test possible: 3000000000 is read correctly and
    // then refused. A number too long even for 64 bits already fails in Whole.
    if (!Whole(token, &v) || v < std::numeric_limits<int32_t>::min() || v > std::numeric_limits<int32_t>::max()) {
      return false;
    }
    *out = static_cast<int32_t>(v);
    return true;
  }

  // A JSON number that is finite as a 32-bit float and within the level's coordinate
  // bound (every float of a level is a coordinate), converted as the strict reader does: an integer literal becomes a 64-bit integer first, anything else a double.
  bool Float(float* out) {
    std::string_view token;
    bool integral = false;
    if (!Number(&token, &integral)) return false;
    double d = 0;
    int64_t i = 0;
    uint64_t u = 0;
    // Number never yields an empty token, so token[0] exists. Non-negative integers are read
    // unsigned, which covers values up to 2^64 - 1; a longer integer falls through to the double
    // conversion. The integer -0 loses its sign on this route, while -0.0 keeps it.
    if (integral && token[0] == '-' && Whole(token, &i)) {
      d = static_cast<double>(i);
    } else if (integral && token[0] != '-' && Whole(token, &u)) {
      d = static_cast<double>(u);
    } else {
      const auto [next, ec] = engine::compat::FromChars(token.data(), token.data() + token.size(), d);
      if (ec != std::errc() || next != token.data() + token.size()) return false;
    }
    // Must come before the casts below: converting a double beyond the range of float is undefined
    // behaviour.
    if (!std::isfinite(d) || std::fabs(d) > std::numeric_limits<float>::max()) return false;
    if (std::fabs(static_cast<float>(d)) > LevelLimits::kMaxCoordinate) return false;
    *out = static_cast<float>(d);
    return true;
  }

  // Calls `member(key)` for each member of an object; `member` reads the value.
  template <typename F>
  bool Members(F&& member) {
    if (!Eat('{')) return false;
    if (Eat('}')) return true;
    do {
      std::string_view key;
      // The callback must consume exactly one value, since the next character has to be a comma or
      // the closing brace. After a comma another key is required, so a trailing comma as in {"x":
      // 1,} fails here.
      if (!String(&key) || !Eat(':') || !member(key)) return false;
    } while (Eat(','));
    return Eat('}');
  }

  // Calls `element()` for each element of an array; `element` reads it.
  template <typename F>
  bool Elements(F&& element) {
    if (!Eat('[')) return false;
    if (Eat(']')) return true;
    do {
      if (!element()) return false;
    } while (Eat(','));
    return Eat(']');
  }

 private:
  void Space() {
    while (p_ != end_ && (*p_ == ' ' || *p_ == '\n' || *p_ == '\r' || *p_ == '\t')) ++p_;
  }

  bool Literal(std::string_view word) {
    // The position moves only on a match, which lets Bool try "false" after "true". A longer word
    // such as "truex" matches here and fails at the caller's next step, because x is neither a
    // comma nor a brace.
    if (static_cast<size_t>(end_ - p_) < word.size() || std::string_view(p_, word.size()) != word) return false;
    p_ += word.size();
    return true;
  }

  static bool Digit(char c) { return c >= '0' && c <= '9'; }

  // -?(0|[1-9][0-9]*)(\.[0-9]+)?([eE][+-]?[0-9]+)?
  bool Number(std::string_view* token, bool* integral) {
    Space();
    const char* start = p_;
    if (p_ != end_ && *p_ == '-') ++p_;
    if (p_ == end_ || !Digit(*p_)) return false;
    // Consumes the first digit and reads on only if it is not 0. From 012 the token is therefore
    // just 0, and the leftover 1 makes the caller's next Eat fail.
    if (*p_++ != '0') {
      while (p_ != end_ && Digit(*p_)) ++p_;
    }
    *integral = true;
    if (p_ != end_ && *p_ == '.') {
      *integral = false;
      ++p_;
      if (!Digits()) return false;
    }
    if (p_ != end_ && (*p_ == 'e' || *p_ == 'E')) {
      *integral = false;
      ++p_;
      if (p_ != end_ && (*p_ == '+' || *p_ == '-')) ++p_;
      if (!Digits()) return false;
    }
    *token = std::string_view(start, static_cast<size_t>(p_ - start));
    return true;
  }

  // At least one digit is required, which refuses "1." and "1e".
  bool Digits() {
    const char* start = p_;
    while (p_ != end_ && Digit(*p_)) ++p_;
    return p_ != start;
  }

  template <typename T>
  static bool Whole(std::string_view token, T* out) {
    const auto [next, ec] = std::from_chars(token.data(), token.data() + token.size(), *out);
    // Succeeds only if the number fits T and the token is used up to its last character.
    return ec == std::errc() && next == token.data() + token.size();
  }

  const char* p_;
  const char* end_;
};

// Marks field `bit` as read; false when it was read before.
bool First(uint32_t* seen, int bit) {
  const uint32_t mask = uint32_t{1} << bit;
  // A repeated field fails here. With seen at 0b001, bit 2 gives 0b101 and succeeds; bit 2 once
  // more returns false.
  if (*seen & mask) return false;
  *seen |= mask;
  return true;
}

// A {"x", "y", "z"} object with all three components, each read by `read`.
template <typename V, typename F>
bool ReadVector(Scanner& in, V* out, F&& read) {
  uint32_t seen = 0;
  const bool ok = in.Members([&](std::string_view key) {
    if (key.size() != 1 || key[0] < 'x' || key[0] > 'z') return false;
    // The three letters are adjacent in ASCII, so y gives axis 1. An object with only x and z ends
    // with seen at 0b101 and is refused below.
    const int axis = key[0] - 'x';
    return First(&seen, axis) && read(&(*out)[axis]);
  });
  return ok && seen == 0b111;
}

bool ReadSymbol(Scanner& in, BlockType* out) {
  std::string_view name;
  if (!in.String(&name)) return false;
  const auto type = ParseBlockType(name);
  if (type) *out = *type;
  return type.has_value();
}

bool ReadObjective(Scanner& in, LevelObjective* out) {
  uint32_t seen = 0;
  const bool ok = in.Members([&](std::string_view key) {
    if (key == "blockType") return First(&seen, 0) && ReadSymbol(in, &out->blockType);
    if (key == "count") return First(&seen, 1) && in.Int(&out->count);
    return false;
  });
  return ok && seen == 0b11;
}

bool ReadBlockData(Scanner& in, LevelBlockData* out) {
  uint32_t seen = 0;
  const bool ok = in.Members([&](std::string_view key) {
    if (key == "blockType") return First(&seen, 0) && ReadSymbol(in, &out->blockType);
    if (key == "featureType") {
      std::string_view name;
      if (!First(&seen, 1) || !in.String(&name)) return false;
      const auto type = ParseFeatureType(name);
      if (type) out->featureType = *type;
      return type.has_value();
    }
    return false;
  });
  // Only blockType, bit 0, is required; without a featureType the record keeps None.
  return ok && (seen & 1);
}

bool ReadEntry(Scanner& in, LevelData* out) {
  uint32_t seen = 0;
  const bool ok = in.Members([&](std::string_view key) {
    if (key == "levelBlockData") return First(&seen, 0) && ReadBlockData(in, &out->levelBlockData);
    if (key == "gridIndex") {
      return First(&seen, 1) && ReadVector(in, &out->gridIndex, [&](int32_t* v) { return in.Int(v); });
    }
    return false;
  });
  return ok && seen == 0b11;
}

// The level rules, checked once every field is read (fields come in any order).
bool KeepsTheRules(const LevelDefinition& level) {
  int64_t cells = 1;
  for (int axis = 0; axis < 3; ++axis) {
    if (level.gridLength[axis] > LevelLimits::kMaxLatticeAxis) return false;
    // Sizes below 0 count as 0, as in LevelReader. The product is bounded before the table of
    // taken cells is allocated from it.
    cells *= std::max<int32_t>(0, level.gridLength[axis]);
  }
  if (cells > LevelLimits::kMaxLatticeCells) return false;
  if (static_cast<int64_t>(level.levelDataList.size()) > cells) return false;  // some cell is outside or taken

  uint32_t symbols = 0;
  for (const LevelObjective& objective : level.levelObjectiveList) {
    // One bit per symbol is enough: ReadSymbol yields only values from 0 to 13, which fit the
    // 32-bit mask.
    if (!First(&symbols, static_cast<int>(objective.blockType))) return false;
  }

  const engine::IVec3 n = level.gridLength;
  std::vector<bool> taken(static_cast<size_t>(cells));
  for (const LevelData& entry : level.levelDataList) {
    const engine::IVec3 c = entry.gridIndex;
    if (c.x < 0 || c.y < 0 || c.z < 0 || c.x >= n.x || c.y >= n.y || c.z >= n.z) return false;
    // Numbers the cells along x, then y, then z. In a 3x2x3 lattice, cell (2, 1, 1) is (1 * 2 + 1)
    // * 3 + 2 = 11 and the last cell, (2, 1, 2), is 17 of 0 to 17. The range test above must come
    // first, or the index could leave the table.
    const size_t cell = (static_cast<size_t>(c.z) * static_cast<size_t>(n.y) + static_cast<size_t>(c.y)) *
                            static_cast<size_t>(n.x) +
                        static_cast<size_t>(c.x);
    if (taken[cell]) return false;
    taken[cell] = true;
  }
  return true;
}

}  // namespace

std::optional<LevelDefinition> ReadPlainLevel(std::string_view text) {
  Scanner in(text);
  LevelDefinition level;
  const auto ints = [&](int32_t* v) { return in.Int(v); };
  const auto floats = [&](float* v) { return in.Float(v); };
  uint32_t seen = 0;
  const bool ok = in.Members([&](std::string_view key) {
    if (key == "levelDataList") {
      if (!First(&seen, 0)) return false;
      // Entries are about 100 bytes of text; the reservation stays within the block limit.
      level.levelDataList.reserve(std::min(text.size() / 96, LevelLimits::kMaxBlocks));
      return in.Elements([&] {
        if (level.levelDataList.size() >= LevelLimits::kMaxBlocks) return false;
        // The entry is filled in place. A failure leaves it half read, but then the whole level is
        // dropped.
        return ReadEntry(in, &level.levelDataList.emplace_back());
      });
    }
    if (key == "gridLength") return First(&seen, 1) && ReadVector(in, &level.gridLength, ints);
    if (key == "levelObjectiveList") {
      return First(&seen, 2) && in.Elements([&] { return ReadObjective(in, &level.levelObjectiveList.emplace_back()); });
    }
    if (key == "randomBlockTypeCount") return First(&seen, 3) && in.Int(&level.randomBlockTypeCount);
    if (key == "useCameraRotation") return First(&seen, 4) && in.Bool(&level.useCameraRotation);
    if (key == "closestCameraClamp") return First(&seen, 5) && in.Float(&level.closestCameraClamp);
    if (key == "farthestCameraClamp") return First(&seen, 6) && in.Float(&level.farthestCameraClamp);
    if (key == "showTutorialZoom") return First(&seen, 7) && in.Bool(&level.showTutorialZoom);
    if (key == "useCameraZ") return First(&seen, 8) && in.Bool(&level.useCameraZ);
    if (key == "cameraZ") return First(&seen, 9) && in.Float(&level.cameraZ);
    if (key == "useLevelPosition") return First(&seen, 10) && in.Bool(&level.useLevelPosition);
    if (key == "levelPosition") return First(&seen, 11) && ReadVector(in, &level.levelPosition, floats);
    return false;
  });
  // Bits 0 to 2 are the required fields and bits 3 to 11 the optional ones, so a new optional
  // field needs a free bit from 12 up. AtEnd refuses text after the closing brace. The rules come
  // last because they need the complete record.
  if (!ok || !in.AtEnd() || (seen & 0b111) != 0b111 || !KeepsTheRules(level)) return std::nullopt;
  return level;
}
