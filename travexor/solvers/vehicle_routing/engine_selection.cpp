/*
 * Reads the engine configuration into a map from key to engine name, and makes the engine of one
 * solve from that map and a key. An empty key goes past both the map and the library and builds
 * the general engine in place. Another key is looked up in the map, and the name found there is
 * what the library is asked to load. Failures leave as HrException with a message of the solver.
 */
#include "travexor/solvers/vehicle_routing/engine_selection.h"

#include "platform/com/error.h"
#include "platform/com/utf8.h"
#include "platform/framework/files.h"
#include "platform/framework/json.h"
#include "travexor/solvers/vehicle_routing/errors.h"
#include "travexor/solvers/vehicle_routing/messages.h"

namespace kovu::vrp {

std::map<std::string, std::string> ReadEngineConfiguration(const std::filesystem::path& file) {
  std::optional<Json> root;
  try {
    root = Json::ParseUtf8(ReadFile(file));
  } catch (const std::exception&) {
    // A file that cannot be read and one that does not parse end alike here; one that parses but
    // has the wrong shape gets the other message below.
    throw HrException(E_UNEXPECTED, Message::VRPEngineConfigurationUnreadable);
  }
  const Json* engines = root->IsObject() ? root->Find(L"VrpEngines") : nullptr;
  if (!engines || !(engines->IsObject() || engines->IsArray()))
    throw HrException(E_UNEXPECTED, Message::VRPEngineConfigurationInvalid);
  std::map<std::string, std::string> configuration;
  const auto add = [&](const std::wstring& key, const Json& entry) {
    const Json* name = entry.IsObject() ? entry.Find(L"Name") : nullptr;
    if (!name || !name->IsString()) throw HrException(E_UNEXPECTED, Message::VRPEngineConfigurationInvalid);
    configuration[ToUtf8(key)] = ToUtf8(name->AsString());
  };
  // A list is keyed by position from zero, so the second entry of an array answers to the key "1".
  if (engines->IsArray()) {
    for (size_t k = 0; k < engines->size(); ++k) add(std::to_wstring(k), (*engines)[k]);
  } else {
    for (const auto& [key, entry] : engines->members()) add(key, entry);
  }
  return configuration;
}

std::filesystem::path EngineLibraryFile() { return GetCurrentInstallDir() / "lib" / "libtravexorvrpengines.so"; }

SolveEngine::SolveEngine(const std::map<std::string, std::string>& configuration, const std::wstring& key,
                         std::pmr::memory_resource* resource) {
  if (key.empty()) {
    own_ = std::make_unique<VRP::General::Engine>(
        resource, VRP::General::Engine_identity{L"General", L"General", L"1.0",
                                                L"Default VRP engine for solving general VRP problems"});
    return;
  }
  const std::filesystem::path library = EngineLibraryFile();
  const auto found = configuration.find(ToUtf8(key));
  // An entry with an empty name passes the reading and is turned away only here, as if its key
  // were not configured.
  if (found == configuration.end() || found->second.empty())
    throw HrException(vrp_error::kEngineError, Message::VRPEngineNotFound(key));
  library_ = VRP::Library_engine::load(library, found->second, resource);
  if (!library_) throw HrException(vrp_error::kEngineError, Message::VrpEngineNotCreated(key));
}

SolveEngine::SolveEngine(std::unique_ptr<VRP::Engine> engine) : own_(std::move(engine)) {
  // engine() dereferences own_ whenever library_ is empty, so a null pointer must not get past
  // construction.
  if (!own_) throw HrException(E_OUTOFMEMORY, Message::OutOfMemory);
}

}  // namespace kovu::vrp
