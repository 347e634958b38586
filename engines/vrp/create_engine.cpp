// The one export of the engine library.

#include <new>
#include <string_view>

#include "engines/vrp/engine.h"

// Null answers an unknown name, a null argument and a failed allocation alike. The engine keeps
// `resource` for what it creates, so that must outlive it.
extern "C" __attribute__((visibility("default"))) VRP::Engine* create_engine(const char* name, size_t length,
                                                                             std::pmr::memory_resource* resource) {
  if (!name || !resource || std::string_view(name, length) != VRP::Medium_density::Engine::kName) return nullptr;
  return new (std::nothrow) VRP::Medium_density::Engine(resource);
}
