/*
 * Exercises the per-type controller that picks a saver, JSON or binary, and passes Save, Load and
 * Delete on to it, directly or on a worker thread. The tests tell which saver is in use by looking
 * for data.json or data.bin in a temporary data folder, and read the captured log to see how
 * initialisation went. Since a controller outlives its test, its state carries over, so a new test
 * needs a Slot number that no other test has used.
 */
#include "toolkit/core/data_controller.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <thread>

#include "engine/services/log.h"
#include "tests/toolkit/core_test_data.h"

namespace {

namespace fs = std::filesystem;
using engine::LogLevel;
using Trevalin::DataController;
using Trevalin::SaveType;

constexpr const char* kNotInitialized = "DataController is not initialized, initializing with Json save type";
constexpr const char* kAlreadyInitialized = "DataController is already initialized.";

// Every test uses its own data type, since each type's controller lives as long as the program.
template <int N>
struct Slot : Trevalin::IData {
  std::int32_t value = 0;
  std::string note;
  bool initialised = false;  // not saved
  std::thread::id loadedOn;  // not saved

  // Leaves marks that the file does not carry: a loaded object with initialised set was made
  // fresh, and loadedOn names the thread that made it.
  void Init() override {
    value = 7;
    initialised = true;
    loadedOn = std::this_thread::get_id();
  }
  static Slot With(std::int32_t v, std::string n) {
    Slot s;
    s.value = v;
    s.note = std::move(n);
    return s;
  }
  static constexpr std::string_view SerialName = "Slot";
  static constexpr auto Fields() {
    return std::tuple{Trevalin::Field("value", &Slot::value), Trevalin::Field("note", &Slot::note)};
  }
};

class ToolkitDataController : public ::testing::Test {
 protected:
  fs::path Bin() const { return dir.path() / "data.bin"; }
  fs::path Json() const { return dir.path() / "data.json"; }

