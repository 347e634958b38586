#pragma once

#include <memory_resource>
#include <string>
#include <utility>

#include "travexor/vrp/engine/engine.h"

namespace VRP::General {

/// How an engine presents itself; the solver supplies the localized texts.
struct Engine_identity {
  std::wstring name;
  std::wstring display_name;
  std::wstring version;
  std::wstring description;
};

/// The built-in engine: construction by insertion, then tabu and local search.
class Engine final : public VRP::Engine {
 public:
  /// The objects that the engine makes come from `resource`.
  explicit Engine(std::pmr::memory_resource* resource, Engine_identity identity = {})
      : resource_(resource), identity_(std::move(identity)) {}

  /// The environment is a `Folder`; the other factories take no other.
  Create_result create_environment(const Problem& problem, const Environment::Interrupt* interrupt) override;
  Handle<VRP::Preprocess> create_preprocess(Environment& environment) override;
  Handle<VRP::Loader> create_loader(Environment& environment) override;
  Handle<VRP::Construction> create_construction(Environment& environment) override;
  Handle<VRP::Improvement> create_improvement(Environment& environment) override;
  Handle<VRP::Postprocess> create_postprocess(Environment& environment) override;
  Handle<VRP::Solution> create_solution(const Environment& environment) override;

  std::wstring name() const override { return identity_.name; }
  std::wstring display_name() const override { return identity_.display_name; }
  std::wstring version() const override { return identity_.version; }
  std::wstring description() const override { return identity_.description; }

  bool supports_partial_od() const override { return false; }
  bool supports_clustering_with_zones() const override { return false; }
  std::vector<std::wstring> incompatibilities(const Problem&) const override { return {}; }
  std::vector<InjectedLocation> load_injected_locations(const std::wstring&) const override { return {}; }
  std::vector<InjectedCost> load_injected_costs(const std::wstring&) const override { return {}; }

 private:
  std::pmr::memory_resource* resource_;
  Engine_identity identity_;
};

}  // namespace VRP::General
