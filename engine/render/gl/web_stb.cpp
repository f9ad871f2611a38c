// The picture reader and writer's code for the web build: the desktop links Debian's
// compiled library, which has no wasm build, so the headers' implementations go in here.
#if defined(__EMSCRIPTEN__)
#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image.h>
#include <stb/stb_image_write.h>

#endif  // __EMSCRIPTEN__
