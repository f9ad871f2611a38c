#include "synth.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>

namespace soundsynth {
namespace {

constexpr float kPi = 3.14159265f;
// C major pentatonic from C4 up, two octaves and a top C.
constexpr float kScale[] = {261.63f, 293.66f, 329.63f, 392.00f, 440.00f, 523.25f, 587.33f,
                            659.25f, 783.99f, 880.00f, 1046.50f};

size_t Frames(float seconds) { return static_cast<size_t>(std::lround(std::max(seconds, 0.0f) * kRate)); }

// A bell-like note: a sine with a soft octave partial, quick attack and exponential decay.
void Note(std::vector<float>& out, float start, float freq, float decay, float gain, float partial = 0.3f) {
  size_t first = Frames(start);
  for (size_t i = first; i < out.size(); ++i) {
    float t = static_cast<float>(i - first) / kRate;
    float env = std::min(t / 0.004f, 1.0f) * std::exp(-t / decay);
    if (env < 1e-4f && t > 0.01f) break;
    out[i] += gain * env * (std::sin(2 * kPi * freq * t) + partial * std::sin(4 * kPi * freq * t));
  }
}

void Noise(std::vector<float>& out, float start, float decay, float gain, float smooth, uint32_t seed) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<float> u(-1, 1);
  float low = 0;
  for (size_t i = Frames(start); i < out.size(); ++i) {
    float t = static_cast<float>(i - Frames(start)) / kRate;
    float env = std::exp(-t / decay);
    if (env < 1e-4f) break;
    low += (u(rng) - low) * smooth;  // one-pole low pass: smaller is darker
    out[i] += gain * env * low;
  }
}

void Normalise(std::vector<float>& s, float peak) {
  float p = Peak(s);
  if (p > 0)
    for (float& v : s) v *= peak / p;
  // A short fade at the end so a cut never clicks.
  size_t fade = std::min<size_t>(s.size(), Frames(0.005f));
  for (size_t i = 0; i < fade; ++i) s[s.size() - 1 - i] *= static_cast<float>(i) / fade;
}

}  // namespace

float Peak(const std::vector<float>& samples) {
  float p = 0;
  for (float v : samples) p = std::max(p, std::abs(v));
  return p;
}

std::vector<float> Cue(const std::string& clip, float seconds) {
  std::vector<float> s(std::max<size_t>(Frames(seconds), 1), 0.0f);
  if (clip == "Tap") {  // a wooden click, under 80 ms
    Noise(s, 0, 0.008f, 0.6f, 0.5f, 1);
    Note(s, 0, 880, 0.015f, 0.8f, 0.1f);
  } else if (clip == "Button") {
    Note(s, 0, 1046.5f, 0.02f, 0.7f, 0.1f);
  } else if (clip.rfind("MatchCombo", 0) == 0) {  // a bright three-note chime, higher per combo
    int combo = std::clamp(std::atoi(clip.c_str() + 10), 1, 6);
    for (int k = 0; k < 3; ++k) Note(s, 0.06f * k, kScale[std::min(combo + 2 * k + 1, 10)], 0.18f, 0.5f);
  } else if (clip == "LevelFinish" || clip == "LevelCompleted") {  // a rising arpeggio
    const int steps[] = {0, 2, 3, 5, 7, 10};
    float gap = clip == "LevelFinish" ? 0.1f : 0.13f;
    for (int k = 0; k < 6; ++k) Note(s, gap * k, kScale[steps[k]], k == 5 ? 0.5f : 0.22f, 0.45f);
  } else if (clip == "WoodTap") {  // a knock
    Noise(s, 0, 0.02f, 0.5f, 0.2f, 2);
    Note(s, 0, 180, 0.04f, 0.8f, 0.6f);
    Note(s, 0, 392, 0.03f, 0.3f, 0.0f);
  } else if (clip == "WoordBlast") {  // a burst of splinters
    Noise(s, 0, 0.12f, 1.0f, 0.35f, 3);
    Noise(s, 0.03f, 0.08f, 0.6f, 0.8f, 4);
    Note(s, 0, 110, 0.12f, 0.7f, 0.2f);
  } else if (clip == "GumStretch") {  // a rubbery slide up with a wobble
    float phase = 0;
    for (size_t i = 0; i < s.size(); ++i) {
      float t = static_cast<float>(i) / kRate, u = t / std::max(seconds, 0.01f);
      float f = 196 + 200 * u + 12 * std::sin(2 * kPi * 9 * t);
      phase += 2 * kPi * f / kRate;
      float env = std::min(t / 0.03f, 1.0f) * (1 - u);
      s[i] += 0.5f * env * (std::sin(phase) + 0.2f * std::sin(2 * phase));
    }
  } else if (clip == "LevelFail") {  // a falling phrase ending a minor third down
    Note(s, 0.0f, kScale[7], 0.25f, 0.45f);
    Note(s, 0.22f, kScale[5], 0.25f, 0.45f);
    Note(s, 0.44f, kScale[4], 0.6f, 0.45f);
  } else {
    Note(s, 0, kScale[5], 0.2f, 0.5f);
  }
  Normalise(s, kCuePeak);
  return s;
}

