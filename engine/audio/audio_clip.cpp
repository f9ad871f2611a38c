#include "engine/audio/audio_clip.h"

#include "engine/storage/paths.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <map>
#include <system_error>

#include "engine/services/log.h"
#include "engine/storage/resources.h"

namespace engine {
namespace {

uint32_t U32(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
uint16_t U16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

struct WavInfo {
  int channels = 0;
  int frequency = 0;
  int frames = 0;
};

// Reads the RIFF/WAVE layout: the fmt chunk's format and the data chunk's size.
// Returns an empty text when the bytes are a usable WAV file, else what is wrong.
std::string ParseWav(const std::vector<uint8_t>& b, WavInfo* out) {
  if (b.size() < 12 || std::memcmp(b.data(), "RIFF", 4) != 0 || std::memcmp(b.data() + 8, "WAVE", 4) != 0)
    return "not a RIFF/WAVE file";
  bool haveFmt = false;
  int format = 0, channels = 0, bits = 0, blockAlign = 0;
  uint32_t rate = 0;
  size_t pos = 12;
  while (pos + 8 <= b.size()) {
    const uint8_t* h = b.data() + pos;
    uint32_t size = U32(h + 4);
    size_t body = pos + 8;
    size_t avail = b.size() - body;
    if (std::memcmp(h, "fmt ", 4) == 0) {
      if (size < 16 || avail < 16) return "fmt chunk is shorter than 16 bytes";
      const uint8_t* f = b.data() + body;
      format = U16(f);
      channels = U16(f + 2);
      rate = U32(f + 4);
      blockAlign = U16(f + 12);
      bits = U16(f + 14);
      // The extensible format names the real one in the first two bytes of its sub-format.
      if (format == 0xFFFE) {
        if (size < 40 || avail < 40) return "extensible fmt chunk is shorter than 40 bytes";
        format = U16(f + 24);
      }
      haveFmt = true;
    } else if (std::memcmp(h, "data", 4) == 0) {
      if (!haveFmt) return "data chunk comes before the fmt chunk";
      if (format != 1 && format != 3) return "unsupported sample format " + std::to_string(format) + " (PCM or float only)";
      bool bitsOk = format == 1 ? (bits == 8 || bits == 16 || bits == 24 || bits == 32) : (bits == 32 || bits == 64);
      if (!bitsOk) return "unsupported sample size of " + std::to_string(bits) + " bits";
      if (channels < 1) return "no channels";
      if (rate < 1) return "sample rate is 0";
      if (blockAlign != channels * bits / 8)
        return "block size " + std::to_string(blockAlign) + " does not match " + std::to_string(channels) +
               " channels of " + std::to_string(bits) + " bits";
      if (size > avail) return "data chunk is cut short (" + std::to_string(avail) + " of " + std::to_string(size) + " bytes)";
      out->channels = channels;
      out->frequency = static_cast<int>(rate);
      out->frames = static_cast<int>(size / static_cast<uint32_t>(blockAlign));
      return {};
    }
    if (size > avail) break;
    pos = body + size + (size & 1);  // chunks are padded to an even size
  }
  return haveFmt ? "no data chunk" : "no fmt chunk";
}

// Loaded clips stay until ClearCache: a level's end reloads the scene, whose new sources
// ask for the same clips right after the old ones let them go.
struct ClipCache {
  std::map<std::string, std::shared_ptr<AudioClip>, std::less<>> byName;
};
ClipCache& Cache() {
  static ClipCache c;
  return c;
}

float SafeLength(float seconds) { return std::isfinite(seconds) && seconds > 0 ? seconds : 0.0f; }

}  // namespace

AudioClip::AudioClip(std::string clipName, float lengthSeconds) : length_(SafeLength(lengthSeconds)) {
  name = std::move(clipName);
}

std::shared_ptr<AudioClip> AudioClip::Silent(std::string clipName, float lengthSeconds) {
  return std::make_shared<AudioClip>(std::move(clipName), lengthSeconds);
}

std::shared_ptr<AudioClip> AudioClip::FromWav(std::string clipName, std::vector<uint8_t> bytes, std::string* error) {
  WavInfo info;
  std::string problem = ParseWav(bytes, &info);
  if (!problem.empty()) {
    if (error) *error = problem;
    return nullptr;
  }
  auto clip = std::make_shared<AudioClip>(std::move(clipName), 0.0f);
  clip->channels_ = info.channels;
  clip->frequency_ = info.frequency;
  clip->frames_ = info.frames;
  clip->length_ = static_cast<float>(static_cast<double>(info.frames) / info.frequency);
  clip->wav_ = std::move(bytes);
  return clip;
}

std::filesystem::path AudioClip::PathFor(std::string_view clipName) {
  std::filesystem::path authored = Resources::Path("sounds/" + std::string(clipName) + ".wav");
  std::error_code ec;
  if (std::filesystem::exists(authored, ec)) return authored;
  // The build's own cues, unless the content carries a file of that name.
  std::filesystem::path baked = Paths::AssetsDir() / "sounds" / (std::string(clipName) + ".wav");
  return std::filesystem::exists(baked, ec) ? baked : authored;
}

namespace {
enum class LoadProblem { None, Missing, Broken };

std::shared_ptr<AudioClip> LoadByName(std::string_view clipName, LoadProblem* problem) {
  *problem = LoadProblem::None;
  auto& cache = Cache();
  if (auto it = cache.byName.find(clipName); it != cache.byName.end()) return it->second;
  if (std::string bad = Resources::CheckName(clipName); !bad.empty()) {
    Log::Error("Audio clip name '" + std::string(clipName) + "' is not usable: " + bad);
    *problem = LoadProblem::Broken;
    return nullptr;
  }
  std::filesystem::path path = AudioClip::PathFor(clipName);
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec)) {
    *problem = LoadProblem::Missing;
    return nullptr;
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    Log::Error("Audio clip file " + path.string() + ": cannot be opened");
    *problem = LoadProblem::Broken;
    return nullptr;
  }
  // One block read of the size the file has now; a file that shrinks meanwhile keeps
  // what was there, and the WAV checks see a short file.
  std::vector<uint8_t> bytes;
  in.seekg(0, std::ios::end);
  const std::streamoff size = in.tellg();
  in.seekg(0, std::ios::beg);
  if (size > 0) {
    bytes.resize(static_cast<size_t>(size));
    in.read(reinterpret_cast<char*>(bytes.data()), size);
    bytes.resize(static_cast<size_t>(std::max<std::streamsize>(in.gcount(), 0)));
  }
  if (in.bad() || size < 0) {
    Log::Error("Audio clip file " + path.string() + ": cannot be read");
    *problem = LoadProblem::Broken;
    return nullptr;
  }
  std::string error;
  auto clip = AudioClip::FromWav(std::string(clipName), std::move(bytes), &error);
  if (!clip) {
    Log::Error("Audio clip file " + path.string() + ": " + error);
    *problem = LoadProblem::Broken;
    return nullptr;
  }
  cache.byName[std::string(clipName)] = clip;
  return clip;
}
}  // namespace

std::shared_ptr<AudioClip> AudioClip::Load(std::string_view clipName) {
  LoadProblem problem;
  auto clip = LoadByName(clipName, &problem);
  if (problem == LoadProblem::Missing)
    Log::Warning("Audio clip '" + std::string(clipName) + "' not found: " + PathFor(clipName).string());
  return clip;
}

std::shared_ptr<AudioClip> AudioClip::LoadOrSilent(std::string_view clipName, float lengthSeconds) {
  LoadProblem problem;
  if (auto clip = LoadByName(clipName, &problem)) return clip;
  // A missing file is the expected state of unfinished content; a broken one was logged.
  return Silent(std::string(clipName), lengthSeconds);
}

void AudioClip::ClearCache() { Cache().byName.clear(); }

}  // namespace engine
