#pragma once
#include <functional>

namespace engine {

enum class HapticPulse { Light, Medium, Success, Failure };

const char* HapticPulseName(HapticPulse pulse);  // "light", "medium", "success", "failure"

// Haptic pulses behind one on-switch. There is no vibration motor on the desktop: this
// back end records the pulses it gives (counts and the trace's "haptic" line). Like a
// phone's haptics layer it gives no pulse while switched off or in the editor.
class Haptics {
 public:
  static void SetEnabled(bool enabled);  // on by default
  static bool Enabled();

  static void Light();
  static void Medium();
  static void Success();
  static void Failure();
  static void Pulse(HapticPulse pulse);

  // Pulses given (not those held back by the switch) since the last Reset.
  static int Count(HapticPulse pulse);
  static int TotalCount();
  // The device that feels the pulses (a game controller's rumble); none by default. Pulses
  // are counted and traced whether or not a device is there.
  static void SetDevice(std::function<void(HapticPulse)> device);

  // Switch on, counts 0 (tests, a fresh run).
  static void Reset();
};

}  // namespace engine
