/*
 * Gives haptic pulses by counting them, writing a trace line and passing them to an optional
 * device. The four named calls go through Pulse, so its check of the switch and the editor covers
 * them too. State lives in function-local statics, built on first use.
 */
#include "engine/services/haptics.h"

#include <array>

#include "engine/services/trace.h"
#include "engine/storage/paths.h"

namespace engine {
namespace {
struct HapticsState {
  bool enabled = true;
  // Indexed by the value of HapticPulse, so the size has to match its enumerators.
  std::array<int, 4> counts{};
};
std::function<void(HapticPulse)>& Device() {
  static std::function<void(HapticPulse)> device;
  return device;
}
HapticsState& S() {
  static HapticsState s;
  return s;
}
}  // namespace

const char* HapticPulseName(HapticPulse pulse) {
  switch (pulse) {
    case HapticPulse::Light: return "light";
    case HapticPulse::Medium: return "medium";
    case HapticPulse::Success: return "success";
    case HapticPulse::Failure: return "failure";
  }
  return "light";
}

void Haptics::SetEnabled(bool enabled) { S().enabled = enabled; }
bool Haptics::Enabled() { return S().enabled; }

void Haptics::Light() { Pulse(HapticPulse::Light); }
void Haptics::Medium() { Pulse(HapticPulse::Medium); }
void Haptics::Success() { Pulse(HapticPulse::Success); }
void Haptics::Failure() { Pulse(HapticPulse::Failure); }

void Haptics::Pulse(HapticPulse pulse) {
  if (!S().enabled || Paths::IsEditor()) return;
  ++S().counts[static_cast<size_t>(pulse)];
  Trace::Haptic(HapticPulseName(pulse));
  if (Device()) Device()(pulse);
}

void Haptics::SetDevice(std::function<void(HapticPulse)> device) { Device() = std::move(device); }

int Haptics::Count(HapticPulse pulse) { return S().counts[static_cast<size_t>(pulse)]; }

int Haptics::TotalCount() {
  int n = 0;
  for (int c : S().counts) n += c;
  return n;
}

// The device set by SetDevice lives outside HapticsState and stays in place.
void Haptics::Reset() { S() = HapticsState{}; }

}  // namespace engine
