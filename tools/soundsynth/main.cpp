// Writes the game's sound cues and music as WAV files.
// Usage: soundsynth SCENE_JSON OUT_DIR
// Each row of the scene's "sounds" table gets OUT_DIR/<clip>.wav of the row's length;
// the music loop is OUT_DIR/Music.wav.
#include <filesystem>
#include <fstream>
#include <iostream>
#include <nlohmann/json.hpp>

#include "synth.h"

namespace fs = std::filesystem;

static void Write(const fs::path& file, const std::vector<float>& samples) {
  auto bytes = soundsynth::Wav(samples);
  std::ofstream out(file, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  // A failed open also leaves the stream in a failed state, so this one check covers both opening
  // and writing.
  if (!out) throw std::runtime_error(file.string() + ": cannot write");
}

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: soundsynth SCENE_JSON OUT_DIR\n";
    return 2;
  }
  try {
    std::ifstream in(argv[1]);
    if (!in) throw std::runtime_error(std::string(argv[1]) + ": cannot open");
    nlohmann::json scene = nlohmann::json::parse(in);
    fs::create_directories(argv[2]);
    const auto& rows = scene.at("sounds");
    // Each file is written as soon as its row passes, so a bad row stops the run but leaves the
    // earlier files in place.
    for (size_t i = 0; i < rows.size(); ++i) {
      const auto& row = rows[i];
      std::string where = std::string(argv[1]) + ": sounds[" + std::to_string(i) + "]";
      if (!row.contains("name") || !row["name"].is_string()) throw std::runtime_error(where + ".name: missing");
      // The fallback is evaluated even when "clip" is present, so "name" must be checked first.
      std::string clip = row.value("clip", row["name"].get<std::string>());
      // On a const row, [] needs an existing key, hence contains() first.
      if (!row.contains("length") || !row["length"].is_number() || row["length"].get<float>() <= 0 ||
          row["length"].get<float>() > 30)
        throw std::runtime_error(where + ".length: expected seconds in (0, 30]");
      if (clip.empty() || clip.find('/') != std::string::npos || clip.find("..") != std::string::npos)
        throw std::runtime_error(where + ".clip: '" + clip + "' is not a plain file name");
      // The clip name picks both sound and file: 0.5 s gives 22050 samples, a file of 44144 bytes.
      Write(fs::path(argv[2]) / (clip + ".wav"), soundsynth::Cue(clip, row["length"].get<float>()));
    }
    // 16 s holds 32 half-second notes, two full passes of the 16-note pattern. Coming last, it
    // overwrites a cue named "Music".
    Write(fs::path(argv[2]) / "Music.wav", soundsynth::Music(16.0f));
  } catch (const std::exception& e) {
    std::cerr << "soundsynth: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
