#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/object_storage.h"
#include "engine/core/scene.h"

using namespace engine;

namespace {

class Payload : public ComponentOf<Payload> {
 public:
  std::string label = "payload";
  int value = 0;
};

bool Overlap(const void* a, std::size_t an, const void* b, std::size_t bn) {
  auto x = reinterpret_cast<std::uintptr_t>(a), y = reinterpret_cast<std::uintptr_t>(b);
  return x < y + bn && y < x + an;
}

struct Block {
  unsigned char* p;
  std::size_t size;
  unsigned char fill;
};

void Fill(Block& b) { std::memset(b.p, b.fill, b.size); }
bool Intact(const Block& b) {
  for (std::size_t i = 0; i < b.size; ++i)
    if (b.p[i] != b.fill) return false;
  return true;
}

class ObjectStorageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!ObjectStorage::Pooled()) GTEST_SKIP() << "sanitizer build: objects use the general heap";
    SceneManager::CreateEmpty();
  }
  void TearDown() override { SceneManager::CreateEmpty(); }
};

// Blocks of every size, from the grain to past the largest pooled one, handed out at once,
// never share a byte and keep what was written in them.
TEST_F(ObjectStorageTest, BlocksOfEverySizeAreSeparateAndKeepTheirContents) {
  const std::size_t sizes[] = {1, 15, 16, 17, 31, 48, 100, 250, 1000, ObjectStorage::kLargestPooled,
                               ObjectStorage::kLargestPooled + 1, 5000};
  std::vector<Block> blocks;
  unsigned char fill = 1;
  for (int round = 0; round < 200; ++round)
    for (std::size_t size : sizes) {
      blocks.push_back({static_cast<unsigned char*>(ObjectStorage::Allocate(size)), size, fill++});
      Fill(blocks.back());
    }
  for (const Block& b : blocks) EXPECT_EQ(reinterpret_cast<std::uintptr_t>(b.p) % alignof(std::max_align_t), 0u);
  for (const Block& b : blocks) ASSERT_TRUE(Intact(b)) << "a block of " << b.size << " bytes was overwritten";
  // Give back every other one and take as many again: the reused ones must not overlap the kept.
  std::vector<Block> kept, fresh;
  for (std::size_t i = 0; i < blocks.size(); ++i)
    if (i % 2) {
      ObjectStorage::Free(blocks[i].p, blocks[i].size);
      fresh.push_back({static_cast<unsigned char*>(ObjectStorage::Allocate(blocks[i].size)), blocks[i].size,
                       static_cast<unsigned char>(blocks[i].fill ^ 0xff)});
      Fill(fresh.back());
    } else {
      kept.push_back(blocks[i]);
    }
  for (const Block& b : kept) ASSERT_TRUE(Intact(b)) << "a kept block of " << b.size << " bytes was overwritten";
  for (const Block& b : fresh) ASSERT_TRUE(Intact(b));
  for (Block& b : kept) ObjectStorage::Free(b.p, b.size);
  for (Block& b : fresh) ObjectStorage::Free(b.p, b.size);
}

// Rewinding between scenes carves from the start again, but never over a block that is
// still in use, whether it was kept by the caller or freed on another thread.
TEST_F(ObjectStorageTest, RewindNeverHandsOutABlockStillInUse) {
  struct Case {
    const char* name;
    bool freeOnOtherThread;
  } cases[] = {{"kept by its owner", false}, {"freed on another thread", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<void*> first;
    for (int i = 0; i < 4000; ++i) first.push_back(ObjectStorage::Allocate(64));
    Block held{static_cast<unsigned char*>(first[1234]), 64, 0x5a};
    Fill(held);
    for (void* p : first)
      if (p != held.p) ObjectStorage::Free(p, 64);
    if (c.freeOnOtherThread) std::thread([&] { ObjectStorage::Free(held.p, 64); }).join();
    ObjectStorage::Rewind();
    std::vector<void*> second;
    for (int i = 0; i < 20000; ++i) {
      second.push_back(ObjectStorage::Allocate(64));
      ASSERT_FALSE(Overlap(second.back(), 64, held.p, 64)) << "after " << i << " blocks";
      std::memset(second.back(), 0, 64);
    }
    EXPECT_TRUE(Intact(held));
    for (void* p : second) ObjectStorage::Free(p, 64);
    if (!c.freeOnOtherThread) ObjectStorage::Free(held.p, 64);
    ObjectStorage::Rewind();
  }
}

// A handle kept past its scene still tests empty once the next scenes have filled the
// storage with new objects: its life record is not reused under it.
TEST_F(ObjectStorageTest, AHandleKeptPastItsSceneStaysEmptyThroughLaterScenes) {
  std::vector<Ref<Payload>> kept;
  Ref<GameObject> keptObject;
  {
    Scene& scene = SceneManager::CreateEmpty();
    for (int i = 0; i < 500; ++i) {
      GameObject* go = scene.CreateObject("old " + std::to_string(i));
      if (i == 250) keptObject = go;
      kept.emplace_back(go->AddComponent<Payload>());
    }
  }
  for (int round = 0; round < 3; ++round) {
    Scene& scene = SceneManager::CreateEmpty();
    for (const auto& r : kept) ASSERT_FALSE(r.exists());
    ASSERT_FALSE(keptObject.exists());
    for (int i = 0; i < 3000; ++i) scene.CreateObject("new")->AddComponent<Payload>()->value = i;
    for (const auto& r : kept) ASSERT_FALSE(r.exists()) << "round " << round;
    ASSERT_FALSE(keptObject.exists());
    ASSERT_EQ(keptObject.get(), nullptr);
  }
}

// Playing the same scene again and again takes no more memory than the first time.
TEST_F(ObjectStorageTest, ReloadingTheSameSceneReusesItsMemory) {
  SceneManager::Register(77, "Heap", [](Scene& scene) {
    GameObject* root = scene.CreateObject("root");
    for (int i = 0; i < 2000; ++i) scene.CreateObject("child", root->transform())->AddComponent<Payload>();
  });
  SceneManager::LoadNow(77);
  SceneManager::LoadNow(77);
  const std::size_t reserved = ObjectStorage::ObjectFigures().chunkBytes;
  for (int i = 0; i < 20; ++i) SceneManager::LoadNow(77);
  EXPECT_EQ(ObjectStorage::ObjectFigures().chunkBytes, reserved);
  SceneManager::ClearRegistry();
}

}  // namespace
