#pragma once
// Memory of scene objects and components, of the life records their handles share, and of
// their lists (an object's components, a transform's children).
//
// A scene reload frees every object of the old scene and makes as many for the new one;
// the general allocator spends most of that time splitting and merging blocks, and hands the
// new scene's objects out scattered. This storage carves blocks (16-byte steps up to
// kLargestPooled) from large chunks in the order they are asked for, keeps freed blocks in
// lists by size, and keeps its chunks for the life of the process: it peaks at the
// largest scene played. Between two scenes Rewind drops the lists and carves again from
// the first chunk that holds no block, so the next scene's objects lie side by side in
// creation order, in memory the last scene has already touched; a chunk that still holds
// a block (an object or life record kept past its scene) is passed over until it empties.
//
// An object's life record is made right after the object, so the two lie side by side. A
// record outlives its object while a handle keeps it: the few kept past a scene (the
// managers' instance handles) pin a chunk until the next scene lets them go.
//
// Each thread has its own storage, so no lock is taken. A block freed by another thread
// than the one that made it is not reused, and its maker's storage is not rewound again.
// Sanitizer builds pass every request to the general allocator, so that use after free and
// leaks of objects are still caught there.
#include <cstddef>
#include <new>
#include <vector>

namespace engine {

class ObjectStorage {
 public:
  static constexpr std::size_t kGrain = 16;
  static constexpr std::size_t kLargestPooled = 2048;
  static constexpr std::size_t kChunkBytes = 256 * 1024;

  // Scene objects and components.
  static void* Allocate(std::size_t size);
  static void Free(void* p, std::size_t size) noexcept;
  // Starts carving again from the first empty chunk (the calling thread's). The scene
  // manager calls it between two scenes; at any time it is safe, but forgets free blocks.
  static void Rewind() noexcept;

  // What the calling thread's object storage holds (tests and benchmarks).
  struct Figures {
    std::size_t chunkBytes = 0;   // taken from the general allocator and kept
    long long blocksInUse = 0;    // handed out and not yet freed
  };
  static Figures ObjectFigures();
  // Whether requests are pooled here (false in sanitizer builds).
  static bool Pooled();
};

// An allocator over the object storage, for the life records and lists of scene objects.
template <class T>
struct ObjectStorageAllocator {
  using value_type = T;
  ObjectStorageAllocator() = default;
  template <class U>
  ObjectStorageAllocator(const ObjectStorageAllocator<U>&) noexcept {}
  T* allocate(std::size_t n) { return static_cast<T*>(ObjectStorage::Allocate(n * sizeof(T))); }
  void deallocate(T* p, std::size_t n) noexcept { ObjectStorage::Free(p, n * sizeof(T)); }
  template <class U>
  bool operator==(const ObjectStorageAllocator<U>&) const noexcept {
    return true;
  }
};

template <class T>
using StoredVector = std::vector<T, ObjectStorageAllocator<T>>;

// Class-scope allocation functions for the classes kept in the object storage.
#define ENGINE_OBJECT_STORAGE_OPERATORS                                                              \
  static void* operator new(std::size_t size) { return ::engine::ObjectStorage::Allocate(size); }   \
  static void operator delete(void* p, std::size_t size) noexcept {                                 \
    ::engine::ObjectStorage::Free(p, size);                                                          \
  }                                                                                                  \
  static void* operator new(std::size_t size, std::align_val_t align) {                            \
    return ::operator new(size, align);                                                              \
  }                                                                                                  \
  /* The unsized form: clang leaves sized global deallocation off unless asked for it. */        \
  static void operator delete(void* p, std::size_t, std::align_val_t align) noexcept {              \
    ::operator delete(p, align);                                                                     \
  }

}  // namespace engine
