/*
 * Passes engine calls on to a general engine held as a member, so that a subclass overrides just
 * the calls whose answers it wants to alter. The environment comes from that inner engine, and the
 * later create calls hand theirs back to it to make the loader and the other stages.
 */
#pragma once

#include <memory_resource>
#include <string>
#include <vector>

#include "travexor/vrp/general/engine.h"

namespace kovu::test {

/// The built-in engine under a name of its own: every call goes through to it, so that a test can change what some
/// of them answer.
class ForwardingEngine : public VRP::Engine {
 public:
  // One name fills three of the four texts, with a fixed version as the third: "Faulty" gives
  // Faulty, Faulty, 1.0, Faulty.
  ForwardingEngine(std::pmr::memory_resource* resource, const std::wstring& name)
      : inner_(resource, {name, name, L"1.0", name}) {}

  // An override that needs the problem later must note it here, as the loader's create call gets
  // just the environment.
  VRP::Create_result create_environment(const VRP::Problem& problem,
                                        const VRP::Environment::Interrupt* interrupt) override {
    return inner_.create_environment(problem, interrupt);
  }
  VRP::Handle<VRP::Preprocess> create_preprocess(VRP::Environment& e) override { return inner_.create_preprocess(e); }
  VRP::Handle<VRP::Loader> create_loader(VRP::Environment& e) override { return inner_.create_loader(e); }
  VRP::Handle<VRP::Construction> create_construction(VRP::Environment& e) override {
    return inner_.create_construction(e);
  }
  VRP::Handle<VRP::Improvement> create_improvement(VRP::Environment& e) override {
    return inner_.create_improvement(e);
  }
  VRP::Handle<VRP::Postprocess> create_postprocess(VRP::Environment& e) override {
    return inner_.create_postprocess(e);
  }
  VRP::Handle<VRP::Solution> create_solution(const VRP::Environment& e) override { return inner_.create_solution(e); }
  std::wstring name() const override { return inner_.name(); }
  std::wstring display_name() const override { return inner_.display_name(); }
  std::wstring version() const override { return inner_.version(); }
  std::wstring description() const override { return inner_.description(); }
  bool supports_partial_od() const override { return inner_.supports_partial_od(); }
  bool supports_clustering_with_zones() const override { return inner_.supports_clustering_with_zones(); }
  std::vector<std::wstring> incompatibilities(const VRP::Problem& problem) const override {
    return inner_.incompatibilities(problem);
  }
  std::vector<VRP::InjectedLocation> load_injected_locations(const std::wstring& path) const override {
    return inner_.load_injected_locations(path);
  }
  std::vector<VRP::InjectedCost> load_injected_costs(const std::wstring& path) const override {
    return inner_.load_injected_costs(path);
  }

 private:
  // Held as a member and not a base, so calls that it makes on itself do not reach a subclass's
  // overrides; a subclass gets at it through the methods above.
  VRP::General::Engine inner_;
};

}  // namespace kovu::test
