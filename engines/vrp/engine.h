#pragma once

#include <memory_resource>

#include "travexor/vrp/engine/engine.h"

namespace VRP::Medium_density {

/// The engine "MediumDensity" of the engine library: ruin and recreate with local search over neighbour lists, for
/// problems with single time windows, several capacities, zones, specialties and pre-assignments.
class Engine final : public VRP::Engine {
 public:
  static constexpr std::string_view kName = "MediumDensity";

  explicit Engine(std::pmr::memory_resource* resource) : resource_(resource) {}

  Create_result create_environment(const Problem& problem, const VRP::Environment::Interrupt* interrupt) override;
  Handle<VRP::Preprocess> create_preprocess(VRP::Environment& environment) override;
  Handle<VRP::Loader> create_loader(VRP::Environment& environment) override;
  Handle<VRP::Construction> create_construction(VRP::Environment& environment) override;
  Handle<VRP::Improvement> create_improvement(VRP::Environment& environment) override;
  Handle<VRP::Postprocess> create_postprocess(VRP::Environment& environment) override;
  Handle<VRP::Solution> create_solution(const VRP::Environment& environment) override;

  std::wstring name() const override { return L"MediumDensity"; }
  std::wstring display_name() const override { return L"Medium density"; }
  std::wstring version() const override { return L"1.0"; }
  std::wstring description() const override {
    return L"Ruin and recreate with local search, for routes of many orders each.";
  }

  bool supports_partial_od() const override { return true; }
  bool supports_clustering_with_zones() const override { return false; }
  /// Breaks, renewals, order pairs and time windows with an exclusion are not handled. Reads no cost.
  std::vector<std::wstring> incompatibilities(const Problem& problem) const override;
  std::vector<InjectedLocation> load_injected_locations(const std::wstring&) const override { return {}; }
  std::vector<InjectedCost> load_injected_costs(const std::wstring&) const override { return {}; }

 private:
  std::pmr::memory_resource* resource_;
};

}  // namespace VRP::Medium_density
