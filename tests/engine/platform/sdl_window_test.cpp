/*
 * Checks that Window::KeyFromScancode maps five SDL scancodes to engine keys, and gives Key::None
 * for Caps Lock.
 */
#include <SDL2/SDL_scancode.h>
#include <gtest/gtest.h>

#include "engine/platform/window.h"

namespace {

TEST(FrameClampTest, TheDeveloperKeysMapFromTheirScancodes) {
  EXPECT_EQ(engine::Window::KeyFromScancode(SDL_SCANCODE_N), engine::Key::N);
  EXPECT_EQ(engine::Window::KeyFromScancode(SDL_SCANCODE_B), engine::Key::B);
  EXPECT_EQ(engine::Window::KeyFromScancode(SDL_SCANCODE_LCTRL), engine::Key::LeftControl);
  // SDL numbers its digit scancodes 1 to 9 and then 0, so both ends of Digit0 to Digit9 are
  // checked.
  EXPECT_EQ(engine::Window::KeyFromScancode(SDL_SCANCODE_0), engine::Key::Digit0);
  EXPECT_EQ(engine::Window::KeyFromScancode(SDL_SCANCODE_9), engine::Key::Digit9);
  EXPECT_EQ(engine::Window::KeyFromScancode(SDL_SCANCODE_CAPSLOCK), engine::Key::None);
}

}  // namespace
