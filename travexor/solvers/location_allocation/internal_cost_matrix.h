#pragma once

#include <optional>
#include <unordered_map>
#include <vector>

#include "travexor/search/od_cost_matrix_result.h"
#include "travexor/solvers/location_allocation/location_allocation_inputs.h"

namespace kovu::la {

/// The costs between every facility and demand point, from a cost-matrix solver with a context of its own on the same
/// network, settings, barriers and time of day, limited to the largest cutoff of the demand points.
class InternalCostMatrix {
 public:
  /// Leaves the rows that it cannot place out of the problem of `inputs`.
  InternalCostMatrix(SolveSession& session, const LocationAllocationSettings& settings, Inputs& inputs);

  /// Fills the problem's reached facilities of every demand point.
  void FillReached(location_allocation::Problem& problem) const;
  /// Attribute 0 is the impedance, then the other accumulated attributes in order; nothing where there is no path.
  std::optional<double> Cost(int32_t facility, int32_t demand, uint32_t attribute) const;
  /// The accumulated attributes other than the impedance, in the matrix's order.
  std::vector<std::wstring> OtherAttributes() const;
  /// What the matrix's solve said of its route index, under a heading; empty when it said nothing. The solve passes
  /// them on at its end.
  const Messages& RouteIndexMessages() const { return *route_index_messages_; }
  /// The places in the matrix; inputs at one place share it.
  uint32_t OriginCount() const { return matrix_->GetOriginCount(); }
  uint32_t DestinationCount() const { return matrix_->GetDestinationCount(); }

 private:
  void Configure();
  /// Answers the input row that each row added stands for.
  std::unordered_map<int32_t, int32_t> AddLocations(std::wstring_view class_name,
                                                    const ClassLocations& locations) const;
  void Run();
  /// The matrix's solve checks what reading the inputs does not, such as whether a location can be travelled: the
  /// inputs take the statuses that it gave their rows, and `unusable` a warning of each one that it could not use.
  void WriteBackLocationStatus(std::wstring_view class_name, const ClassLocations& locations,
                               const std::unordered_map<int32_t, int32_t>& rows, Messages& unusable) const;
  /// As refused rows are: warnings where invalid locations are ignored, else errors that fail the solve.
  void ReportUnusableLocations(const Messages& unusable) const;
  void LeaveOutUnplaced();
  /// Fails when fewer facilities are left to choose from than there are to locate.
  void CheckFacilitiesToLocate() const;
  void PassOnMessages(const Messages& messages);

  SolveSession& session_;
  const LocationAllocationSettings& settings_;
  Inputs& inputs_;
  Ref<RZSolver> solver_;
  Ref<IRZContext> context_;
  Ref<RZODCostMatrixResult> matrix_;
  uint32_t impedance_index_ = 0;
  std::vector<int32_t> facility_index_;
  std::vector<int32_t> demand_index_;
  Ref<Messages> route_index_messages_ = Make<Messages>();
};

}  // namespace kovu::la
