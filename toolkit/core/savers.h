#pragma once
#include <cstdint>
#include <filesystem>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>

#include "engine/services/log.h"
#include "engine/storage/paths.h"
#include "engine/storage/web_persist.h"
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
    if (std::filesystem::exists(path) && std::filesystem::remove(path)) engine::web::NoteWrite();
  }

 protected:
  T CreateAndSave() {
    T data{};
    data.Init();
    Save(data);
    return data;
  }
};

namespace detail {
// Runs `f`; a failure is logged as `what` followed by its message and raised again.
template <class F>
decltype(auto) LogFailure(std::string_view what, F&& f) {
  try {
    return f();
  } catch (const std::exception& e) {
    engine::Log::Error(std::string(what) + e.what());
    throw;
  }
}
}  // namespace detail

// A saver of one file: "Assets/<name>" inside the editor, else in the data directory
// (read when the saver is made). Every save and load first clears the temporary files
// that saves killed midway left beside the file.
template <DataObject T>
class FileSaver : public ISaver<T> {
 public:
  const std::string& EditorSavePath() const override { return editorSavePath; }
  const std::string& BuildSavePath() const override { return buildSavePath; }

 protected:
  // The path of this call, with the stale temporary files beside it removed.
  std::string PathWithoutLeftovers() const {
    std::string path = this->GetPath();
    RemoveStaleTemporaries(path);
    return path;
  }

  explicit FileSaver(const std::string& fileName)
      : editorSavePath("Assets/" + fileName), buildSavePath(engine::Paths::DataDir().string() + "/" + fileName) {}

 private:
  std::string editorSavePath;
  std::string buildSavePath;
};

// "data.bin": records of the binary object-serialisation format.
template <DataObject T>
class BinarySaver final : public FileSaver<T> {
 public:
  using ISaver<T>::Save;

  BinarySaver() : FileSaver<T>("data.bin") {}

  void Save(const T& data) override {
    AtomicFile file(this->PathWithoutLeftovers());  // opening failures are raised without a log line
    detail::LogFailure("Serialization failed due to: ", [&] {
      file.Write(nrbf::Write(data));
      file.Commit();
    });
  }

  T Load() override {
    const std::string path = this->PathWithoutLeftovers();
    if (!std::filesystem::exists(path)) return this->CreateAndSave();
    InputFile file(path);  // opening failures are raised without a log line
    return detail::LogFailure("Deserialization failed due to: ", [&] {
      const std::string bytes = file.ReadAll();
      return nrbf::Read<T>(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
    });
  }
};

// "data.json": one compact JSON object of the data object's fields.
template <DataObject T>
class JsonSaver final : public FileSaver<T> {
 public:
  using ISaver<T>::Save;

  JsonSaver() : FileSaver<T>("data.json") {}

  void Save(const T& data) override {
    const std::string text = detail::LogFailure("Serialization failed due to: ", [&] { return json::Write(data); });
    detail::LogFailure("File save failed due to: ", [&] {
      AtomicFile file(this->PathWithoutLeftovers());
      file.Write(text);
      file.Commit();
    });
  }

  T Load() override {
    const std::string path = this->PathWithoutLeftovers();
    if (!std::filesystem::exists(path)) return this->CreateAndSave();
    const std::string text =
        detail::LogFailure("Couldn't read data from " + path + " due to: ", [&] { return InputFile(path).ReadAll(); });
    return detail::LogFailure("Deserialization failed due to: ", [&] { return json::Read<T>(text); });
  }
};

}  // namespace Trevalin
