#pragma once
#include <cstdint>
#include <filesystem>
#include <span>
#include <stdexcept>
#include <string>

#include "engine/services/log.h"
#include "engine/storage/paths.h"
#include "toolkit/core/data.h"
#include "toolkit/core/file_io.h"
#include "toolkit/core/json_format.h"
#include "toolkit/core/nrbf.h"

namespace Trevalin {

// Writes one data object of type T to one file, reads it back and deletes the file.
// Failures are logged as errors and thrown to the caller (std::runtime_error or a subclass).
template <DataObject T>
class ISaver {
 public:
  virtual ~ISaver() = default;

  virtual const std::string& EditorSavePath() const = 0;
  virtual const std::string& BuildSavePath() const = 0;

  // The editor's path inside the editor, the device's path otherwise; decided on every call.
  std::string GetPath() const { return engine::Paths::IsEditor() ? EditorSavePath() : BuildSavePath(); }

  // Replaces the stored object. The file is replaced as a whole, never left half written.
  virtual void Save(const T& data) = 0;
  void Save(const T* data) {
    if (data == nullptr) throw std::runtime_error("Data cannot be null");
    Save(*data);
  }

  // The stored object; without a file, a new object on which Init has run, which is saved.
  virtual T Load() = 0;

  // Removes the file if there is one.
  void Delete() {
    const std::string path = GetPath();
    if (std::filesystem::exists(path)) std::filesystem::remove(path);
  }

 protected:
  T CreateAndSave() {
    T data{};
    data.Init();
    Save(data);
    return data;
  }
};

// "data.bin": records of the binary object-serialisation format.
template <DataObject T>
class BinarySaver final : public ISaver<T> {
 public:
  using ISaver<T>::Save;

  BinarySaver()
      : editorSavePath("Assets/data.bin"), buildSavePath(engine::Paths::DataDir().string() + "/data.bin") {}

  const std::string& EditorSavePath() const override { return editorSavePath; }
  const std::string& BuildSavePath() const override { return buildSavePath; }

  void Save(const T& data) override {
    AtomicFile file(this->GetPath());  // opening failures are raised without a log line
    try {
      file.Write(nrbf::Write(data));
      file.Commit();
    } catch (const std::exception& e) {
      engine::Log::Error(std::string("Serialization failed due to: ") + e.what());
      throw;
    }
  }

  T Load() override {
    const std::string path = this->GetPath();
    if (!std::filesystem::exists(path)) return this->CreateAndSave();
    InputFile file(path);  // opening failures are raised without a log line
    try {
      const std::string bytes = file.ReadAll();
      return nrbf::Read<T>(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
    } catch (const std::exception& e) {
      engine::Log::Error(std::string("Deserialization failed due to: ") + e.what());
      throw;
    }
  }

 private:
  std::string editorSavePath;
  std::string buildSavePath;
};

// "data.json": one compact JSON object of the data object's fields.
template <DataObject T>
class JsonSaver final : public ISaver<T> {
 public:
  using ISaver<T>::Save;

  JsonSaver()
      : editorSavePath("Assets/data.json"), buildSavePath(engine::Paths::DataDir().string() + "/data.json") {}

  const std::string& EditorSavePath() const override { return editorSavePath; }
  const std::string& BuildSavePath() const override { return buildSavePath; }

  void Save(const T& data) override {
    std::string text;
    try {
      text = json::Write(data);
    } catch (const std::exception& e) {
      engine::Log::Error(std::string("Serialization failed due to: ") + e.what());
      throw;
    }
    try {
      AtomicFile file(this->GetPath());
      file.Write(text);
      file.Commit();
    } catch (const std::exception& e) {
      engine::Log::Error(std::string("File save failed due to: ") + e.what());
      throw;
    }
  }

  T Load() override {
    const std::string path = this->GetPath();
    if (!std::filesystem::exists(path)) return this->CreateAndSave();
    std::string text;
    try {
      text = InputFile(path).ReadAll();
    } catch (const std::exception& e) {
      engine::Log::Error("Couldn't read data from " + path + " due to: " + e.what());
      throw;
    }
    try {
      return json::Read<T>(text);
    } catch (const std::exception& e) {
      engine::Log::Error(std::string("Deserialization failed due to: ") + e.what());
      throw;
    }
  }

 private:
  std::string editorSavePath;
  std::string buildSavePath;
};

}  // namespace Trevalin