  core_test::DataDirScope dir;
  engine::LogCapture capture;
};

TEST_F(ToolkitDataController, FirstUseInitialisesWithJsonOnce) {
  auto& c = DataController<Slot<1>>::Instance();
  c.Save(Slot<1>::With(3, "a"));
  EXPECT_TRUE(fs::exists(Json()));
  EXPECT_FALSE(fs::exists(Bin()));
  EXPECT_EQ(c.Load().value, 3);
  c.Delete();
  EXPECT_FALSE(fs::exists(Json()));
  // Save, Load and Delete all ran, yet there is one line: the first call initialised the
  // controller and the later ones found it ready.
  ASSERT_EQ(capture.Lines().size(), 1u);
  EXPECT_EQ(capture.Lines()[0].level, LogLevel::Info);
  EXPECT_EQ(capture.Lines()[0].text, kNotInitialized);
}

TEST_F(ToolkitDataController, FirstInitialisationWins) {
  auto& c = DataController<Slot<2>>::Instance();
  c.Initialize(SaveType::Binary);
  c.Initialize(SaveType::Json);
  EXPECT_TRUE(capture.Contains(LogLevel::Info, kAlreadyInitialized));
  c.Save(Slot<2>::With(4, "b"));
  EXPECT_TRUE(fs::exists(Bin()));
  EXPECT_FALSE(fs::exists(Json()));
}

TEST_F(ToolkitDataController, ForceInitializeSwapsTheSaverAndLeavesOldFiles) {
  auto& c = DataController<Slot<3>>::Instance();
  c.Initialize(SaveType::Json);
  c.Save(Slot<3>::With(1, "json"));
  const std::string json = core_test::ReadBytes(Json());
  c.ForceInitialize(SaveType::Binary);
  c.Save(Slot<3>::With(2, "bin"));
  EXPECT_EQ(c.Load().note, "bin");
  EXPECT_EQ(core_test::ReadBytes(Json()), json);
  // Neither the "not initialized" nor the "already initialized" notice appears, so a forced swap
  // on an initialised controller is silent.
  EXPECT_TRUE(capture.Lines().empty());
}

TEST_F(ToolkitDataController, ForcedSaverBeforeInitialisationIsReplacedByJson) {
  auto& c = DataController<Slot<4>>::Instance();
  // Forcing a saver does not count as initialising. The Save below still finds the controller
  // uninitialised, falls back to JSON and so discards the binary saver chosen here.
  c.ForceInitialize(SaveType::Binary);
  c.Save(Slot<4>::With(5, "x"));
  EXPECT_TRUE(capture.Contains(LogLevel::Info, kNotInitialized));
  EXPECT_TRUE(fs::exists(Json()));
  EXPECT_FALSE(fs::exists(Bin()));
}

TEST_F(ToolkitDataController, LoadWithoutFileGivesAnInitialisedObjectAndStoresIt) {
  auto& c = DataController<Slot<5>>::Instance();
  c.Initialize(SaveType::Binary);
  const auto first = c.Load();
  EXPECT_TRUE(first.initialised);
  EXPECT_EQ(first.value, 7);
  EXPECT_TRUE(fs::exists(Bin()));
  // The first Load stored the object it made, so this one reads the file. The flag is not a saved
  // field and stays false, which proves that Init() was not run again.
  EXPECT_FALSE(c.Load().initialised);
}

TEST_F(ToolkitDataController, ConcurrentCallsWorkOnAWorkerAndWaitForIt) {
  auto& c = DataController<Slot<6>>::Instance();
  c.Initialize(SaveType::Binary);
  const auto fresh = c.LoadConcurrent();
  EXPECT_TRUE(fresh.initialised);
  // Init() noted its thread while the object was being made, so a different id here means the load
  // ran off the calling thread.
  EXPECT_NE(fresh.loadedOn, std::this_thread::get_id());
  EXPECT_TRUE(fs::exists(Bin())) << "the worker had finished before the call returned";

  c.SaveConcurrent(Slot<6>::With(9, "worker"));
  const auto back = c.LoadConcurrent();
  EXPECT_EQ(back.value, 9);
  EXPECT_EQ(back.note, "worker");
  EXPECT_EQ(back.value, c.Load().value);
}

TEST_F(ToolkitDataController, ConcurrentCallsRaiseTheWorkersError) {
  auto& c = DataController<Slot<7>>::Instance();
  c.Initialize(SaveType::Json);
  core_test::WriteBytes(Json(), "{broken");
  EXPECT_THROW(c.LoadConcurrent(), Trevalin::SerializationError) << "a failed load must not look like a fresh object";
  EXPECT_TRUE(capture.Lines().back().text.starts_with("Deserialization failed due to: "));

  // A typed null pointer selects the pointer form of the call; the error has to reach the caller
  // with its message unchanged.
  const Slot<7>* none = nullptr;
  try {
    c.SaveConcurrent(none);
    FAIL();
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "Data cannot be null");
  }

  fs::remove(Json());
  // A folder now stands where the file should go, so the save cannot succeed. The child "x" keeps
  // it from being empty, as an empty folder could be deleted by a plain remove. The file had to go
  // first, because a folder cannot be created over it.
  fs::create_directories(Json() / "x");
  EXPECT_THROW(c.SaveConcurrent(Slot<7>()), std::runtime_error);
}

TEST(ToolkitDataControllerInstance, OnePerDataType) {
  EXPECT_EQ(&DataController<Slot<8>>::Instance(), &DataController<Slot<8>>::Instance());
  // The capture starts before both Initialize calls; if the two types shared state, the second
  // call would log the "already initialized" notice.
  engine::LogCapture capture;
  DataController<Slot<8>>::Instance().Initialize(SaveType::Binary);
  DataController<Slot<9>>::Instance().Initialize(SaveType::Binary);
  EXPECT_TRUE(capture.Lines().empty()) << "separate state: neither was initialised before";
}

}  // namespace
