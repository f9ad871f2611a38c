#include "engine/core/object_storage.h"

#include <cstdint>
#include <cstdlib>

namespace engine {
namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kPooled = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kPooled = false;
#else
constexpr bool kPooled = true;
#endif
#else
constexpr bool kPooled = true;
#endif

constexpr std::size_t kGrain = ObjectStorage::kGrain;
constexpr std::size_t kClasses = ObjectStorage::kLargestPooled / kGrain;
constexpr std::size_t kChunkBytes = ObjectStorage::kChunkBytes;

struct FreeBlock {
  FreeBlock* next;
};

struct Pool;

// At the start of every chunk; chunks are aligned to their size, so a block finds its own.
struct alignas(16) ChunkHeader {
  Pool* owner;
  ChunkHeader* next;  // in the order taken
  long long inUse;    // blocks handed out and not yet given back
};

// Trivially destructible, so a thread's storage needs no clean-up at its end: objects of
// the process's static scene may still be freed after it. Its chunks stay with the process.
struct Pool {
  FreeBlock* free[kClasses];
  char* next;  // where carving goes on
  char* end;
  ChunkHeader* first;
  ChunkHeader* last;
  ChunkHeader* current;  // the chunk being carved
  std::size_t chunkBytes;
  long long blocksInUse;
};
thread_local Pool t_objects{};

std::size_t ClassOf(std::size_t size) { return size == 0 ? 0 : (size - 1) / kGrain; }

ChunkHeader* ChunkOf(void* block) {
  return reinterpret_cast<ChunkHeader*>(reinterpret_cast<std::uintptr_t>(block) & ~(kChunkBytes - 1));
}

// The unused rest of a chunk goes to the list of its size, so that no memory is lost.
void KeepRest(Pool& p) {
  const std::size_t rest = static_cast<std::size_t>(p.end - p.next);
  if (rest >= kGrain) {
    const std::size_t c = rest / kGrain - 1;
    auto* b = reinterpret_cast<FreeBlock*>(p.next);
    b->next = p.free[c];
    p.free[c] = b;
  }
  p.next = p.end = nullptr;
}

// Carving goes on in the next chunk that holds no block, or in a new one.
void NextChunk(Pool& p) {
  KeepRest(p);
  ChunkHeader* chunk = p.current ? p.current->next : p.first;
  while (chunk && chunk->inUse > 0) chunk = chunk->next;
  if (!chunk) {
    chunk = static_cast<ChunkHeader*>(std::aligned_alloc(kChunkBytes, kChunkBytes));
    if (!chunk) throw std::bad_alloc();
    *chunk = {&p, nullptr, 0};
    (p.last ? p.last->next : p.first) = chunk;
    p.last = chunk;
    p.chunkBytes += kChunkBytes;
  }
  p.current = chunk;
  p.next = reinterpret_cast<char*>(chunk) + sizeof(ChunkHeader);
  p.end = reinterpret_cast<char*>(chunk) + kChunkBytes;
}

void* Take(Pool& p, std::size_t size) {
  const std::size_t c = ClassOf(size);
  ++p.blocksInUse;
  if (FreeBlock* b = p.free[c]) {
    p.free[c] = b->next;
    ++ChunkOf(b)->inUse;
    return b;
  }
  const std::size_t bytes = (c + 1) * kGrain;
  if (static_cast<std::size_t>(p.end - p.next) < bytes) NextChunk(p);
  void* block = p.next;
  p.next += bytes;
  ++p.current->inUse;
  return block;
}

void Give(Pool& p, void* block, std::size_t size) noexcept {
  ChunkHeader* chunk = ChunkOf(block);
  // Another thread's block is left alone: its lists are not ours to touch, and its chunk
  // still counts it, so that chunk is never carved again under it.
  if (chunk->owner != &p) return;
  const std::size_t c = ClassOf(size);
  auto* b = static_cast<FreeBlock*>(block);
  b->next = p.free[c];
  p.free[c] = b;
  --chunk->inUse;
  --p.blocksInUse;
}

// Drops the free lists; carving starts again at the first chunk that holds no block.
void RewindPool(Pool& p) {
  if (!kPooled) return;
  for (FreeBlock*& list : p.free) list = nullptr;
  p.current = nullptr;
  p.next = p.end = nullptr;
}

void* Allocate(Pool& p, std::size_t size) {
  if (!kPooled || size > ObjectStorage::kLargestPooled) return ::operator new(size);
  return Take(p, size);
}

void Free(Pool& p, void* block, std::size_t size) noexcept {
  if (!block) return;
  if (!kPooled || size > ObjectStorage::kLargestPooled) {
    ::operator delete(block);
    return;
  }
  Give(p, block, size);
}

}  // namespace

void* ObjectStorage::Allocate(std::size_t size) { return engine::Allocate(t_objects, size); }
void ObjectStorage::Free(void* p, std::size_t size) noexcept { engine::Free(t_objects, p, size); }
void ObjectStorage::Rewind() noexcept { RewindPool(t_objects); }

ObjectStorage::Figures ObjectStorage::ObjectFigures() {
  const Pool& p = t_objects;
  return {p.chunkBytes, p.blocksInUse};
}

bool ObjectStorage::Pooled() { return kPooled; }

}  // namespace engine
