/*
 * Exercises object pools: handing out and taking back members, growth to a limit, timed releases
 * and the shrinking of idle pools. The fixture starts with a zeroed clock, an empty scene, a
 * manager and a template, and game time moves just when a test steps frames. Members travel
 * between a pool's available and in-use lists, while the manager finds pools by id and holds a
 * queue of releases ordered by due time. Tests of shrinking call the pool's Update() themselves
 * after a frame, and many checks compare the two lists with the pool's current size.
 */
#include "toolkit/utilities/pooling.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/scene.h"
#include "engine/platform/frame_loop.h"
#include "engine/render/particle_system.h"
#include "engine/services/log.h"
#include "engine/services/random.h"
#include "engine/time/time.h"

using engine::GameObject;
using engine::LogLevel;
using engine::Quat;
using engine::Vec3;
using Trevalin::ObjectPool;
using Trevalin::PoolableRef;
using Trevalin::PoolingManager;

namespace {

// Counts how often its object was switched on and off.
class Switches : public engine::ComponentOf<Switches> {
 public:
  int enables = 0;
  int disables = 0;
  void OnEnable() override { ++enables; }
  void OnDisable() override { ++disables; }
};

class Pooling : public ::testing::Test {
 protected:
  void SetUp() override {
    // The clock goes back to zero first, so the due times and the RunUntil() targets in the tests
    // can be read as seconds from the start.
    engine::Time::Reset();
    engine::SceneManager::CreateEmpty();
    engine::Random::Seed(3);
    manager = PoolingManager::Instance();
    prefab = engine::ActiveScene().CreateTemplate("Coin");
    // Added to the template, so the copies a pool makes carry their own counter.
    prefab->AddComponent<Switches>();
  }
  void TearDown() override {
    engine::SceneManager::CreateEmpty();
    engine::Time::Reset();
  }
  static void Frames(int n) {
    for (int i = 0; i < n; ++i) engine::FrameLoop::StepFixed();
  }
  // Steps whole frames until the game clock has passed `seconds`.
  static void RunUntil(float seconds) {
    while (engine::Time::time() <= seconds) engine::FrameLoop::StepFixed();
  }

