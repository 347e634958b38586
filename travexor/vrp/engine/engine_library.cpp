/*
 * Opens an engine library, asks its exported factory for a named engine and keeps both together.
 * Engine code lives in the library, so each path here destroys the engine before the library can
 * be closed.
 */
#include "travexor/vrp/engine/engine_library.h"

#include <dlfcn.h>

namespace VRP {

std::optional<Library_engine> Library_engine::load(const std::filesystem::path& file, std::string_view name,
                                                   std::pmr::memory_resource* resource) {
  // A bare name would let any folder of the search path supply the code.
  if (!file.is_absolute()) return std::nullopt;
  void* handle = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) return std::nullopt;
  // Owning the handle from here on closes the library on every early return below.
  std::shared_ptr<void> library(handle, dlclose);
  const auto create = reinterpret_cast<Create_engine_function>(dlsym(handle, kCreateEngineExport));
  if (!create) return std::nullopt;
  std::unique_ptr<Engine> engine(create(name.data(), name.size(), resource));
  if (!engine) return std::nullopt;
  return Library_engine(std::move(library), std::move(engine));
}

Library_engine& Library_engine::operator=(Library_engine&& other) noexcept {
  // A memberwise move would replace the library first and could unload the code that the old
  // engine's destructor still needs.
  engine_.reset();
  library_ = std::move(other.library_);
  engine_ = std::move(other.engine_);
  return *this;
}

Library_engine::~Library_engine() { engine_.reset(); }

}  // namespace VRP
