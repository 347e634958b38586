#pragma once

#include <filesystem>
#include <memory>
#include <memory_resource>
#include <optional>
#include <string_view>

#include "travexor/vrp/engine/engine.h"

namespace VRP {

/// An engine made by an engine library, together with the library, which stays loaded while the engine lives: the
/// engine is always destroyed before its library is released, also when a newer engine replaces it.
class Library_engine {
 public:
  /// The engine `name` from the library at `file`, which is opened by its full path, never looked up along the
  /// search path. Nothing when the file cannot be loaded, lacks the export `create_engine` or has no such engine.
  static std::optional<Library_engine> load(const std::filesystem::path& file, std::string_view name,
                                            std::pmr::memory_resource* resource);

  Library_engine(Library_engine&& other) noexcept = default;
  Library_engine& operator=(Library_engine&& other) noexcept;
  ~Library_engine();

  Engine& engine() const { return *engine_; }

 private:
  Library_engine(std::shared_ptr<void> library, std::unique_ptr<Engine> engine)
      : library_(std::move(library)), engine_(std::move(engine)) {}

  std::shared_ptr<void> library_;
  std::unique_ptr<Engine> engine_;
};

}  // namespace VRP