std::vector<float> Music(float seconds) {
  std::vector<float> s(std::max<size_t>(Frames(seconds), 1), 0.0f);
  // A slow arpeggio over two chords, a note every half second, with a soft drone.
  const int pattern[] = {0, 2, 4, 7, 5, 4, 2, 4, 1, 3, 4, 6, 5, 3, 1, 3};
  const float beat = 0.5f;
  int notes = static_cast<int>(seconds / beat);
  for (int k = 0; k < notes; ++k) Note(s, beat * k, kScale[pattern[k % 16]], 0.6f, 0.3f, 0.15f);
  for (size_t i = 0; i < s.size(); ++i) {
    float t = static_cast<float>(i) / kRate;
    s[i] += 0.12f * std::sin(2 * kPi * 130.81f * t) * (0.8f + 0.2f * std::sin(2 * kPi * t / seconds));
  }
  // Fold the ringing tail back to the start so the loop joins.
  size_t tail = std::min(s.size() / 4, Frames(1.0f));
  std::vector<float> ring(tail, 0.0f);
  for (int k = notes - 2; k < notes; ++k) {
    std::vector<float> extra(s.size() + tail, 0.0f);
    Note(extra, beat * k, kScale[pattern[k % 16]], 0.6f, 0.3f, 0.15f);
    for (size_t i = 0; i < tail; ++i) ring[i] += extra[s.size() + i];
  }
  for (size_t i = 0; i < tail; ++i) s[i] += ring[i];
  float p = Peak(s);
  for (float& v : s) v *= kMusicPeak / p;
  return s;
}

std::vector<uint8_t> Wav(const std::vector<float>& samples) {
  const uint32_t dataBytes = static_cast<uint32_t>(samples.size() * 2);
  std::vector<uint8_t> out;
  out.reserve(44 + dataBytes);  // the 44-byte header, then the samples
  auto u32 = [&](uint32_t v) { for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i))); };
  auto u16 = [&](uint16_t v) { out.push_back(static_cast<uint8_t>(v)); out.push_back(static_cast<uint8_t>(v >> 8)); };
  auto tag = [&](const char* t) { for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(t[i])); };
  tag("RIFF"); u32(36 + dataBytes); tag("WAVE");
  tag("fmt "); u32(16); u16(1); u16(1); u32(kRate); u32(kRate * 2); u16(2); u16(16);
  tag("data"); u32(dataBytes);
  for (float v : samples) u16(static_cast<uint16_t>(static_cast<int16_t>(std::lround(std::clamp(v, -1.0f, 1.0f) * 32767))));
  return out;
}

}  // namespace soundsynth