  PoolingManager* manager = nullptr;
  GameObject* prefab = nullptr;
  engine::LogCapture log;
};

TEST_F(Pooling, FirstGetByTemplateMakesADefaultPoolOfTenAndHandsOneOut) {
  PoolableRef coin = manager->GetObject(prefab, Vec3(1, 2, 3), Quat(1, 0, 0, 0));
  ASSERT_TRUE(coin);
  // The manager files a pool under its template's instance id written as decimal text, which is
  // also the id its members carry.
  ObjectPool* pool = manager->FindPool(std::to_string(prefab->GetInstanceID()));
  ASSERT_NE(pool, nullptr);
  // Ten members are made at once and one of them is out: 9 available + 1 in use = 10.
  EXPECT_EQ(pool->CurrentSize(), 10);
  EXPECT_EQ(pool->AvailableObjects().size(), 9u);
  EXPECT_EQ(pool->InUseObjects().size(), 1u);
  EXPECT_EQ(pool->MaxSize(), 30);
  EXPECT_EQ(coin->PoolId(), pool->Id());
  EXPECT_TRUE(coin->gameObject()->activeInHierarchy());
  EXPECT_EQ(coin->transform()->position(), Vec3(1, 2, 3));
  EXPECT_EQ(coin->transform()->parent(), manager->transform()) << "no parent given: left under the pool";
  for (const PoolableRef& m : pool->AvailableObjects()) {
    EXPECT_FALSE(m->gameObject()->activeSelf());
    EXPECT_EQ(m->transform()->parent(), manager->transform());
  }
  EXPECT_FALSE(pool->Template()->activeSelf()) << "the pool's own template copy is off";
  // The pool makes its members from a private copy, so the caller's template and the pool's are
  // different objects.
  EXPECT_NE(pool->Template(), prefab);
  EXPECT_TRUE(manager->QueuedReleases().empty()) << "no automatic release by default";
  Frames(600);
  EXPECT_TRUE(coin->gameObject()->activeSelf());
}

TEST_F(Pooling, GrowsOneAtATimeToItsLimitThenReusesTheOldestUseWithoutARelease) {
  std::vector<PoolableRef> out;
  // The first request makes ten members; once those are out, further requests add members until 30
  // exist.
  for (int i = 0; i < 30; ++i) out.push_back(manager->GetObject(prefab, Vec3(0), Quat(1, 0, 0, 0)));
  ObjectPool* pool = manager->FindPool(out[0]->PoolId());
  EXPECT_EQ(pool->CurrentSize(), 30);
  EXPECT_TRUE(pool->AvailableObjects().empty());

  const PoolableRef front = pool->InUseObjects().front();
  const PoolableRef back = pool->InUseObjects().back();
  int uses = 0, releases = 0;
  front->OnUseEvent->AddListener(Trevalin::Listener<>(this, [&] { ++uses; }));
  front->OnReleasedEvent->AddListener(Trevalin::Listener<>(this, [&] { ++releases; }));

  PoolableRef again = manager->GetObject(prefab, Vec3(0), Quat(1, 0, 0, 0));
  EXPECT_EQ(again, front);
  EXPECT_EQ(pool->CurrentSize(), 30) << "nothing made past the limit";
  EXPECT_EQ(pool->InUseObjects().size(), 30u);
  EXPECT_EQ(pool->InUseObjects().back(), front);
  // With the members numbered 0 to 29 from front to back, the reuse leaves 29 at the front and 0
  // at the back. The list is therefore not simply shifted by one, and code must not read its order
  // as the order of use after a reuse.
  EXPECT_EQ(pool->InUseObjects().front(), back);
  EXPECT_EQ(uses, 1);
  // The holder of the reused member gets no release event; the use event is the only sign that it
  // was handed to someone else.
  EXPECT_EQ(releases, 0);
}

TEST_F(Pooling, AReleasedMemberComesBackResetAndIsHandedOutAgain) {
  auto* holder = engine::CreateObject("Holder");
  PoolableRef coin = manager->GetObject(prefab, Vec3(5, 0, 0), Quat(1, 0, 0, 0), holder->transform());
  ASSERT_TRUE(coin);
  EXPECT_EQ(coin->transform()->parent(), holder->transform());
  EXPECT_EQ(coin->transform()->position(), Vec3(5, 0, 0)) << "world pose kept under the new parent";
  auto* counter = coin->gameObject()->GetComponent<Switches>();
  // Taken after the first hand-out, because making and handing out the member may already have
  // switched it on and off.
  const int enables = counter->enables, disables = counter->disables;
  int released = 0;
  coin->OnReleasedEvent->AddListener(Trevalin::Listener<>(this, [&] {
    ++released;
    EXPECT_TRUE(coin->gameObject()->activeSelf()) << "the release event comes before the switch-off";
  }));

  EXPECT_TRUE(manager->ReleaseObject(coin));
  ObjectPool* pool = manager->FindPool(coin->PoolId());
  EXPECT_EQ(released, 1);
  EXPECT_FALSE(coin->gameObject()->activeSelf());
  // Releasing moves the member from its holder back under the pool's parent, with its world
  // position kept.
  EXPECT_EQ(coin->transform()->parent(), manager->transform());
  EXPECT_EQ(coin->transform()->position(), Vec3(5, 0, 0));
  EXPECT_EQ(pool->AvailableObjects().back(), coin);
  EXPECT_TRUE(pool->InUseObjects().empty());
  EXPECT_EQ(counter->disables, disables + 1);

  const std::size_t objects = engine::ActiveScene().objectCount();
  PoolableRef next = manager->GetObject(prefab, Vec3(0, 1, 0), Quat(1, 0, 0, 0));
  // The available list works as a stack: a member goes onto the back and is taken from the back,
  // so the other nine are passed over.
  EXPECT_EQ(next, coin) << "the last given back is the first handed out";
  EXPECT_EQ(engine::ActiveScene().objectCount(), objects) << "no object made while members are available";
  EXPECT_TRUE(coin->gameObject()->activeSelf());
  EXPECT_EQ(counter->enables, enables + 1) << "its components see a fresh switch-on";
  EXPECT_EQ(coin->transform()->position(), Vec3(0, 1, 0));
}

TEST_F(Pooling, APooledParticleEffectRestartsFromTheBeginning) {
  auto* effect = engine::ActiveScene().CreateTemplate("Burst");
  auto* ps = effect->AddComponent<engine::ParticleSystem>();
  // One second without looping, so an effect that was not restarted would carry on from its old
  // time instead of beginning again.
  ps->loop = false;
  ps->duration = 1;
  ps->rateOverTime = 60;
  PoolableRef burst = manager->GetObject(effect, Vec3(0), Quat(1, 0, 0, 0));
  // The component on the pooled copy, not the one on the template. It can be read again after the
  // second hand-out because the same member returns.
  auto* live = burst->gameObject()->GetComponent<engine::ParticleSystem>();
  Frames(30);
  EXPECT_GT(live->time(), 0.4f);
  manager->ReleaseObject(burst);
  PoolableRef again = manager->GetObject(effect, Vec3(0), Quat(1, 0, 0, 0));
  ASSERT_EQ(again, burst);
  EXPECT_TRUE(live->isPlaying());
  // The time was past 0.4 before the release, so a value near zero shows a restart and not merely
  // a resumed effect.
  EXPECT_LT(live->time(), 0.05f);
}

TEST_F(Pooling, MisuseIsLoggedAndChangesNothing) {
  PoolableRef coin = manager->GetObject(prefab, Vec3(0), Quat(1, 0, 0, 0));
  auto* other = engine::ActiveScene().CreateTemplate("Gem");
  ObjectPool* gems = manager->CreatePool(other, 2, 4, false);
  ObjectPool* coins = manager->FindPool(coin->PoolId());

  // The coin carries the id of the other pool, so this one refuses it. The refusal changes neither
  // pool's lists and leaves the coin switched on.
  EXPECT_FALSE(gems->TryPoolObject(coin));
  EXPECT_TRUE(log.Contains(LogLevel::Error, "You want to put an object back in this pool, but it doesn't belong here!!"));
  EXPECT_EQ(gems->AvailableObjects().size(), 2u);
  EXPECT_EQ(coins->InUseObjects().size(), 1u);
  EXPECT_TRUE(coin->gameObject()->activeSelf());

  EXPECT_FALSE(gems->TryPoolObject(nullptr));
  EXPECT_TRUE(log.Contains(LogLevel::Error, "The object you want to pool is null!!"));

  coin->Init("elsewhere");
  EXPECT_TRUE(log.Contains(LogLevel::Error,
                           "You are attempting to initialize a poolable object, but it's already initialized!!"));
  // The second Init() is rejected before it can change the id; otherwise the coin would no longer
  // find its way back to its pool.
  EXPECT_EQ(coin->PoolId(), coins->Id());

  auto stray = std::make_shared<Trevalin::PoolableObject>(engine::CreateObject("Stray"));
  // A poolable made outside any pool may take an id once, even one that names no pool. The lookup
  // then fails at release, which is logged as information and returns false.
  stray->Init("no such pool");
  EXPECT_FALSE(manager->ReleaseObject(stray));
  EXPECT_TRUE(log.Contains(LogLevel::Info, "KeyNotFound: no such pool"));
  EXPECT_FALSE(manager->ReleaseObject(nullptr));
  EXPECT_EQ(manager->GetObject("no such pool"), nullptr);
}

TEST_F(Pooling, APoolWithoutATemplateIsUnusable) {
  auto* doomed = engine::CreateObject("Doomed");
  engine::ActiveScene().DestroyImmediate(doomed);
  // A null template makes the constructor log an error and leave the pool uninitialized; no
  // exception is expected.
  ObjectPool pool("7", nullptr, 3, 5, false, ObjectPool::kNever, manager->transform());
  EXPECT_TRUE(log.Contains(LogLevel::Error, "You want to create an object pool for an object that is null!!"));
  EXPECT_FALSE(pool.Initialized());
  EXPECT_EQ(pool.GetObject(), nullptr);
  EXPECT_FALSE(pool.TryPoolObject(nullptr));
  // One line from GetObject() and one from TryPoolObject(): the initialized check comes before
  // anything else, so the null argument is not reported by itself.
  EXPECT_EQ(log.Count("This pool can not be used, it's not initialized properly!"), 2);
}

TEST_F(Pooling, CreatePoolReturnsTheFirstPoolOfATemplateAndRaisesMaxToMin) {
  // The upper size of 2 lies below the lower size of 5 and is raised to it.
  ObjectPool* first = manager->CreatePool(prefab, 5, 2, false);
  EXPECT_EQ(first->MinSize(), 5);
  EXPECT_EQ(first->MaxSize(), 5);
  EXPECT_EQ(first->CurrentSize(), 5);
  // The template already has a pool, so that one is returned and the sizes, shrink flag and delay
  // given here have no effect.
  ObjectPool* second = manager->CreatePool(prefab, 1, 100, true, 3.0f);
  EXPECT_EQ(second, first);
  EXPECT_EQ(second->MaxSize(), 5);
}

TEST_F(Pooling, QueuedReleasesRunOnePerFrameEarliestFirstAndStrictlyAfterTheirTime) {
  ObjectPool* pool = manager->CreatePool(prefab, 3, 3, false);
  PoolableRef a = pool->GetObject(), b = pool->GetObject(), c = pool->GetObject();
  // Queued first but due last: the queue is ordered by due time, not by the order of the calls.
  manager->QueueObjectRelease(c, 0.5f);
  manager->QueueObjectRelease(a, 0.2f);
  manager->QueueObjectRelease(b, 0.2f);  // the same instant: pushed back by 0.05 to 0.5 s
  ASSERT_EQ(manager->QueuedReleases().size(), 3u);
  auto it = manager->QueuedReleases().begin();
  EXPECT_EQ(it->second, a);
  const float aAt = it->first;
  for (auto& [at, obj] : manager->QueuedReleases()) {
    if (obj == b) {
      // b must land between 0.05 and 0.5 s after a. The 1e-6 allows for rounding in the float
      // sums.
      EXPECT_TRUE(at >= aAt + 0.05f - 1e-6f && at <= aAt + 0.5f + 1e-6f) << at;
    }
  }

  // Well past the latest possible due time, about 0.7 s for b, with frames to spare for one
  // release each.
  RunUntil(2.0f);
  EXPECT_FALSE(a->gameObject()->activeSelf());
  EXPECT_FALSE(b->gameObject()->activeSelf());
  EXPECT_FALSE(c->gameObject()->activeSelf());
  EXPECT_TRUE(manager->QueuedReleases().empty());
}

TEST_F(Pooling, DueReleasesWaitForTheirOwnFramesAndAReleaseAtTheClockWaitsForTheNext) {
  ObjectPool* pool = manager->CreatePool(prefab, 3, 3, false);
  PoolableRef x = pool->GetObject(), y = pool->GetObject(), z = pool->GetObject();
  // Negative delays give due times already in the past, so all three are due on the first frame.
  // They still go one per frame, earliest first: x at -1, then y at -0.5, then z at -0.25.
  manager->QueueObjectRelease(y, -0.5f);
  manager->QueueObjectRelease(x, -1.0f);
  manager->QueueObjectRelease(z, -0.25f);
  Frames(1);
  EXPECT_FALSE(x->gameObject()->activeSelf());
  EXPECT_TRUE(y->gameObject()->activeSelf());
  Frames(1);
  EXPECT_FALSE(y->gameObject()->activeSelf());
  EXPECT_TRUE(z->gameObject()->activeSelf());
  Frames(1);
  EXPECT_FALSE(z->gameObject()->activeSelf());

  PoolableRef w = pool->GetObject();
  manager->QueueObjectRelease(w, 0);  // due exactly now
  // Called directly instead of through a frame, so the clock does not move and the due time equals
  // the current time exactly.
  manager->OnFrame();
  EXPECT_TRUE(w->gameObject()->activeSelf()) << "a release whose time equals the clock waits";
  Frames(1);
  EXPECT_FALSE(w->gameObject()->activeSelf());
}

TEST_F(Pooling, AutoReleaseQueuesEveryHandOutAndAnEarlyReleaseDoesNotCancelIt) {
  // A delay of 1 s makes the pool queue a release by itself at each hand-out, here for about 1 s.
  ObjectPool* pool = manager->CreatePool(prefab, 1, 1, false, 1.0f);
  PoolableRef coin = pool->GetObject();
  EXPECT_EQ(manager->QueuedReleases().size(), 1u);
  // Gives the coin back by hand but leaves its queued entry in place.
  pool->TryPoolObject(coin);
  RunUntil(0.5f);
  PoolableRef again = pool->GetObject();  // the first entry will release this new use
  ASSERT_EQ(again, coin);
  // The first entry comes due now and ends the second use after about half its time. The entry
  // from the second hand-out is due near 1.5 s, so it is still queued.
  RunUntil(1.0f);
  Frames(1);
  EXPECT_FALSE(coin->gameObject()->activeSelf());
  EXPECT_EQ(manager->QueuedReleases().size(), 1u) << "the second hand-out's entry is still waiting";
}

TEST_F(Pooling, RepeatedTimesStayUniqueAndOnlyTimesWithoutAKeyOfTheirOwnAreRefused) {
  constexpr float kInf = std::numeric_limits<float>::infinity();
  ObjectPool* pool = manager->CreatePool(prefab, 1, 1, false);
  PoolableRef coin = pool->GetObject();
  // Entries are keyed by time, so equal times have to be moved apart. Fifty requests for the same
  // instant must give fifty entries, none replacing another.
  for (int i = 0; i < 50; ++i) manager->QueueObjectRelease(coin, 1.0f);
  EXPECT_EQ(manager->QueuedReleases().size(), 50u);

  // The first infinite delay still gets a key of its own and sorts last in the queue, so it is
  // accepted without a warning.
  manager->QueueObjectRelease(coin, kInf);
  EXPECT_EQ(manager->QueuedReleases().size(), 51u) << "an entry that is never due still waits in the queue";
  EXPECT_EQ(manager->QueuedReleases().rbegin()->first, kInf);
  EXPECT_EQ(log.Count("A release after inf s is never due; it is not queued."), 0);
  // Adding to infinity gives infinity again, so no second key can be found and this request is
  // refused. NaN, which has no place in an ordering, is refused too, and the size stays 51.
  manager->QueueObjectRelease(coin, kInf);
  manager->QueueObjectRelease(coin, std::numeric_limits<float>::quiet_NaN());
  EXPECT_EQ(manager->QueuedReleases().size(), 51u);
  EXPECT_TRUE(log.Contains(LogLevel::Warning, "A release after inf s is never due; it is not queued."));
  EXPECT_TRUE(log.Contains(LogLevel::Warning, "A release after nan s is never due; it is not queued."));
}

TEST_F(Pooling, ReleasesQueuedWithoutEndInThePastAreDueOnTheNextFrameInTurn) {
  constexpr float kInf = std::numeric_limits<float>::infinity();
  ObjectPool* pool = manager->CreatePool(prefab, 2, 2, false);
  PoolableRef first = pool->GetObject(), second = pool->GetObject();
  manager->QueueObjectRelease(first, -kInf);
  // Unlike a second +infinity, a second -infinity is accepted and queued behind the first, so the
  // two keep the order of their calls.
  manager->QueueObjectRelease(second, -kInf);
  ASSERT_EQ(manager->QueuedReleases().size(), 2u);
  EXPECT_EQ(manager->QueuedReleases().begin()->second, first);
  Frames(1);
  EXPECT_FALSE(first->gameObject()->activeSelf());
  EXPECT_TRUE(second->gameObject()->activeSelf());
  Frames(1);
  EXPECT_FALSE(second->gameObject()->activeSelf());
  EXPECT_TRUE(manager->QueuedReleases().empty());
  EXPECT_TRUE(log.Lines().empty()) << "nothing to warn about";
}

TEST_F(Pooling, AnIdlePoolShrinksOneSurplusMemberEveryHalfSecondAfterAMinute) {
  ObjectPool* pool = manager->CreatePool(prefab, 10, 30, true);
  std::vector<PoolableRef> out;
  for (int i = 0; i < 25; ++i) out.push_back(pool->GetObject());
  for (auto& m : out) pool->TryPoolObject(m);
  ASSERT_EQ(pool->AvailableObjects().size(), 25u);
  // The idle minute is measured from the last hand-out, and no frame has been stepped since, so
  // the clock still shows that moment.
  const float lastGet = engine::Time::time();

  auto frameWithUpdate = [&] {
    engine::FrameLoop::StepFixed();
    pool->Update();
  };
  while (engine::Time::time() <= lastGet + 60) {
    // Update() runs while no more than 60 s have passed, and the size must stay at 25 throughout.
    pool->Update();
    ASSERT_EQ(pool->CurrentSize(), 25) << "nothing goes in the first minute, at " << engine::Time::time();
    engine::FrameLoop::StepFixed();
  }
  std::vector<float> shrinkTimes;
  // The frame limit ends the loop if shrinking stalls, so a fault shows up as a failed check and
  // not as a hang.
  for (int frame = 0; frame < 60 * 20 && pool->AvailableObjects().size() > 10; ++frame) {
    const int before = pool->CurrentSize();
    frameWithUpdate();
    if (pool->CurrentSize() < before) shrinkTimes.push_back(engine::Time::time());
  }
  EXPECT_EQ(pool->CurrentSize(), 10);
  EXPECT_EQ(pool->AvailableObjects().size(), 10u);
  // From 25 members down to 10 is 15 steps. Fifteen recorded times for fifteen removed members
  // also means that no frame removed two.
  ASSERT_EQ(shrinkTimes.size(), 15u);
  for (std::size_t i = 1; i < shrinkTimes.size(); ++i) EXPECT_GE(shrinkTimes[i] - shrinkTimes[i - 1], 0.5f);
  for (int i = 0; i < 120; ++i) frameWithUpdate();
  EXPECT_EQ(pool->CurrentSize(), 10) << "never below the lower size";
}

TEST_F(Pooling, ShrinkingNeverTouchesMembersInUse) {
  // With a lower size of 0, the size limit alone would let the pool shrink away completely.
  ObjectPool* pool = manager->CreatePool(prefab, 0, 5, true);
  std::vector<PoolableRef> out;
  for (int i = 0; i < 5; ++i) out.push_back(pool->GetObject());
  pool->TryPoolObject(out[0]);
  RunUntil(70);
  for (int i = 0; i < 120; ++i) {
    engine::FrameLoop::StepFixed();
    pool->Update();
  }
  // Only out[0] was available, so the size goes from 5 to 4 and stops there, although the lower
  // size would allow more.
  EXPECT_EQ(pool->CurrentSize(), 4);
  EXPECT_TRUE(pool->AvailableObjects().empty());
  for (std::size_t i = 1; i < out.size(); ++i) EXPECT_TRUE(engine::Exists(out[i]->gameObject()));
}

// A release queued before a shrink step must not bring the member it destroyed back.
TEST_F(Pooling, AMemberDestroyedByAShrinkIsNotTakenBackByItsQueuedRelease) {
  ObjectPool* pool = manager->CreatePool(prefab, 1, 2, true);
  PoolableRef kept = pool->GetObject(), shrunk = pool->GetObject();
  // Due at 70 s, after the shrink that becomes possible once 60 s have passed since the last
  // hand-out.
  manager->QueueObjectRelease(shrunk, 70);
  pool->TryPoolObject(kept);
  pool->TryPoolObject(shrunk);  // last available: the first to go
  while (engine::Time::time() <= 71) {
    engine::FrameLoop::StepFixed();
    pool->Update();
  }
  // The reference outlives the object it stands for: it still compares and can be queued, but its
  // game object is null.
  EXPECT_FALSE(shrunk->gameObject());
  EXPECT_TRUE(manager->QueuedReleases().empty());
  // The queued release did run; it found no object behind the reference and was refused, so the
  // list keeps one entry.
  EXPECT_TRUE(log.Contains(LogLevel::Error, "The object you want to pool is null!!"));
  ASSERT_EQ(pool->AvailableObjects().size(), 1u);
  EXPECT_EQ(pool->AvailableObjects().back(), kept);
  EXPECT_EQ(pool->CurrentSize(), 1);
  // The available member comes first. The second request finds the list empty and one place free
  // below the limit of 2, so the pool makes a new member.
  PoolableRef first = pool->GetObject(), second = pool->GetObject();
  EXPECT_EQ(first, kept);
  ASSERT_TRUE(second && second->gameObject()) << "a new member, not the destroyed one";
  EXPECT_TRUE(second->gameObject()->activeSelf());
}

// A member given back a second time, by hand or by the release queued at its hand-out,
// must not be listed twice: the pool would hand it out twice, or a shrink step would
// destroy it while it is still listed as available.
TEST_F(Pooling, AMemberGivenBackTwiceIsListedOnceAndTheSecondGiveBackIsRefused) {
  struct Case {
    const char* name;
    int minSize, maxSize;
    bool autoShrink;
    float autoReleaseDelay;
    float runUntil;  // game time to run, calling the shrink step every frame, before the checks
  };
  const Case cases[] = {
      {"two by hand, fixed size", 2, 2, false, ObjectPool::kNever, 0},
      {"two by hand, then idle past the shrink delay", 1, 3, true, ObjectPool::kNever, 62},
      {"by hand, then its queued release", 2, 2, false, 1.0f, 1.5f},
      {"by hand, then its queued release and the shrink delay", 1, 3, true, 1.0f, 62},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    log.Clear();
    // A fresh template per case, because CreatePool() would otherwise return the previous case's
    // pool and ignore the new settings.
    GameObject* coinTemplate = engine::ActiveScene().CreateTemplate(c.name);
    ObjectPool* pool = manager->CreatePool(coinTemplate, c.minSize, c.maxSize, c.autoShrink, c.autoReleaseDelay);
    PoolableRef a = pool->GetObject();
    ASSERT_TRUE(a);
    int releases = 0;
    a->OnReleasedEvent->AddListener(Trevalin::Listener<>(this, [&] { ++releases; }));

    EXPECT_TRUE(manager->ReleaseObject(a));
    // Without automatic release the second give-back is made by hand. In the other cases the entry
    // queued by GetObject() makes it during the loop below, so either way exactly one is refused.
    if (c.autoReleaseDelay == ObjectPool::kNever) {
      EXPECT_FALSE(manager->ReleaseObject(a));
    }
    // Measured from the current time, because the clock keeps running from one case to the next.
    const float until = engine::Time::time() + c.runUntil;
    while (engine::Time::time() < until) {
      engine::FrameLoop::StepFixed();
      pool->Update();
    }
    EXPECT_TRUE(manager->QueuedReleases().empty());
    EXPECT_EQ(releases, 1) << "the refused give-back fires no release event";
    EXPECT_EQ(log.Count("The object you want to pool is not in use; it is already back in its pool."), 1);
    EXPECT_TRUE(log.Contains(LogLevel::Warning,
                             "The object you want to pool is not in use; it is already back in its pool."));
    // A member listed twice would make this sum one larger than the number of members that exist.
    EXPECT_EQ(pool->AvailableObjects().size() + pool->InUseObjects().size(),
              static_cast<std::size_t>(pool->CurrentSize()));
    EXPECT_GE(pool->CurrentSize(), c.minSize);
    EXPECT_TRUE(engine::Exists(a->gameObject())) << "the member still listed was not destroyed";

    // Pools with a lower size of 1 have to make a second member here. A member listed twice would
    // instead come out as both first and second.
    PoolableRef first = pool->GetObject(), second = pool->GetObject();
    ASSERT_TRUE(first && second);
    EXPECT_NE(first, second);
    EXPECT_TRUE(engine::Exists(first->gameObject()));
    EXPECT_TRUE(engine::Exists(second->gameObject()));
    EXPECT_TRUE(first->gameObject()->activeSelf());
    EXPECT_TRUE(second->gameObject()->activeSelf());
    // Back to an empty queue for the next case.
    manager->ReleaseObject(first);
    manager->ReleaseObject(second);
    // Hand-outs from the pools with a 1 s delay queued new releases. Two seconds let them run and
    // be refused, and the next case clears the warnings they log.
    RunUntil(engine::Time::time() + 2);
  }
}

}  // namespace
