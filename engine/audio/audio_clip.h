#pragma once
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/object.h"

namespace engine {

// A sound. A shared asset: sources and one-shots hold it by shared_ptr, and searches
// compare clips by identity (the same object), not by name.
// Clips come from WAV files under content/sounds/ or are silent placeholders of a given
// length (content may not have its sound files yet); silent clips play, are timed and
// are recorded like any other, the device just hears nothing.
class AudioClip : public Object {
 public:
  // A silent clip; a negative or non-finite length counts as 0.
  AudioClip(std::string clipName, float lengthSeconds);

  float length() const { return length_; }       // seconds
  int frequency() const { return frequency_; }   // sample frames per second; 0 when silent
  int channels() const { return channels_; }     // 0 when silent
  int sampleFrames() const { return frames_; }
  bool isSilent() const { return wav_.empty(); }
  // The WAV file as loaded; back ends decode it. Empty for silent clips.
  const std::vector<uint8_t>& wavData() const { return wav_; }

  static std::shared_ptr<AudioClip> Silent(std::string clipName, float lengthSeconds);

  // Paths::ContentDir()/sounds/<name>.wav, else the baked Paths::AssetsDir()/sounds/<name>.wav. While a clip loaded by name is alive, loading
  // the same name again gives the same clip. A missing file logs a warning, a file that
  // is not a readable WAV or a bad name (absolute, "..") logs an error; both give null.
  static std::shared_ptr<AudioClip> Load(std::string_view clipName);
  // Load, or a silent clip of `lengthSeconds` when the file is missing or unusable.
  static std::shared_ptr<AudioClip> LoadOrSilent(std::string_view clipName, float lengthSeconds);
  // A clip from the bytes of a WAV file; null with `error` set when they are not one.
  static std::shared_ptr<AudioClip> FromWav(std::string clipName, std::vector<uint8_t> bytes, std::string* error);
  // The file a clip name stands for; throws BadResourceName for a bad name.
  static std::filesystem::path PathFor(std::string_view clipName);
  // Forgets the clips loaded by name (they live on where they are held).
  static void ClearCache();

 private:
  float length_ = 0;
  int frequency_ = 0;
  int channels_ = 0;
  int frames_ = 0;
  std::vector<uint8_t> wav_;
};

}  // namespace engine
