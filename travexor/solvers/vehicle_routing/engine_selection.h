#pragma once

#include <map>
#include <memory>
#include <memory_resource>
#include <optional>
#include <string>

#include "travexor/vrp/engine/engine_library.h"
#include "travexor/vrp/general/engine.h"

namespace kovu::vrp {

/// The engines that VrpEngines.json lists, by key; each names the engine that the library makes. Throws when the
/// file is missing, is no JSON, or does not list engines as objects with a text "Name".
std::map<std::string, std::string> ReadEngineConfiguration(const std::filesystem::path& file);

/// The engine of one solve: the built-in one, or one of the engine library's, which stays loaded while it lives. The
/// engine allocates what it makes from the solve's memory resource, which must outlive it.
class SolveEngine {
 public:
  /// The built-in engine for an empty `key`. Throws when the key is not configured or its engine cannot be made.
  SolveEngine(const std::map<std::string, std::string>& configuration, const std::wstring& key,
              std::pmr::memory_resource* resource);

  /// An engine made elsewhere.
  explicit SolveEngine(std::unique_ptr<VRP::Engine> engine);

  VRP::Engine& engine() const { return library_ ? library_->engine() : *own_; }

 private:
  std::unique_ptr<VRP::Engine> own_;
  std::optional<VRP::Library_engine> library_;
};

/// The engine library of the installation, never one found along the search path.
std::filesystem::path EngineLibraryFile();

}  // namespace kovu::vrp
