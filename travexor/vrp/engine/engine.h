#pragma once

#include <cstddef>
#include <cstdint>
#include <memory_resource>
#include <string>
#include <vector>

#include "travexor/vrp/engine/environment.h"
#include "travexor/vrp/engine/solution.h"
#include "travexor/vrp/engine/stages.h"
#include "travexor/vrp/model/problem.h"

namespace VRP {

/// One cell of a cost matrix that an engine supplies in place of the solver's own.
struct InjectedCost {
  int32_t origin = 0;
  int32_t destination = 0;
  double time = 0;
  double distance = 0;
};

/// The node that a depot or an order has in such a matrix. The depots are listed first.
struct InjectedLocation {
  int32_t object_id = 0;
  int32_t node = 0;
  int32_t left_node = -2;  ///< Below -1 when there are no side nodes.
  int32_t right_node = -2;
};

struct Create_result {
  Handle<Environment> object;
  Status status = Status::kOk;
};

/// Makes the objects of one solve, and outlives them. Everything is called from one thread; a factory that runs out
/// of memory answers an empty handle.
class Engine {
 public:
  virtual ~Engine() = default;

  /// The problem and the interrupt, which may be null, must outlive the environment.
  virtual Create_result create_environment(const Problem& problem, const Environment::Interrupt* interrupt) = 0;
  virtual Handle<Preprocess> create_preprocess(Environment& environment) = 0;
  virtual Handle<Loader> create_loader(Environment& environment) = 0;
  virtual Handle<Construction> create_construction(Environment& environment) = 0;
  virtual Handle<Improvement> create_improvement(Environment& environment) = 0;
  virtual Handle<Postprocess> create_postprocess(Environment& environment) = 0;
  virtual Handle<Solution> create_solution(const Environment& environment) = 0;

  virtual std::wstring name() const = 0;
  virtual std::wstring display_name() const = 0;
  virtual std::wstring version() const = 0;
  virtual std::wstring description() const = 0;

  /// Whether the cost matrix may hold only each order's nearest destinations.
  virtual bool supports_partial_od() const = 0;
  virtual bool supports_clustering_with_zones() const = 0;
  /// Why the engine cannot solve the problem; empty when it can.
  virtual std::vector<std::wstring> incompatibilities(const Problem& problem) const = 0;
  virtual std::vector<InjectedLocation> load_injected_locations(const std::wstring& path) const = 0;
  virtual std::vector<InjectedCost> load_injected_costs(const std::wstring& path) const = 0;
};

/// The export of an engine library that makes its engines: the engine's name as narrow text, and the memory resource
/// of the solve. Answers a new engine, which the caller deletes, or null when the library has none of that name.
using Create_engine_function = Engine* (*)(const char* name, size_t length, std::pmr::memory_resource* resource);
inline constexpr char kCreateEngineExport[] = "create_engine";

}  // namespace VRP
