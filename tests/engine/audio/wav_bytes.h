#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace engine::testing_wav {

// Shape of a WAV file to build, with knobs for the ways a file can be broken.
struct WavLayout {
  uint16_t format = 1;  // 1 PCM, 3 float
  uint16_t channels = 1;
  uint32_t rate = 8000;
  uint16_t bits = 16;
  uint32_t frames = 4000;
  bool extensible = false;     // format 0xFFFE with `format` as the sub-format
  bool oddChunkFirst = false;  // an odd-sized chunk (with its pad byte) before fmt
  bool omitData = false;
  uint32_t claimExtraData = 0;  // the data chunk says it is this much longer than it is
  int blockAlignDelta = 0;
};

inline void Put16(std::vector<uint8_t>& b, uint32_t v) {
  b.push_back(v & 0xFF);
  b.push_back((v >> 8) & 0xFF);
}
inline void Put32(std::vector<uint8_t>& b, uint32_t v) {
  Put16(b, v & 0xFFFF);
  Put16(b, v >> 16);
}
inline void PutTag(std::vector<uint8_t>& b, const char* tag) {
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(tag[i]));
}
inline void PutZeros(std::vector<uint8_t>& b, size_t n) { b.resize(b.size() + n, 0); }

inline std::vector<uint8_t> MakeWav(const WavLayout& s) {
  std::vector<uint8_t> b;
  PutTag(b, "RIFF");
  Put32(b, 0);  // patched below
  PutTag(b, "WAVE");
  if (s.oddChunkFirst) {
    PutTag(b, "LIST");
    Put32(b, 3);
    PutTag(b, "abc");  // three bytes and the pad byte
  }
  uint16_t blockAlign = static_cast<uint16_t>(s.channels * s.bits / 8 + s.blockAlignDelta);
  PutTag(b, "fmt ");
  Put32(b, s.extensible ? 40 : 16);
  Put16(b, s.extensible ? 0xFFFE : s.format);
  Put16(b, s.channels);
  Put32(b, s.rate);
  Put32(b, s.rate * blockAlign);
  Put16(b, blockAlign);
  Put16(b, s.bits);
  if (s.extensible) {
    Put16(b, 22);
    Put16(b, s.bits);
    Put32(b, 0);
    Put16(b, s.format);
    PutZeros(b, 14);  // rest of the sub-format GUID
  }
  if (!s.omitData) {
    uint32_t size = s.frames * blockAlign;
    PutTag(b, "data");
    Put32(b, size + s.claimExtraData);
    PutZeros(b, size);
  }
  uint32_t riff = static_cast<uint32_t>(b.size() - 8);
  for (int i = 0; i < 4; ++i) b[4 + i] = (riff >> (8 * i)) & 0xFF;
  return b;
}

}  // namespace engine::testing_wav
