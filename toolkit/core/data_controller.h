#pragma once
#include <cstdint>
#include <exception>
#include <memory>
#include <optional>
#include <thread>

#include "engine/services/log.h"
#include "toolkit/core/savers.h"

namespace Trevalin {

enum class SaveType : std::int32_t { Binary = 0, Json = 1 };

// Keeps one kind of data object in a file through the saver chosen by Initialize. Holds no
// data and no cache: every Load reads the file. Saver errors (already logged by the saver)
// reach the caller, also from the Concurrent calls, which run the file work on a worker
// thread and wait for it.
template <DataObject T>
class DataController {
 public:
  static DataController& Instance() {
    if (!instance) instance.reset(new DataController());
    return *instance;
  }

  DataController(const DataController&) = delete;
  DataController& operator=(const DataController&) = delete;

  // The first initialisation wins.
  void Initialize(SaveType saveType) {
    if (isInitialized) {
      engine::Log::Info("DataController is already initialized.");
      return;
    }
    isInitialized = true;
    InitSaver(saveType);
  }

  // Replaces the saver; files of the earlier saver stay where they are.
  void ForceInitialize(SaveType saveType) { InitSaver(saveType); }

  void Save(const T& data) {
    InitializationCheck();
    dataSaver->Save(data);
  }
  void Save(const T* data) {
    InitializationCheck();
    dataSaver->Save(data);
  }

  T Load() {
    InitializationCheck();
    return dataSaver->Load();
  }

  void Delete() {
    InitializationCheck();
    dataSaver->Delete();
  }

  void SaveConcurrent(const T& data) { SaveConcurrent(&data); }
  void SaveConcurrent(const T* data) {
    InitializationCheck();
    RunOnWorker([this, data] { dataSaver->Save(data); });
  }

  T LoadConcurrent() {
    InitializationCheck();
    std::optional<T> result;
    RunOnWorker([this, &result] { result.emplace(dataSaver->Load()); });
    return std::move(*result);
  }

 private:
  DataController() = default;

  void InitSaver(SaveType saveType) {
    switch (saveType) {
      case SaveType::Json: dataSaver = std::make_unique<JsonSaver<T>>(); break;
      case SaveType::Binary: dataSaver = std::make_unique<BinarySaver<T>>(); break;
      default: break;
    }
  }

  void InitializationCheck() {
    if (isInitialized) return;
    engine::Log::Info("DataController is not initialized, initializing with Json save type");
    Initialize(SaveType::Json);
  }

  // Runs `work` on a new thread and waits for it; an error raised there is raised here.
  // The browser build has no threads: there it runs on the caller's, which waits anyway.
  template <class F>
  static void RunOnWorker(F work) {
#if defined(__EMSCRIPTEN__)
    work();
    return;
#endif
    std::exception_ptr error;
    std::thread worker([&] {
      try {
        work();
      } catch (...) {
        error = std::current_exception();
      }
    });
    worker.join();
    if (error) std::rethrow_exception(error);
  }

  static inline std::unique_ptr<DataController> instance;

  std::unique_ptr<ISaver<T>> dataSaver;
  bool isInitialized = false;
};

}  // namespace Trevalin
