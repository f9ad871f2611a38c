#pragma once
// The game's sound cues and music, synthesised: soft tones on a C major pentatonic scale,
// so that cues that overlap never clash.
//
// Rules:
//  - Mono, 16-bit, kRate samples per second.
//  - A cue is exactly as long as asked (the game times clips by their length).
//  - Cues peak at kCuePeak; the music loop at kMusicPeak (more than 18 dB under the cues).
#include <cstdint>
#include <string>
#include <vector>

namespace soundsynth {

constexpr int kRate = 44100;
constexpr float kCuePeak = 0.7f;    // about -3 dBFS
constexpr float kMusicPeak = 0.06f;  // about -24 dBFS, 21 dB under the cues

// Samples of the cue for a clip name ("Tap", "MatchCombo3", ...); unknown names get a soft
// chime. `seconds` is the length of the result.
std::vector<float> Cue(const std::string& clip, float seconds);
// A calm loop of `seconds` whose end joins its start.
std::vector<float> Music(float seconds);

// The bytes of a WAV file of those samples (clamped to -1..1).
std::vector<uint8_t> Wav(const std::vector<float>& samples);

float Peak(const std::vector<float>& samples);

}  // namespace soundsynth
