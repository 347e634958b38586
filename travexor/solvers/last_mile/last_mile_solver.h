#pragma once

#include <filesystem>
#include <memory>
#include <memory_resource>
#include <optional>

#include "travexor/interfaces/class_ids/solvers.h"
#include "travexor/interfaces/solver_kinds.h"
#include "travexor/solvers/framework/solver_with_directions.h"
#include "travexor/solvers/last_mile/last_mile_settings.h"
#include "travexor/vrp/engine/engine_library.h"

namespace kovu {

/// Routes delivery orders from depots: builds a vehicle routing problem from Orders, Depots, Routes, Zones and the
/// specialties, with the costs of an internal cost-matrix solve, lets the engine library solve it and writes Orders,
/// Routes and DepotVisits, with route shapes from an internal route solve.
class RZLastMileDeliverySolver final : public Implements<RZSolverWithDirections, IRZLastMileDeliverySolver> {
 public:
  static constexpr ClassInfo kClass{CLSID_RZLastMileDeliverySolver, L"RZLastMileDeliverySolver"};

  RZLastMileDeliverySolver();

  const LastMileSettings& settings() const { return settings_; }

  void ResetProperties() override;
  bool UsesTimeOfDay() const override { return settings_.earliest_start_date.HasValue(); }

  HRESULT get_ResultKindKeyword(std::wstring* keyword) override { return Give(keyword, L"rzlmdorder"); }
  HRESULT EstimateOutputCount(IRZContext* context, int32_t* count) override;
  HRESULT CreateContext(NetworkDescription* element, std::wstring_view name, Ref<IRZContext>* context) override;
  HRESULT UpdateContext(IRZContext* context, NetworkDescription* element, Messages* messages) override;
  HRESULT put_AccumulateAttributeNames(StringArray* names) override;
  HRESULT put_IgnoreInvalidLocations(bool ignore) override {
    return Keep(definition_.ignore_invalid_locations, ignore);
  }
  HRESULT ApplyTravelMode(IRZContext* context, const TravelMode* mode) override;
  /// The routes have paths along the streets, and so traversed elements, where they are drawn along them or
  /// described by directions.
  HRESULT get_NoTraversalReason(int32_t* message) override;

  HRESULT get_TimeUnits(Units* units) override { return Give(units, settings_.time_units); }
  HRESULT put_TimeUnits(Units units) override;
  HRESULT get_DistanceUnits(Units* units) override { return Give(units, settings_.distance_units); }
  HRESULT put_DistanceUnits(Units units) override;
  HRESULT get_EarliestRouteStartDate(Variant* date) override { return Give(date, settings_.earliest_start_date); }
  HRESULT put_EarliestRouteStartDate(const Variant& date) override;
  HRESULT get_EarliestRouteStartTime(Variant* time) override { return Give(time, settings_.earliest_start_time); }
  HRESULT put_EarliestRouteStartTime(const Variant& time) override;
  HRESULT get_MaxRouteTotalTime(Variant* time) override { return Give(time, settings_.max_route_total_time); }
  HRESULT put_MaxRouteTotalTime(const Variant& time) override;
  HRESULT get_SequenceGap(int32_t* gap) override { return Give(gap, settings_.sequence_gap); }
  HRESULT put_SequenceGap(int32_t gap) override;
  HRESULT get_OutputLines(OutputLineType* lines) override { return Give(lines, settings_.output_lines); }
  HRESULT put_OutputLines(OutputLineType lines) override;
  /// Builds the internal route context in every solve. It is no setting that is saved.
  void RequestInternalRoute(bool request) { settings_.internal_route_requested = request; }

  /// The engine library; empty for the one installed beside the module.
  const std::filesystem::path& engine_library() const { return engine_library_; }
  void SetEngineLibrary(std::filesystem::path file) { engine_library_ = std::move(file); }

  /// Makes the engine of a solve, which is kept until the next one, together with its library and its memory.
  /// Nothing when the library or its engine cannot be had.
  VRP::Engine* LoadEngine(std::string_view name);

 private:
  void InternalSolve(SolveSession& session) override;
  Settings DocumentSettings() override;
  StreamLayout StreamSettings(StreamVersions versions) override;

  LastMileSettings settings_;
  std::filesystem::path engine_library_;
  // The engine goes before the memory that it was made with.
  std::unique_ptr<std::pmr::unsynchronized_pool_resource> engine_memory_;
  std::optional<VRP::Library_engine> engine_;
};

}  // namespace kovu
