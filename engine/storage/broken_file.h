#pragma once
// Names for a damaged file moved aside, shared by the stores.
#include <filesystem>
#include <span>

namespace engine {

// Whether anything (a file, a folder, a dangling link) stands at `path`.
bool PathTaken(const std::filesystem::path& path);

// "<file>.broken-YYYYmmdd-HHMMSS" (local time), with "-N" added while that name, or that
// name with any of `companions` appended, is taken.
std::filesystem::path BrokenFileName(const std::filesystem::path& file,
                                     std::span<const char* const> companions = {});

}  // namespace engine
